#include "platform/platform.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using platform::rules::ClampSelection;
using platform::rules::FitAppend;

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

TEST(RulesFitAppend, TakesTheLongestWholeCharacterPrefix) {
    const struct {
        std::size_t current;
        std::string addition;
        std::size_t max;
        std::string expected;
    } cases[] = {
        {0, "abc", 0, "abc"},  // no limit
        {1000000, "abc", 0, "abc"},
        {5, "中文", 9, "中文"},  // fills the box exactly
        {5, "中文", 8, "中"},    // one byte short: the second character is not split
        {5, "中文", 7, "中"},
        {5, "中文", 6, ""},
        {0, "a中", 2, "a"},
        {10, "a", 10, ""},  // already full
        {11, "a", 10, ""},  // fuller than the limit
        {10, "", 10, ""},
        {0, "\x81\x30\x81\x30x", 3, ""},  // a four-byte character is not split either
        {0, "\x81\x30\x81\x30x", 4, "\x81\x30\x81\x30"},
        {0, "\xFF\xFF\xFF", 2, "\xFF\xFF"},  // bytes that are no character go one by one
        {0, "ab\xB0\xA1", 3, "ab"},
        {0, "ab\xB0", 3, "ab\xB0"},  // a lead byte at the end stands alone
    };
    for (const auto& c : cases) {
        const std::string_view fit = FitAppend(c.current, c.addition, c.max);
        EXPECT_EQ(fit, c.expected) << c.addition << " into " << c.current << "/" << c.max;
        if (!fit.empty()) {
            EXPECT_EQ(fit.data(), c.addition.data());
        }
    }
}

}  // namespace
