// How GBK and GB18030 codes are laid out, shared by the codec and the program that
// builds its tables when the tool is built.
#pragma once

#include <cstdint>
#include <string_view>

namespace gbk::layout {

// GB18030 four-byte sequences b1 b2 b3 b4 (b1, b3 in 81..FE; b2, b4 in 30..39) counted in
// order. Linear 0 .. 39419 are BMP characters (a table, taken from glibc once); the
// supplementary planes start at 90 30 81 30 and run in code-point order.
constexpr std::uint32_t kFourByteBmpCount = 39420;
constexpr std::uint32_t kSupplementaryStart = 189000;  // linear index of 90 30 81 30

constexpr bool IsLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
constexpr bool IsTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
constexpr bool IsFourDigit(unsigned char b) { return b >= 0x30 && b <= 0x39; }

inline bool IsFourByteAt(std::string_view s, std::size_t pos) {
    if (s.size() - pos < 4) return false;
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    return IsLead(b(0)) && IsFourDigit(b(1)) && IsLead(b(2)) && IsFourDigit(b(3));
}

inline std::uint32_t FourByteLinear(std::string_view s, std::size_t pos) {
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[pos + i])); };
    return (b(0) - 0x81) * 12600 + (b(1) - 0x30) * 1260 + (b(2) - 0x81) * 10 + (b(3) - 0x30);
}

inline std::uint32_t FourBytePacked(std::uint32_t linear) {
    std::uint32_t b4 = linear % 10 + 0x30;
    linear /= 10;
    std::uint32_t b3 = linear % 126 + 0x81;
    linear /= 126;
    std::uint32_t b2 = linear % 10 + 0x30;
    linear /= 10;
    std::uint32_t b1 = linear + 0x81;
    return (b1 << 24) | (b2 << 16) | (b3 << 8) | b4;
}

constexpr std::size_t kPairSlots = 126 * 256;  // (lead - 0x81) * 256 + trail

// The tables, made from the C library's converters when the tool is built (gbk_tablegen):
// the character of each pair slot and of each BMP four-byte sequence, 0 where there is none
// that encodes back to the same bytes.
extern const char16_t kPairs[kPairSlots];
extern const char16_t kFourBytes[kFourByteBmpCount];

}  // namespace gbk::layout
