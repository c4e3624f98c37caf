/*
 * Tests the text helpers that work on GBK byte strings: lengths and substrings counted in bytes
 * from position 1 and clipped to the text, removal of blanks that never cuts into a character,
 * integer reading with full-width digits and signs that clamps to int, and formatting of numbers
 * and truth values. The table suites use named rows, because their GBK bytes are unreadable in
 * failure messages.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/support/named_cases.h"

namespace {

using namespace text;

TEST(TextPositions, CountBytesFromOneAndClip) {
    const std::string text = "ab中c";  // 中 is two bytes
    // Counted in bytes: a, b, the two bytes of 中 and c make 5.
    EXPECT_EQ(TextLength(text), 5u);
    EXPECT_EQ(TextLength(""), 0u);

    // Positions start at 1. A start below 1 or a count below 1 gives an empty result, and counts
    // that run past the end are clipped. The LONG_MAX rows check that start plus count is handled
    // without overflow.
    const struct {
        long start;
        long count;
        std::string expected;
    } mid[] = {
        {1, 2, "ab"},
        {3, 2, "中"},
        {4, 1, std::string(1, text[3])},  // bytes, so half a character is possible
        {4, 100, text.substr(3)},
        {5, 1, "c"},
        {6, 1, ""},  // just past the end
        {0, 3, ""},
        {-1, 3, ""},
        {2, 0, ""},
        {2, -1, ""},
        {LONG_MAX, 1, ""},
        {1, LONG_MAX, text},
    };
    for (const auto& c : mid) {
        EXPECT_EQ(MidText(text, c.start, c.count), c.expected) << c.start << ", " << c.count;
    }

    // Bytes again: 4 takes "ab" and both bytes of 中, while 3 would take only its first byte.
    EXPECT_EQ(LeftText(text, 4), "ab中");
    EXPECT_EQ(LeftText(text, 5), text);
    EXPECT_EQ(LeftText(text, LONG_MAX), text);
    EXPECT_EQ(LeftText(text, 0), "");
    EXPECT_EQ(LeftText(text, -3), "");
}

// Rows are named: their texts are GBK bytes, which a failure message does not show legibly.
template <typename Expected>
struct TextCase {
    const char* name;
    std::string text;
    Expected expected;
};

using BlanksCase = TextCase<std::string>;

class TextBlanks : public ::testing::TestWithParam<BlanksCase> {};

TEST_P(TextBlanks, RemovedButNeverPartOfACharacter) {
    EXPECT_EQ(RemoveAllBlanks(GetParam().text), GetParam().expected);
}

// A1 A1 counts as an ideographic space only where the first A1 starts a character. In
// "\xB0\xA1\xA1\xA1\xA1", B0 A1 is a pair, the next A1 A1 is removed and the last A1 is kept,
// giving B0 A1 A1.
const BlanksCase kBlanks[] = {
    {"Empty", "", ""},
    {"SpacesAndIdeographicSpaces",
     " 12 AB  \xA1\xA1"
     "CD ",
     "12ABCD"},
    {"IdeographicSpaceBetweenCharacters", "中\xA1\xA1文", "中文"},
    // The trail byte A1 of 啊 (B0 A1) and a lone A1 after it are no ideographic space.
    {"TrailByteA1ThenALoneA1", "\xB0\xA1\xA1", "\xB0\xA1\xA1"},
    {"TrailByteA1ThenASpaceThenALoneA1", "\xB0\xA1\xA1\xA1\xA1", "\xB0\xA1\xA1"},
    {"TrailByteA1ThenASpace", "\xB0\xA1\xA1\xA1", "\xB0\xA1"},
    {"SpaceThenALoneA1", "\xA1\xA1\xA1", "\xA1"},
    {"OtherWhiteSpaceStays", "\t1\r\n", "\t1\r\n"},
    {"AfterAFourByteCharacter", "\x81\x30\x81\x30 ", "\x81\x30\x81\x30"},
    {"SpaceIsNeverATrailByte", "\xB0 \xA1", "\xB0\xA1"},
};

INSTANTIATE_TEST_SUITE_P(Texts, TextBlanks, ::testing::ValuesIn(kBlanks), named_cases::ByName());

using IntegerCase = TextCase<int>;

class TextToInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(TextToInteger, ReadsLikeTheRuntime) { EXPECT_EQ(ToInteger(GetParam().text), GetParam().expected); }

// Reading skips leading white space, including the ideographic space, and takes at most one sign
// directly before the digits. ASCII and full-width digits may mix, so "１２8" gives 128. Reading
// stops at the first other character, and results outside int clamp to INT_MAX or INT_MIN.
const IntegerCase kIntegers[] = {
    {"Empty", "", 0},
    {"Zero", "0", 0},
    {"DigitsThenLetters", "12abc", 12},
    {"LeadingBlanksAndMinus", "  -5", -5},
    {"Plus", "+7", 7},
    {"LeadingWhiteSpace", "\t\n\r 42", 42},
    {"LeadingIdeographicSpace",
     "\xA1\xA1"
     "9",
     9},
    {"FullWidthDigit", "３", 3},
    {"FullWidthAndAsciiDigits", "１２8", 128},
    {"FullWidthMinus", "－２", -2},
    {"FullWidthPlus", "＋4", 4},
    {"LettersFirst", "COM3", 0},
    {"NoDigits", "abc", 0},
    {"SignAlone", "-", 0},
    {"BlankAfterSign", "- 5", 0},
    {"TwoSigns", "+-5", 0},
    {"CharacterFirst", "中5", 0},
    {"CharacterEndsTheDigits", "5中6", 5},
    {"LeadingZeros", "007", 7},
    {"Largest", "2147483647", INT_MAX},
    {"OneAboveTheLargest", "2147483648", INT_MAX},
    {"Smallest", "-2147483648", INT_MIN},
    {"OneBelowTheSmallest", "-2147483649", INT_MIN},
    {"FarAboveTheLargest", "99999999999999999999999", INT_MAX},
    {"FarBelowTheSmallest", "-99999999999999999999999", INT_MIN},
};

INSTANTIATE_TEST_SUITE_P(Texts, TextToInteger, ::testing::ValuesIn(kIntegers), named_cases::ByName());

TEST(TextFormatting, NumbersAndTruthValues) {
    EXPECT_EQ(ToText(0), "0");
    EXPECT_EQ(ToText(-17), "-17");
    // INT_MIN is the one int whose negation overflows, and this row pins its text.
    EXPECT_EQ(ToText(INT_MIN), "-2147483648");
    EXPECT_EQ(ToText(static_cast<long long>(LLONG_MAX)), "9223372036854775807");
    // The truth values come back as GBK words, as the byte comparison below confirms.
    EXPECT_EQ(ToText(true), "真");
    EXPECT_EQ(ToText(false), "假");
    EXPECT_EQ(ToText(true), "\xD5\xE6");  // the GBK bytes, not UTF-8
}

}  // namespace
