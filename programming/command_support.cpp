/*
 * Sends each frame through the link while remembering any failed write, and ends a command by
 * logging its line or reporting the not-all-sent line.
 */
#include "programming/command_support.h"

#include "session/commands.h"
#include "link/hex.h"
#include "ui/definition.h"

namespace programming::detail {

bool FrameSender::Send(std::string_view hexText) {
    const bool written = serial_link::SendHexFrame(p_, hexText);
    // The flag is only ever cleared, so one failed frame marks the whole command.
    if (!written) allWritten_ = false;
    return written;
}

const std::string& NotAllSentText() {
    static const std::string text = "\r\n串口写入失败，指令未全部发出！\r\n";
    return text;
}

void AppendLog(platform::Platform& p, const std::string& text) { p.AppendEditText(ui::ReceiveLog(), text); }

void ReportNotAllSent(platform::Platform& p) { session::ReportFailure(p, NotAllSentText()); }

}  // namespace programming::detail
