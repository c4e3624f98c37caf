/*
 * Checks three text rules against fixed tables: ClampSelection, which keeps a list selection
 * inside the items or at -1; FitAppend, which picks how much of an addition fits a byte limit; and
 * CanonicalBreaks, which turns every line break into CR LF. FitAppend must never split a GBK
 * character or a CR LF pair, and its result must be a prefix view into the addition. Its cases run
 * as a parameterised suite named through named_cases::ByName.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/support/named_cases.h"

namespace {

using platform::rules::ClampSelection;
using platform::rules::FitAppend;

// Any request at or past itemCount gives the last index, any negative one gives -1, and an empty
// list gives -1 whatever is asked; e.g. 100 of 3 gives 2, and 5 of 0 gives -1.
TEST(RulesClampSelection, Table) {
    const struct {
        int requested;
        int itemCount;
        int expected;
    } cases[] = {
        {0, 3, 0},        {2, 3, 2}, {3, 3, 2}, {100, 3, 2}, {INT_MAX, 3, 2}, {-1, 3, -1}, {-2, 3, -1},
        {INT_MIN, 3, -1}, {0, 1, 0}, {5, 1, 0}, {0, 0, -1},  {5, 0, -1},      {-1, 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClampSelection(c.requested, c.itemCount), c.expected) << c.requested << " of " << c.itemCount;
    }
}

// current is the byte length already there, max the limit (0 meaning no limit), expected the part
// of addition that should fit.
struct AppendCase {
    const char* name;
    std::size_t current;
    std::string addition;
    std::size_t max;
    std::string expected;
};

class RulesFitAppend : public ::testing::TestWithParam<AppendCase> {};

TEST_P(RulesFitAppend, TakesTheLongestWholeCharacterPrefix) {
    const AppendCase& c = GetParam();
    const std::string_view fit = FitAppend(c.current, c.addition, c.max);
    EXPECT_EQ(fit, c.expected);
    // A non-empty result must start at addition's own bytes, showing it is a view into the input
    // and not a copy; an empty view may point anywhere, so it is not checked.
    if (!fit.empty()) {
        EXPECT_EQ(fit.data(), c.addition.data());
    }
}

// Limits count GBK bytes: 中文 is four bytes, so with 5 already there and max 8 only three bytes
// remain, and only 中 fits whole.
const AppendCase kAppends[] = {
    {"NoLimit", 0, "abc", 0, "abc"},
    {"NoLimitHoweverFull", 1000000, "abc", 0, "abc"},
    {"FillsTheBoxExactly", 5, "中文", 9, "中文"},
    {"OneByteShortKeepsTheSecondCharacterWhole", 5, "中文", 8, "中"},
    {"ThreeBytesLeft", 5, "中文", 7, "中"},
    {"OneByteLeft", 5, "中文", 6, ""},
    {"AsciiThenACharacterThatDoesNotFit", 0, "a中", 2, "a"},
    {"AlreadyFull", 10, "a", 10, ""},
    {"FullerThanTheLimit", 11, "a", 10, ""},
    {"NothingToAdd", 10, "", 10, ""},
    {"FourByteCharacterNotSplit", 0, "\x81\x30\x81\x30x", 3, ""},
    {"FourByteCharacterFits", 0, "\x81\x30\x81\x30x", 4, "\x81\x30\x81\x30"},
    {"BytesThatAreNoCharacterGoOneByOne", 0, "\xFF\xFF\xFF", 2, "\xFF\xFF"},
    {"PairCutAtTheLimit", 0, "ab\xB0\xA1", 3, "ab"},
    {"LeadByteAtTheEndStandsAlone", 0, "ab\xB0", 3, "ab\xB0"},
    {"LineBreakNotSplit", 0, "ab\r\nc", 3, "ab"},
    {"LineBreakFits", 0, "ab\r\nc", 4, "ab\r\n"},
};

TEST(RulesCanonicalBreaks, EveryBreakBecomesCrLf) {
    EXPECT_EQ(platform::rules::CanonicalBreaks("a\r\nb"), "a\r\nb");
    EXPECT_EQ(platform::rules::CanonicalBreaks("a\rb\nc\r"), "a\r\nb\r\nc\r\n");
    // "\n\r\r\n" reads as a lone LF, a lone CR, then one CR LF, giving three breaks.
    EXPECT_EQ(platform::rules::CanonicalBreaks("\n\r\r\n"), "\r\n\r\n\r\n");
    EXPECT_EQ(platform::rules::CanonicalBreaks(""), "");
}

// The fourth argument is the gtest name generator, here from named_cases::ByName.
INSTANTIATE_TEST_SUITE_P(Texts, RulesFitAppend, ::testing::ValuesIn(kAppends), named_cases::ByName());

}  // namespace
