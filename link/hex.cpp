#include "link/hex.h"

#include "session/commands.h"
#include "text/text.h"
#include "ui/definition.h"

namespace serial_link {

namespace {

constexpr std::size_t kMaxCodeBytes = 98;

// Value of one hex digit, or -1. Only "0"-"9" and upper-case "A"-"F" count: the module's
// codes are written upper case, and a lower-case letter here means a code nobody checked.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

HexCheckResult CheckHexText(std::string_view text) {
    // Length first: a code over the limit is too long whatever it holds, and a
    // double-byte character counts two toward it.
    if (text::TextLength(text) > kMaxCodeBytes) return HexCheckResult::TooLong;
    for (char c : text) {
        if (DigitValue(c) < 0) return HexCheckResult::NotHex;
    }
    return HexCheckResult::Valid;
}

unsigned char HexPairToByte(std::string_view text) {
    auto half = [&](std::size_t i) {
        if (i >= text.size()) return 0;
        int v = DigitValue(text[i]);
        return v < 0 ? 0 : v;
    };
    return static_cast<unsigned char>(half(0) * 16 + half(1));
}

// Callers pass 0..255 only and check before they call. Anything else gives the digits of
// value & 0xFF so that a frame still holds exactly two digits for the field; that result
// is an accident of this implementation, not something to build on.
std::string ByteToHexPair(int value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const unsigned v = static_cast<unsigned>(value) & 0xFFu;
    return std::string{kDigits[v >> 4], kDigits[v & 0x0F]};
}

bool SendHexFrame(platform::Platform& p, std::string_view hexText) {
    const std::size_t n = text::TextLength(hexText);
    std::string bytes;
    bytes.reserve((n + 1) / 2);
    for (std::size_t i = 0; i < n; i += 2) {
        // A lone last digit becomes the high half: HexPairToByte counts the missing one 0.
        bytes.push_back(static_cast<char>(HexPairToByte(hexText.substr(i, 2))));
    }
    if (!p.SendSerialBytes(ui::SerialPort(), bytes)) return false;
    // One millisecond per character gives the module time to take the frame in; nothing
    // from it is awaited. An empty frame has nothing to wait for.
    if (n > 0) session::Pause(p, static_cast<int>(n));
    return true;
}

}  // namespace serial_link
