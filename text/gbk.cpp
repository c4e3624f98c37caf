/*
 * Converts between GBK bytes and UTF-16, and between GBK file names and UTF-8 native names.
 * ToUtf16 reads bytes in one pass: ASCII, 0x80 as the euro sign, pairs through kPairs, BMP
 * four-byte sequences through kFourBytes, and supplementary sequences by arithmetic. A byte that
 * matches none of these becomes the lone surrogate U+DC00 + byte. FromUtf16 reverses this through
 * the Tables map, which is built on first need. The path functions route text through ToUtf16 and
 * FromUtf16, and escaped bytes pass through them as raw bytes.
 */
#include "text/gbk.h"

#include "text/gbk_layout.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

namespace gbk {

namespace {

using namespace layout;

// Code of a BMP character: 0 none, below 0x100 one byte, below 0x10000 a pair, else four
// bytes, most significant first.
void AppendCode(std::string& out, std::uint32_t code) {
    if (code < 0x100) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(code >> 8));
        out.push_back(static_cast<char>(code & 0xFF));
    } else {
        out.push_back(static_cast<char>(code >> 24));
        out.push_back(static_cast<char>((code >> 16) & 0xFF));
        out.push_back(static_cast<char>((code >> 8) & 0xFF));
        out.push_back(static_cast<char>(code & 0xFF));
    }
}

// BMP character -> code (see AppendCode), the inverse of the built tables: every character
// there is kept only where it encodes back to its own bytes, so each appears once.
struct Tables {
    // Indexed by every BMP unit. A value of 0 means no encoding, and FromUtf16 writes '?' for it.
    std::vector<std::uint32_t> code = std::vector<std::uint32_t>(0x10000, 0);

    Tables() {
        for (std::uint32_t c = 0; c < 0x80; ++c) code[c] = c;
        // Code page 936: 0x80 is the euro sign whatever the converter makes of it.
        code[0x20AC] = 0x80;
        // Slot index maps back to its bytes. For example, index 320 = 1 * 256 + 0x40 gives lead
        // 0x82 and trail 0x40, so the code is 0x8240.
        for (std::size_t index = 0; index < kPairSlots; ++index)
            if (const char16_t c = kPairs[index]; c != 0)
                code[c] = static_cast<std::uint32_t>(((index / 256 + 0x81) << 8) | (index % 256));
        for (std::uint32_t linear = 0; linear < kFourByteBmpCount; ++linear)
            if (const char16_t c = kFourBytes[linear]; c != 0) code[c] = FourBytePacked(linear);
    }
};

const Tables& GetTables() {
    // Built once, on first call. FromUtf16 calls this only for its first non-ASCII BMP unit, so
    // pure-ASCII text never pays for the 64K-entry table.
    static const Tables tables;
    return tables;
}

// Callers pass only bytes from 0x80 up, so escapes land in U+DC80..U+DCFF, the range FromUtf16 and
// ToNativePath turn back into bytes.
char16_t Escape(unsigned char byte) { return static_cast<char16_t>(0xDC00 + byte); }

// UTF-8 code point at s[pos] with its length, or length 0 when the bytes there are not
// well-formed UTF-8 (overlong forms, encoded surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8(std::string_view s, std::size_t pos, char32_t& out) {
    // Needs pos < s.size() for b(0). Later bytes are read only after the length check below.
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    const unsigned char b0 = b(0);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len;
    char32_t c;
    char32_t min;
    // C0, C1 and F5..FF are rejected outright. The min check catches overlong three- and four-byte
    // forms. For example, E0 80 80 gives c = 0, which is below 0x800, so the result is 0.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() - pos < len) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b(i) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0;
    out = c;
    return len;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::u16string ToUtf16(std::string_view gbk) {
    std::u16string out;
    // Each byte yields at most one unit: 2 or 4 bytes give 1 unit, and 4 bytes at most give 2.
    out.reserve(gbk.size());
    for (std::size_t pos = 0; pos < gbk.size();) {
        const auto b0 = static_cast<unsigned char>(gbk[pos]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++pos;
            continue;
        }
        if (b0 == 0x80) {
            out.push_back(u'\u20AC');
            ++pos;
            continue;
        }
        if (IsLead(b0) && pos + 1 < gbk.size()) {
            const auto b1 = static_cast<unsigned char>(gbk[pos + 1]);
            if (IsTrail(b1)) {
                // For example, B0 A1 gives index 47 * 256 + 0xA1 = 12193. A 0 entry falls through
                // to escaping only the lead byte, so the trail byte is tried again on its own.
                if (char16_t c = kPairs[(b0 - 0x81) * 256 + b1]; c != 0) {
                    out.push_back(c);
                    pos += 2;
                    continue;
                }
            } else if (IsFourByteAt(gbk, pos)) {
                const std::uint32_t linear = FourByteLinear(gbk, pos);
                if (linear < kFourByteBmpCount) {
                    if (char16_t c = kFourBytes[linear]; c != 0) {
                        out.push_back(c);
                        pos += 4;
                        continue;
                    }
                } else if (linear >= kSupplementaryStart && linear - kSupplementaryStart < 0x100000) {
                    const std::uint32_t offset = linear - kSupplementaryStart;
                    // For example, offset 0xF600 (U+1F600) gives D800 + 0x3D = D83D, followed by
                    // DC00 + 0x200 = DE00.
                    out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
                    out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
                    pos += 4;
                    continue;
                }
            }
        }
        out.push_back(Escape(b0));
        ++pos;
    }
    return out;
}

std::string FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    const Tables* tables = nullptr;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u >= 0xD800 && u < 0xDC00) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
                // Offset is the code point minus 0x10000. Added to kSupplementaryStart it becomes
                // the linear index. For example, D83D DE00 gives 189000 + 0xF600 = 251976.
                const std::uint32_t offset = ((u - 0xD800) << 10) | (text[i + 1] - 0xDC00);
                AppendCode(out, FourBytePacked(kSupplementaryStart + offset));
                ++i;
            } else {
                // A high surrogate without its low half has no bytes, so it becomes '?'.
                out.push_back('?');
            }
        } else if (u >= 0xDC00 && u < 0xE000) {
            // Our escape of a byte that decoded as nothing; any other lone half is not text.
            out.push_back(u >= 0xDC80 && u <= 0xDCFF ? static_cast<char>(u - 0xDC00) : '?');
        } else {
            if (tables == nullptr) tables = &GetTables();
            // Surrogates never reach here, and ASCII is handled above, so only BMP characters
            // outside the surrogate range are looked up.
            const std::uint32_t code = tables->code[u];
            if (code == 0) {
                out.push_back('?');
            } else {
                AppendCode(out, code);
            }
        }
    }
    return out;
}

std::string ToNativePath(std::string_view gbkPath) {
    const std::u16string text = ToUtf16(gbkPath);
    std::string out;
    // A BMP unit needs at most 3 UTF-8 bytes, and a surrogate pair needs 4 for two units.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u - 0xD800) << 10) | (text[i + 1] - 0xDC00)));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            // The escaped byte is written raw, for example U+DC81 as 0x81. It is not valid UTF-8,
            // so FromNativePath escapes it again.
            out.push_back(static_cast<char>(u - 0xDC00));
        } else if (u >= 0xD800 && u < 0xE000) {
            out.push_back('?');  // never produced by ToUtf16
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::string FromNativePath(std::string_view nativePath) {
    std::u16string text;
    text.reserve(nativePath.size());
    for (std::size_t pos = 0; pos < nativePath.size();) {
        char32_t c = 0;
        // An undecodable byte is escaped alone, and decoding resumes at the next byte.
        const std::size_t len = DecodeUtf8(nativePath, pos, c);
        if (len == 0) {
            text.push_back(Escape(static_cast<unsigned char>(nativePath[pos])));
            ++pos;
            continue;
        }
        // Split into a surrogate pair so that FromUtf16 writes its GB18030 four-byte form.
        if (c >= 0x10000) {
            text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(c));
        }
        pos += len;
    }
    return FromUtf16(text);
}

std::size_t CharLength(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    const auto b0 = static_cast<unsigned char>(text[pos]);
    // Judges by byte ranges alone, without the tables. For example, 81 30 81 30 gives 4, 81 40
    // gives 2, and 81 7F or a final 81 gives 1.
    if (!IsLead(b0) || pos + 1 >= text.size()) return 1;
    if (IsFourByteAt(text, pos)) return 4;
    return IsTrail(static_cast<unsigned char>(text[pos + 1])) ? 2 : 1;
}

}  // namespace gbk
