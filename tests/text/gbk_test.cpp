/*
 * Tests the GBK codec: byte strings survive a trip through UTF-16, listed characters map exactly
 * both ways, bytes that form no character become lone surrogates, file names convert to and from
 * the native UTF-8 form, and CharLength measures the character at a byte position. Exhaustive
 * loops cover every one- and two-byte string, the four-byte BMP range and every BMP code point.
 * Random tests use fixed mt19937 seeds, so their inputs are the same each run. Table rows are
 * named through named_cases::ByName.
 */
#include "text/gbk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "tests/support/named_cases.h"

namespace {

using gbk::CharLength;
using gbk::FromNativePath;
using gbk::FromUtf16;
using gbk::ToNativePath;
using gbk::ToUtf16;

// Turns each byte into two upper-case hex digits and a space, so "\xD6\xD0" gives "D6 D0 ". This
// makes failure messages show the raw bytes.
std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

// In C++20 a char8_t literal does not convert to std::string, so its UTF-8 code units are
// reinterpreted as char.
std::string Utf8(const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); }

// The codec's promise: no byte string is changed by a trip through a widget.
void ExpectRoundTrip(const std::string& bytes) { ASSERT_EQ(FromUtf16(ToUtf16(bytes)), bytes) << Hex(bytes); }

// Checks 256 + 65,536 strings. ASSERT_EQ inside ExpectRoundTrip only leaves that helper, so the
// loops go on after a failure.
TEST(GbkRoundTrip, EveryByteAndEveryPair) {
    for (int a = 0; a < 256; ++a) {
        ExpectRoundTrip(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) {
            ExpectRoundTrip(std::string{static_cast<char>(a), static_cast<char>(b)});
        }
    }
}

// Four lead bytes × ten digits × 126 third bytes × ten digits gives 50,400 strings.
TEST(GbkRoundTrip, EveryFourByteSequenceOfTheBmpRegion) {
    // 81 30 81 30 .. 84 31 A4 39, with a neighbour either side so resynchronisation after an
    // escape is exercised too.
    for (int b1 = 0x81; b1 <= 0x84; ++b1)
        for (int b2 = 0x30; b2 <= 0x39; ++b2)
            for (int b3 = 0x81; b3 <= 0xFE; ++b3)
                for (int b4 = 0x30; b4 <= 0x39; ++b4) {
                    std::string s{'\xB0',
                                  static_cast<char>(b1),
                                  static_cast<char>(b2),
                                  static_cast<char>(b3),
                                  static_cast<char>(b4),
                                  '\xA1'};
                    ExpectRoundTrip(s);
                }
}

TEST(GbkRoundTrip, RandomStrings) {
    // The fixed seed repeats the same strings each run, so a failure can be reproduced.
    std::mt19937 rng(1234);
    // Weighted towards lead bytes and the digits of four-byte sequences, where the codec
    // has decisions to make.
    const std::string interesting = "\x30\x35\x39\x40\x7F\x80\x81\x84\x90\xA1\xA2\xA8\xE3\xFE\xFF";
    for (int round = 0; round < 20000; ++round) {
        // Lengths run from 0 to 23 bytes; the empty string is included.
        std::string s(rng() % 24, '\0');
        // About half of the bytes are drawn from the list above and the rest from all 256 values.
        for (char& c : s) c = rng() % 2 ? interesting[rng() % interesting.size()] : static_cast<char>(rng() % 256);
        ExpectRoundTrip(s);
    }
}

// A GBK byte string and the UTF-16 text it stands for, both ways.
struct KnownChar {
    const char* name;
    const char* gbk;
    std::u16string text;
};

class GbkDecodeEncode : public ::testing::TestWithParam<KnownChar> {};

// Decoding and encoding are checked separately, so each row pins one exact byte form for its text
// and not just any form that round-trips.
TEST_P(GbkDecodeEncode, BothWays) {
    EXPECT_EQ(ToUtf16(GetParam().gbk), GetParam().text) << Hex(GetParam().gbk);
    EXPECT_EQ(FromUtf16(GetParam().text), GetParam().gbk) << Hex(GetParam().gbk);
}

// The rows cover one-, two- and four-byte forms. The supplementary-plane rows are surrogate pairs
// on the UTF-16 side.
const KnownChar kKnownCharacters[] = {
    {"Ascii", "A", u"A"},
    {"Chinese", "\xD6\xD0", u"中"},
    {"EuroIsByte80", "\x80", u"€"},
    {"IdeographicSpace", "\xA1\xA1", u"\u3000"},
    {"FullWidthDigits", "\xA3\xB0\xA3\xB3", u"０３"},
    {"MiddleDotIsAPair", "\xA1\xA4", u"\u00B7"},
    {"FirstOfTheFourByteBmpRange", "\x81\x30\x81\x30", u"\u0080"},
    {"YenSignHasNoGbkForm", "\x81\x30\x84\x36", u"\u00A5"},
    {"LastOfTheFourByteBmpRange", "\x84\x31\xA4\x39", u"\uFFFF"},
    {"FirstSupplementaryCharacter", "\x90\x30\x81\x30", u"\U00010000"},
    {"Emoji", "\x94\x39\xFC\x36", u"\U0001F600"},
    {"LastCodePoint", "\xE3\x32\x9A\x35", u"\U0010FFFF"},
    {"PairGb18030FilledIntoAHoleOfGbk", "\xA8\xBF", u"\u01F9"},
};

// The same fixture is instantiated again for kEscapes, so the test names carry the prefix
// Characters or Escapes.
INSTANTIATE_TEST_SUITE_P(Characters, GbkDecodeEncode, ::testing::ValuesIn(kKnownCharacters), named_cases::ByName());

TEST(GbkKnownCharacters, EveryEncodableCharacterDecodesBack) {
    // Each character on its own and between neighbours it must not swallow or be swallowed
    // by, so that no encoding can be read back as something else.
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        // Surrogate code units are skipped because on their own they are escapes or "?", not
        // characters.
        if (c >= 0xD800 && c < 0xE000) continue;
        const std::u16string text(1, static_cast<char16_t>(c));
        const std::string bytes = FromUtf16(text);
        // "?" is what the encoder gives for a text it cannot write, as the
        // SurrogatesNotOfOurMaking test shows.
        if (bytes == "?") {
            // Only private-use code points whose slots GB18030 gave to real characters.
            EXPECT_TRUE(c >= 0xE000 && c <= 0xF8FF) << std::hex << static_cast<unsigned>(c);
            continue;
        }
        ASSERT_EQ(ToUtf16(bytes), text) << std::hex << static_cast<unsigned>(c);
        // A 0xFF in front and a digit plus a cut-short lead behind must stay escapes around the
        // character. This shows that the character's bytes neither absorb nor are absorbed by
        // their neighbours.
        ASSERT_EQ(ToUtf16("\xFF" + bytes + "0\x81"), u"\xDCFF" + text + u"0\xDC81")
            << std::hex << static_cast<unsigned>(c);
    }
}

TEST(GbkKnownCharacters, RandomTextsOfCharactersSurviveEncoding) {
    std::mt19937 rng(99);
    for (int round = 0; round < 2000; ++round) {
        std::u16string text;
        for (int n = static_cast<int>(rng() % 20); n > 0; --n) {
            // One pick in four comes from U+10000 to U+10FFFF, and the rest from the BMP.
            char32_t c = rng() % 4 == 0 ? 0x10000 + rng() % 0x100000 : rng() % 0x10000;
            // Surrogates and private-use code points are replaced because they may come back as
            // escapes or "?", which would not round-trip as the same text.
            if (c >= 0xD800 && c < 0xE000) c = 'x';
            if (c >= 0xE000 && c <= 0xF8FF) c = u'中';
            if (c >= 0x10000) {
                // This is the standard UTF-16 split. For U+1F600, 0xF600 >> 10 is 0x3D, giving
                // D83D, and 0xF600 & 0x3FF is 0x200, giving DE00.
                text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                text += static_cast<char16_t>(c);
            }
        }
        ASSERT_EQ(ToUtf16(FromUtf16(text)), text);
    }
}

// Bytes that are no character travel as lone surrogates U+DC80 + (byte - 0x80).
const KnownChar kEscapes[] = {
    {"ByteFF", "\xFF", u"\xDCFF"},
    {"LeadAtTheEnd", "\x81", u"\xDC81"},
    {"LeadBefore7FWhichIsNoTrail", "\x81\x7F", u"\xDC81\x7F"},
    {"FourByteSequenceCutShort", "\x81\x30\x81",
     u"\xDC81"
     u"0"
     u"\xDC81"},
    {"PastTheBmpRangeBeforeThePlanes", "\x84\x31\xA5\x30",
     u"\xDC84"
     u"1\xDCA5"
     u"0"},
    {"PastTheLastCodePoint", "\xE3\x32\x9A\x36",
     u"\xDCE3"
     u"2\xDC9A"
     u"6"},
    {"Gb18030sEuroWhileOursIs80", "\xA2\xE3", u"\xDCA2\xDCE3"},
    {"ResynchronisesOnTheNextByte", "\xA2\xE3\xB0\xA1", u"\xDCA2\x60C6\xDCA1"},
};

INSTANTIATE_TEST_SUITE_P(Escapes, GbkDecodeEncode, ::testing::ValuesIn(kEscapes), named_cases::ByName());

// Only U+DC80 to U+DCFF decode back to single bytes; any other lone surrogate becomes "?".
TEST(GbkEscapes, SurrogatesNotOfOurMakingBecomeQuestionMarks) {
    EXPECT_EQ(FromUtf16(u"a\xD800"
                        u"b"),
              "a?b");  // high half without its low half
    EXPECT_EQ(FromUtf16(u"\xD83D"), "?");
    EXPECT_EQ(FromUtf16(u"\xDC20\xDD00"), "??");  // low halves outside the escape range
    // U+DC80 is the low end of the escape range, so it gives back the raw byte 0x80.
    EXPECT_EQ(FromUtf16(u"\xDC80"), "\x80");
}

TEST(GbkNativePath, ConvertsToUtf8AndBack) {
    const struct {
        const char* gbk;
        std::string native;
    } cases[] = {
        {"/home/user/配置.zxqlb", Utf8(u8"/home/user/配置.zxqlb")},
        {"\x80\x94\x39\xFC\x36", Utf8(u8"€\U0001F600")},
        {"a\xFF"
         "b",
         "a\xFF"
         "b"},  // an escaped byte goes to the file system raw
        {"\x81", "\x81"},
    };
    // Each case is checked in both directions, so the GBK and native forms match one to one.
    for (const auto& c : cases) {
        EXPECT_EQ(ToNativePath(c.gbk), c.native) << Hex(c.gbk);
        EXPECT_EQ(FromNativePath(c.native), c.gbk) << Hex(c.native);
    }
}

TEST(GbkNativePath, GbkNamesRoundTrip) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            // Each pair is followed by 0x80, so a pair that ends in a lead byte also meets a
            // following byte.
            const std::string s{static_cast<char>(a), static_cast<char>(b), '\x80'};
            ASSERT_EQ(FromNativePath(ToNativePath(s)), s) << Hex(s);
        }
    std::mt19937 rng(7);
    for (int round = 0; round < 20000; ++round) {
        std::string s(rng() % 16, '\0');
        for (char& c : s) c = static_cast<char>(rng() % 256);
        ASSERT_EQ(FromNativePath(ToNativePath(s)), s) << Hex(s);
    }
}

TEST(GbkNativePath, NativeNamesRoundTrip) {
    // Well-formed UTF-8 always; a malformed byte when it does not join the next one into a
    // GBK character (a raw 0x80, or a lead followed by a trail byte, reads as GBK text).
    const std::string cases[] = {
        Utf8(u8"数据/设备ü\u00A5\U0001F600\U0010FFFF\u0080\uFFFD"),
        "\xBF",
        "\xC3(",
        "\xFE",
        "\xFF\xFE",
        "a\xC3",
        "\xF5\x30",
        "\xC1/\xF8",
    };
    for (const auto& native : cases) {
        EXPECT_EQ(ToNativePath(FromNativePath(native)), native) << Hex(native);
    }
}

// pos is the byte index where CharLength starts measuring, and length is the expected byte count.
struct LengthCase {
    const char* name;
    std::string text;
    std::size_t pos;
    std::size_t length;
};

class GbkCharLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(GbkCharLength, Is) {
    EXPECT_EQ(CharLength(GetParam().text, GetParam().pos), GetParam().length) << Hex(GetParam().text);
}

// In these rows a pair needs a lead byte from 81 to FE and a trail byte from 40 to FE, not 7F. A
// four-byte form is lead, digit, lead, digit, counted by its shape even beyond the last code
// point. Anything else counts as one byte.
const LengthCase kLengths[] = {
    {"Ascii", "A", 0, 1},
    {"Euro", "\x80", 0, 1},
    {"ByteFFIsNoLead", "\xFF\xA1", 0, 1},
    {"Pair", "\xD6\xD0", 0, 2},
    {"PairFromATrailByte", "\xD6\xD0\xA1", 1, 2},
    {"LowestTrail", "\x81\x40", 0, 2},
    {"HighestTrail", "\x81\xFE", 0, 2},
    {"Trail7FIsNone", "\x81\x7F", 0, 1},
    {"Trail3FIsNone", "\x81\x3F", 0, 1},
    {"TrailFFIsNone", "\x81\xFF", 0, 1},
    {"LeadAtTheEnd", "\xD6", 0, 1},
    {"LeadAtTheEndAfterAscii", "A\xD6", 1, 1},
    {"FourBytes", "\x81\x30\x81\x30", 0, 4},
    {"ShapeDecidesNotAssignment", "\xFE\x39\xFE\x39", 0, 4},
    {"FourBytesCutShort", "\x81\x30\x81", 0, 1},
    {"FourthByteBelowTheDigits", "\x81\x30\x81\x2F", 0, 1},
    {"ThirdByteBelowTheLeads", "\x81\x30\x80\x30", 0, 1},
    {"ThirdByteFF", "\x81\x30\xFF\x30", 0, 1},
    {"FirstByte80", "\x80\x30\x81\x30", 0, 1},
    {"FourBytesAfterAscii", "xx\x95\x32\x82\x36", 2, 4},
};

INSTANTIATE_TEST_SUITE_P(Bytes, GbkCharLength, ::testing::ValuesIn(kLengths), named_cases::ByName());

}  // namespace
