#include "platform/gbk.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gbk {

namespace {

// GB18030 four-byte sequences b1 b2 b3 b4 (b1, b3 in 81..FE; b2, b4 in 30..39) counted in
// order. Linear 0 .. 39419 are BMP characters (a table, taken from glibc once); the
// supplementary planes start at 90 30 81 30 and run in code-point order.
constexpr std::uint32_t kFourByteBmpCount = 39420;
constexpr std::uint32_t kSupplementaryStart = 189000;  // linear index of 90 30 81 30

constexpr bool IsLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
constexpr bool IsTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
constexpr bool IsFourDigit(unsigned char b) { return b >= 0x30 && b <= 0x39; }

bool IsFourByteAt(std::string_view s, std::size_t pos) {
    if (s.size() - pos < 4) return false;
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    return IsLead(b(0)) && IsFourDigit(b(1)) && IsLead(b(2)) && IsFourDigit(b(3));
}

std::uint32_t FourByteLinear(std::string_view s, std::size_t pos) {
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[pos + i])); };
    return (b(0) - 0x81) * 12600 + (b(1) - 0x30) * 1260 + (b(2) - 0x81) * 10 + (b(3) - 0x30);
}

std::uint32_t FourBytePacked(std::uint32_t linear) {
    std::uint32_t b4 = linear % 10 + 0x30;
    linear /= 10;
    std::uint32_t b3 = linear % 126 + 0x81;
    linear /= 126;
    std::uint32_t b2 = linear % 10 + 0x30;
    linear /= 10;
    std::uint32_t b1 = linear + 0x81;
    return (b1 << 24) | (b2 << 16) | (b3 << 8) | b4;
}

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

// One BMP character out of `bytes`, or 0 when the converter does not take exactly them.
class Decoder {
public:
    explicit Decoder(const char* charset) : cd_(iconv_open("UTF-16LE", charset)) {}
    ~Decoder() {
        if (valid()) iconv_close(cd_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    char16_t Decode(const char* bytes, std::size_t size) {
        if (!valid()) return 0;
        char in[4];
        for (std::size_t i = 0; i < size; ++i) in[i] = bytes[i];
        char out[8];
        char* ip = in;
        char* op = out;
        std::size_t il = size;
        std::size_t ol = sizeof out;
        std::size_t r = iconv(cd_, &ip, &il, &op, &ol);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (r == static_cast<std::size_t>(-1) || il != 0 || sizeof out - ol != 2) return 0;
        return static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
    }

private:
    iconv_t cd_;
};

// Many sequences of `length` bytes each, decoded in as few converter calls as possible
// (one call per character made start-up pay for 90 000 of them): out[i] is the BMP
// character of sequence i, or 0. Where the converter does not keep to one character per
// sequence, the rest is decoded one sequence at a time.
class RunDecoder {
public:
    explicit RunDecoder(const char* charset) : cd_(iconv_open("UTF-32LE", charset)), single_(charset) {}
    ~RunDecoder() {
        if (valid()) iconv_close(cd_);
    }
    RunDecoder(const RunDecoder&) = delete;
    RunDecoder& operator=(const RunDecoder&) = delete;

    void Decode(const std::string& in, std::size_t length, char16_t* out) {
        const std::size_t count = in.size() / length;
        std::size_t done = 0;
        if (valid()) {
            std::vector<std::uint32_t> units(count);
            while (done < count) {
                char* ip = const_cast<char*>(in.data()) + done * length;
                std::size_t il = (count - done) * length;
                char* op = reinterpret_cast<char*>(units.data() + done);
                std::size_t ol = (count - done) * sizeof(std::uint32_t);
                const std::size_t r = iconv(cd_, &ip, &il, &op, &ol);
                const std::size_t consumed = static_cast<std::size_t>(ip - in.data());
                const std::size_t produced = static_cast<std::size_t>(op - reinterpret_cast<char*>(units.data()));
                if (consumed % length != 0 || produced != consumed / length * sizeof(std::uint32_t)) break;
                for (std::size_t i = done; i < consumed / length; ++i) out[i] = units[i] < 0x10000 ? units[i] : 0;
                done = consumed / length;
                if (r != static_cast<std::size_t>(-1)) break;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                if (errno != EILSEQ && errno != EINVAL) break;
                out[done++] = 0;  // the sequence the converter stopped at is no character
            }
        }
        for (; done < count; ++done) out[done] = single_.Decode(in.data() + done * length, length);
    }

private:
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t cd_;
    Decoder single_;
};

struct Tables {
    // Pairs by (lead - 0x81) * 256 + trail; 0 where the pair is not a character of ours.
    std::vector<char16_t> pair = std::vector<char16_t>(126 * 256, 0);
    // BMP four-byte sequences by linear index.
    std::vector<char16_t> four = std::vector<char16_t>(kFourByteBmpCount, 0);
    // BMP character -> code (see AppendCode).
    std::vector<std::uint32_t> code = std::vector<std::uint32_t>(0x10000, 0);

    Tables() {
        std::vector<char16_t> gbkPair(pair.size(), 0);
        std::vector<char16_t> gb18030Pair(pair.size(), 0);
        {
            // Every lead and trail byte of a pair, the lead's 256 slots in order.
            std::string pairs;
            pairs.reserve(pair.size() * 2);
            for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
                for (unsigned trail = 0; trail < 256; ++trail) {
                    const bool real = trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
                    // A slot that is no pair holds the lead's first pair, so that every slot
                    // is one character or one failure; its result is thrown away.
                    pairs.push_back(static_cast<char>(lead));
                    pairs.push_back(static_cast<char>(real ? trail : 0x40));
                }
            }
            RunDecoder("GBK").Decode(pairs, 2, gbkPair.data());
            RunDecoder("GB18030").Decode(pairs, 2, gb18030Pair.data());
            for (std::size_t index = 0; index < pair.size(); ++index) {
                if (!IsTrail(static_cast<unsigned char>(index % 256))) gbkPair[index] = gb18030Pair[index] = 0;
            }
        }

        // Code page 936 first: 0x80 is the euro sign whatever the converter makes of it.
        code[0x20AC] = 0x80;
        for (std::size_t index = 0; index < pair.size(); ++index) {
            const char16_t c = gbkPair[index];
            if (c != 0 && code[c] == 0)
                code[c] = static_cast<std::uint32_t>(((index / 256 + 0x81) << 8) | (index % 256));
        }
        // A character GBK lacks is written in its GB18030 form: a pair where GB18030 has one
        // (GBK leaves holes GB18030 filled), otherwise four bytes.
        for (std::size_t index = 0; index < pair.size(); ++index) {
            char16_t c = gb18030Pair[index];
            if (gbkPair[index] == 0 && c != 0 && code[c] == 0)
                code[c] = static_cast<std::uint32_t>(((index / 256 + 0x81) << 8) | (index % 256));
        }
        {
            std::string sequences;
            sequences.reserve(kFourByteBmpCount * 4);
            for (std::uint32_t linear = 0; linear < kFourByteBmpCount; ++linear) {
                const std::uint32_t packed = FourBytePacked(linear);
                sequences.push_back(static_cast<char>(packed >> 24));
                sequences.push_back(static_cast<char>((packed >> 16) & 0xFF));
                sequences.push_back(static_cast<char>((packed >> 8) & 0xFF));
                sequences.push_back(static_cast<char>(packed & 0xFF));
            }
            RunDecoder("GB18030").Decode(sequences, 4, four.data());
        }
        for (std::uint32_t linear = 0; linear < kFourByteBmpCount; ++linear) {
            const char16_t c = four[linear];
            if (c != 0 && code[c] == 0) code[c] = FourBytePacked(linear);
        }
        // Surrogates are never characters here: lone ones are our escapes.
        for (std::uint32_t c = 0xD800; c < 0xE000; ++c) code[c] = 0;
        for (std::uint32_t c = 0; c < 0x80; ++c) code[c] = c;

        // Decode only what encodes back to the same bytes; the rest is escaped, so that
        // decoding and encoding again never changes a byte.
        for (std::size_t index = 0; index < pair.size(); ++index) {
            char16_t c = gbkPair[index] != 0 ? gbkPair[index] : gb18030Pair[index];
            if (c != 0 && code[c] == ((index / 256 + 0x81) << 8 | (index % 256))) pair[index] = c;
        }
        for (std::uint32_t linear = 0; linear < kFourByteBmpCount; ++linear) {
            char16_t c = four[linear];
            if (c != 0 && code[c] != FourBytePacked(linear)) four[linear] = 0;
        }
    }
};

const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

char16_t Escape(unsigned char byte) { return static_cast<char16_t>(0xDC00 + byte); }

// UTF-8 code point at s[pos] with its length, or length 0 when the bytes there are not
// well-formed UTF-8 (overlong forms, encoded surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8(std::string_view s, std::size_t pos, char32_t& out) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    const unsigned char b0 = b(0);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len;
    char32_t c;
    char32_t min;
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
    out.reserve(gbk.size());
    const Tables* tables = nullptr;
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
            if (tables == nullptr) tables = &GetTables();
            const auto b1 = static_cast<unsigned char>(gbk[pos + 1]);
            if (IsTrail(b1)) {
                if (char16_t c = tables->pair[(b0 - 0x81) * 256 + b1]; c != 0) {
                    out.push_back(c);
                    pos += 2;
                    continue;
                }
            } else if (IsFourByteAt(gbk, pos)) {
                const std::uint32_t linear = FourByteLinear(gbk, pos);
                if (linear < kFourByteBmpCount) {
                    if (char16_t c = tables->four[linear]; c != 0) {
                        out.push_back(c);
                        pos += 4;
                        continue;
                    }
                } else if (linear >= kSupplementaryStart && linear - kSupplementaryStart < 0x100000) {
                    const std::uint32_t offset = linear - kSupplementaryStart;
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
                const std::uint32_t offset = ((u - 0xD800) << 10) | (text[i + 1] - 0xDC00);
                AppendCode(out, FourBytePacked(kSupplementaryStart + offset));
                ++i;
            } else {
                out.push_back('?');
            }
        } else if (u >= 0xDC00 && u < 0xE000) {
            // Our escape of a byte that decoded as nothing; any other lone half is not text.
            out.push_back(u >= 0xDC80 && u <= 0xDCFF ? static_cast<char>(u - 0xDC00) : '?');
        } else {
            if (tables == nullptr) tables = &GetTables();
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
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u - 0xD800) << 10) | (text[i + 1] - 0xDC00)));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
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
        const std::size_t len = DecodeUtf8(nativePath, pos, c);
        if (len == 0) {
            text.push_back(Escape(static_cast<unsigned char>(nativePath[pos])));
            ++pos;
            continue;
        }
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
    if (!IsLead(b0) || pos + 1 >= text.size()) return 1;
    if (IsFourByteAt(text, pos)) return 4;
    return IsTrail(static_cast<unsigned char>(text[pos + 1])) ? 2 : 1;
}

}  // namespace platform::gbk
