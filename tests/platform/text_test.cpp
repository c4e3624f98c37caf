/*
 * Checks the GBK text helpers against tables: byte positions counted from one with clipping,
 * removal of ASCII and ideographic blanks on character boundaries only, integer reading with
 * saturation and full-width forms, and number, truth-value and hex formatting. The strings are GBK
 * bytes, which is why 中 counts as two bytes and 真 is D5 E6. Each row is checked on its own, with
 * its inputs printed when it fails.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using namespace platform;

// start is one-based. A start below one, a count of zero or less, or a start past the end gives an
// empty string, while a count running past the end is cut at the end, as {4, 100} shows.
TEST(TextPositions, CountBytesFromOneAndClip) {
    const std::string text = "ab中c";  // 中 is two bytes
    EXPECT_EQ(TextLength(text), 5u);
    EXPECT_EQ(TextLength(""), 0u);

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

    // Four bytes from position one end exactly after 中, the third and fourth bytes.
    EXPECT_EQ(LeftText(text, 4), "ab中");
    EXPECT_EQ(LeftText(text, 5), text);
    EXPECT_EQ(LeftText(text, LONG_MAX), text);
    EXPECT_EQ(LeftText(text, 0), "");
    EXPECT_EQ(LeftText(text, -3), "");
}

// A1 A1 counts as an ideographic space only when it starts on a character boundary. In B0 A1 A1 A1
// A1, B0 A1 is one character, the next A1 A1 is a space and is removed, and the last A1 stays; the
// result is B0 A1 A1.
TEST(TextBlanks, RemovesSpacesButNeverPartOfACharacter) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {" 12 AB  \xA1\xA1"
         "CD ",
         "12ABCD"},
        {"中\xA1\xA1文", "中文"},
        // The trail byte A1 of 啊 (B0 A1) and a lone A1 after it are no ideographic space.
        {"\xB0\xA1\xA1", "\xB0\xA1\xA1"},
        {"\xB0\xA1\xA1\xA1\xA1", "\xB0\xA1\xA1"},
        {"\xB0\xA1\xA1\xA1", "\xB0\xA1"},
        {"\xA1\xA1\xA1", "\xA1"},
        {"\t1\r\n", "\t1\r\n"},  // only blanks, not other white space
        {"\x81\x30\x81\x30 ", "\x81\x30\x81\x30"},
        {"\xB0 \xA1", "\xB0\xA1"},  // a space is never a trail byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RemoveAllBlanks(c.text), c.expected) << c.text;
    }
}

// White space, including the ideographic space, may come first, then one optional sign with no
// gap, then digits. Full-width digits and signs read as their ASCII forms, reading stops at the
// first other byte, and no digits gives 0. Values outside int saturate: 2147483648 gives INT_MAX
// and -2147483649 gives INT_MIN.
TEST(TextToInteger, ReadsLikeTheRuntime) {
    const struct {
        std::string text;
        int expected;
    } cases[] = {
        {"", 0},
        {"0", 0},
        {"12abc", 12},
        {"  -5", -5},
        {"+7", 7},
        {"\t\n\r 42", 42},
        {"\xA1\xA1"
         "9",
         9},  // ideographic space
        {"３", 3},
        {"１２8", 128},
        {"－２", -2},  // full-width minus
        {"＋4", 4},
        {"COM3", 0},
        {"abc", 0},
        {"-", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"中5", 0},
        {"5中6", 5},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToInteger(c.text), c.expected) << c.text;
    }
}

// Truth values come out as GBK words, and hex is uppercase with no prefix and no leading zeros, so
// ULLONG_MAX gives sixteen F's.
TEST(TextFormatting, NumbersAndTruthValues) {
    EXPECT_EQ(ToText(0), "0");
    EXPECT_EQ(ToText(-17), "-17");
    EXPECT_EQ(ToText(INT_MIN), "-2147483648");
    EXPECT_EQ(ToText(static_cast<long long>(LLONG_MAX)), "9223372036854775807");
    EXPECT_EQ(ToText(true), "真");
    EXPECT_EQ(ToText(false), "假");
    EXPECT_EQ(ToText(true), "\xD5\xE6");  // the GBK bytes, not UTF-8

    const struct {
        unsigned long long value;
        const char* expected;
    } hex[] = {{0, "0"},
               {10, "A"},
               {15, "F"},
               {16, "10"},
               {255, "FF"},
               {0xABCDEF, "ABCDEF"},
               {ULLONG_MAX, "FFFFFFFFFFFFFFFF"}};
    for (const auto& c : hex) {
        EXPECT_EQ(ToHexText(c.value), c.expected) << c.value;
    }
}

}  // namespace
