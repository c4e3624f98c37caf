// Hex text and frame sending: how frames built as hex text become bytes on the line.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace serial_link {

// Callers compare the verdict and show messages of their own, never the verdict.
enum class HexCheckResult { Valid, NotHex, TooLong };

// At most 98 bytes, every byte "0"-"9" or "A"-"F" (the length is judged first).
HexCheckResult CheckHexText(std::string_view text);
// First two bytes as hex digits; missing or non-hex digits count 0.
unsigned char HexPairToByte(std::string_view text);
// 0..255 as two upper-case hex digits.
std::string ByteToHexPair(int value);

// Turns the hex text into bytes (two characters a byte, a lone last digit as the high
// half), writes them on the serial port and, after a successful write only, pauses one
// millisecond per character. Answers whether the write succeeded.
// Throws session::WindowClosed when the window was destroyed during the pause.
bool SendHexFrame(platform::Platform& p, std::string_view hexText);

}  // namespace serial_link
