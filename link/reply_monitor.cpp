#include "link/reply_monitor.h"

#include "link/hex.h"
#include "text/text.h"
#include "ui/definition.h"

namespace serial_link {

using platform::Property;

namespace {

// A burst is what arrives within this many milliseconds of its first byte.
constexpr int kBurstMs = 11;

// Text of one received byte, in the log and in the reply buffer alike.
constexpr std::size_t kByteTextLength = 3;  // two digits and a blank
constexpr std::size_t kPanelReplyBytes = 4;

std::string KeyModeText(const std::string& digits) {
    if (digits == "00") return "面板按键模式为：自定义A码";
    if (digits == "01") return "面板按键模式为：自定义AB码";
    if (digits == "02") return "面板按键模式为：固定A码";
    if (digits == "03") return "面板按键模式为：固定AB码";
    if (digits == "04") return "面板按键模式为：Modbus模式";
    return {};
}

}  // namespace

void OnByteReceived(platform::Platform& p, int byte) {
    const std::string text = ByteToHexPair(byte & 0xFF) + " ";
    p.AppendEditText(ui::ReceiveLog(), text);
    // The buffer is separate from the log so that a command's log line, or "清空→", in the
    // middle of a burst does not keep a reply from being recognised.
    p.AppendEditText(ui::ReplyBuffer(), text);
    // Starts a stopped timer; a running one keeps its phase, so the burst ends a fixed time
    // after its first byte however many follow.
    platform::SetInt(p, ui::ReplyTimer(), Property::TimerInterval, kBurstMs);
}

void OnReplyTimerTick(platform::Platform& p) {
    p.AppendEditText(ui::ReceiveLog(), "\r\n");

    const std::string buffer = platform::GetText(p, ui::ReplyBuffer(), Property::EditText);
    // Exactly four bytes in the burst, the second and third 77 88: a panel's answer.
    if (text::TextLength(buffer) == kPanelReplyBytes * kByteTextLength && text::MidText(buffer, 4, 5) == "77 88") {
        const std::string keyMode = KeyModeText(text::MidText(buffer, 10, 2));
        // Both lines in one append, so a nearly full log cuts them at one place only.
        p.AppendEditText(ui::ReceiveLog(), "面板地址为：" + text::LeftText(buffer, 2) + "\r\n" + keyMode + "\r\n");
    }

    platform::SetText(p, ui::ReplyBuffer(), Property::EditText, "");
    platform::SetInt(p, ui::ReplyTimer(), Property::TimerInterval, 0);
}

}  // namespace serial_link
