#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

using platform::gbk::CharLength;
using platform::gbk::FromNativePath;
using platform::gbk::FromUtf16;
using platform::gbk::ToNativePath;
using platform::gbk::ToUtf16;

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

std::string Utf8(const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); }

// The codec's promise: no byte string is changed by a trip through a widget.
void ExpectRoundTrip(const std::string& bytes) { ASSERT_EQ(FromUtf16(ToUtf16(bytes)), bytes) << Hex(bytes); }

TEST(GbkRoundTrip, EveryByteAndEveryPair) {
    for (int a = 0; a < 256; ++a) {
        ExpectRoundTrip(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) {
            ExpectRoundTrip(std::string{static_cast<char>(a), static_cast<char>(b)});
        }
    }
}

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
    std::mt19937 rng(1234);
    // Weighted towards lead bytes and the digits of four-byte sequences, where the codec
    // has decisions to make.
    const std::string interesting = "\x30\x35\x39\x40\x7F\x80\x81\x84\x90\xA1\xA2\xA8\xE3\xFE\xFF";
    for (int round = 0; round < 20000; ++round) {
        std::string s(rng() % 24, '\0');
        for (char& c : s) c = rng() % 2 ? interesting[rng() % interesting.size()] : static_cast<char>(rng() % 256);
        ExpectRoundTrip(s);
    }
}

struct KnownChar {
    const char* gbk;
    std::u16string text;
};

TEST(GbkKnownCharacters, DecodeAndEncode) {
    const KnownChar cases[] = {
        {"A", u"A"},
        {"\xD6\xD0", u"中"},
        {"\x80", u"€"},
        {"\xA1\xA1", u"\u3000"},          // ideographic space
        {"\xA3\xB0\xA3\xB3", u"０３"},    // full-width digits
        {"\xA1\xA4", u"\u00B7"},          // middle dot, a GBK pair
        {"\x81\x30\x81\x30", u"\u0080"},  // first of the four-byte BMP range
        {"\x81\x30\x84\x36", u"\u00A5"},  // yen sign: no GBK form
        {"\x84\x31\xA4\x39", u"\uFFFF"},  // last of the four-byte BMP range
        {"\x90\x30\x81\x30", u"\U00010000"},
        {"\x94\x39\xFC\x36", u"\U0001F600"},
        {"\xE3\x32\x9A\x35", u"\U0010FFFF"},
        {"\xA8\xBF", u"\u01F9"},  // a pair GB18030 filled into a hole of GBK
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtf16(c.gbk), c.text) << Hex(c.gbk);
        EXPECT_EQ(FromUtf16(c.text), c.gbk) << Hex(c.gbk);
    }
}

TEST(GbkKnownCharacters, EveryEncodableCharacterDecodesBack) {
    // Each character on its own and between neighbours it must not swallow or be swallowed
    // by, so that no encoding can be read back as something else.
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        const std::u16string text(1, static_cast<char16_t>(c));
        const std::string bytes = FromUtf16(text);
        if (bytes == "?") {
            // Only private-use code points whose slots GB18030 gave to real characters.
            EXPECT_TRUE(c >= 0xE000 && c <= 0xF8FF) << std::hex << static_cast<unsigned>(c);
            continue;
        }
        ASSERT_EQ(ToUtf16(bytes), text) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(ToUtf16("\xFF" + bytes + "0\x81"), u"\xDCFF" + text + u"0\xDC81")
            << std::hex << static_cast<unsigned>(c);
    }
}

TEST(GbkKnownCharacters, RandomTextsOfCharactersSurviveEncoding) {
    std::mt19937 rng(99);
    for (int round = 0; round < 2000; ++round) {
        std::u16string text;
        for (int n = rng() % 20; n > 0; --n) {
            char32_t c = rng() % 4 == 0 ? 0x10000 + rng() % 0x100000 : rng() % 0x10000;
            if (c >= 0xD800 && c < 0xE000) c = 'x';
            if (c >= 0xE000 && c <= 0xF8FF) c = u'中';
            if (c >= 0x10000) {
                text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                text += static_cast<char16_t>(c);
            }
        }
        ASSERT_EQ(ToUtf16(FromUtf16(text)), text);
    }
}

TEST(GbkEscapes, BytesThatAreNoCharacterTravelAsLoneSurrogates) {
    const KnownChar cases[] = {
        {"\xFF", u"\xDCFF"},
        {"\x81", u"\xDC81"},          // lead at the end
        {"\x81\x7F", u"\xDC81\x7F"},  // 7F is no trail
        {"\x81\x30\x81",
         u"\xDC81"
         u"0"
         u"\xDC81"},  // four-byte sequence cut short
        {"\x84\x31\xA5\x30",
         u"\xDC84"
         u"1\xDCA5"
         u"0"},  // past the BMP range, before the planes
        {"\xE3\x32\x9A\x36",
         u"\xDCE3"
         u"2\xDC9A"
         u"6"},                                       // past U+10FFFF
        {"\xA2\xE3", u"\xDCA2\xDCE3"},                // GB18030's euro: ours is 0x80
        {"\xA2\xE3\xB0\xA1", u"\xDCA2\x60C6\xDCA1"},  // resynchronises on the next byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtf16(c.gbk), c.text) << Hex(c.gbk);
        EXPECT_EQ(FromUtf16(c.text), c.gbk) << Hex(c.gbk);
    }
}

TEST(GbkEscapes, SurrogatesNotOfOurMakingBecomeQuestionMarks) {
    EXPECT_EQ(FromUtf16(u"a\xD800"
                        u"b"),
              "a?b");  // high half without its low half
    EXPECT_EQ(FromUtf16(u"\xD83D"), "?");
    EXPECT_EQ(FromUtf16(u"\xDC20\xDD00"), "??");  // low halves outside the escape range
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
    for (const auto& c : cases) {
        EXPECT_EQ(ToNativePath(c.gbk), c.native) << Hex(c.gbk);
        EXPECT_EQ(FromNativePath(c.native), c.gbk) << Hex(c.native);
    }
}

TEST(GbkNativePath, GbkNamesRoundTrip) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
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

TEST(GbkCharLength, Table) {
    const struct {
        std::string text;
        std::size_t pos;
        std::size_t length;
    } cases[] = {
        {"A", 0, 1},
        {"\x80", 0, 1},
        {"\xFF\xA1", 0, 1},
        {"\xD6\xD0", 0, 2},
        {"\xD6\xD0\xA1", 1, 2},  // from a trail byte, a pair starts there
        {"\x81\x40", 0, 2},
        {"\x81\xFE", 0, 2},
        {"\x81\x7F", 0, 1},
        {"\x81\x3F", 0, 1},
        {"\x81\xFF", 0, 1},
        {"\xD6", 0, 1},  // lead at the end
        {"A\xD6", 1, 1},
        {"\x81\x30\x81\x30", 0, 4},
        {"\xFE\x39\xFE\x39", 0, 4},  // shape decides, not whether a character is assigned
        {"\x81\x30\x81", 0, 1},      // cut short
        {"\x81\x30\x81\x2F", 0, 1},
        {"\x81\x30\x80\x30", 0, 1},
        {"\x81\x30\xFF\x30", 0, 1},
        {"\x80\x30\x81\x30", 0, 1},
        {"xx\x95\x32\x82\x36", 2, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CharLength(c.text, c.pos), c.length) << Hex(c.text) << "at " << c.pos;
    }
}

}  // namespace
