// Text and number operations the logic is written in. Texts are GBK byte strings:
// lengths and positions count bytes, positions are 1-based.
#pragma once

#include <string>
#include <string_view>

namespace text {

std::size_t TextLength(std::string_view text);
// `count` bytes from the 1-based position `start`, clipped at the end of the text;
// a position beyond the end (or below 1) gives the empty text.
std::string MidText(std::string_view text, long start, long count);
std::string LeftText(std::string_view text, long count);
// Removes ASCII spaces and ideographic spaces (GBK A1 A1), never a byte inside another
// double-byte character.
std::string RemoveAllBlanks(std::string_view text);
// Full-width forms folded to ASCII, leading white space skipped, an optional sign, then
// decimal digits; no digits give 0. Saturates at the limits of a 32-bit integer.
int ToInteger(std::string_view text);
std::string ToText(long long value);
inline std::string ToText(int value) { return ToText(static_cast<long long>(value)); }
// "真" or "假".
std::string ToText(bool value);

}  // namespace text
