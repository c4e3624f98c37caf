#include "session/commands.h"
#include "session/window.h"
#include "link/hex.h"
#include "text/text.h"
#include "programming/command_support.h"
#include "programming/programming.h"
#include "ui/definition.h"

namespace programming {

using detail::AppendLog;
using detail::FrameSender;
using platform::MessageButtons;
using platform::Property;

namespace {

bool ValidArea(int area) { return area >= 1 && area <= ui::kAreas; }

std::string CodeOf(Platform& p, int row) { return platform::GetText(p, ui::CodeBox(row), Property::EditText); }

// A circuit or state choice without a selection (-1, only a loaded file brings that
// about) has no byte to put into the frame, so such an entry is not sent at all.
bool HasFrameFields(int area, int circuit, int state) {
    if (area == kSceneArea) return circuit >= 1 && circuit <= 32;  // scenes 0..31
    return circuit >= 1 && circuit <= 255 && state >= 0 && state <= 255;
}

// Tests all 41 codes before anything goes out; the module never sees half an area
// because of a typing error. Answers false after telling the user about the first bad one.
bool AllCodesPass(Platform& p, int area) {
    for (int entry = 1; entry <= ui::kEntriesPerArea; ++entry) {
        const std::string code = CodeOf(p, ui::RowOf(area, entry));
        const serial_link::HexCheckResult verdict = serial_link::CheckHexText(text::RemoveAllBlanks(code));
        if (verdict == serial_link::HexCheckResult::Valid) continue;
        const std::string reason = verdict == serial_link::HexCheckResult::TooLong
                                       ? "请检查数据长度\r\n"
                                       : "请检查输入的数据是否为十六进制\r\n";
        // The box offers Cancel too, but either answer ends the write.
        session::Ask(p, reason + code, MessageButtons::OkCancel, "");
        return false;
    }
    return true;
}

void SendEntries(Platform& p, FrameSender& sender, int area) {
    for (int entry = 1; entry <= ui::kEntriesPerArea; ++entry) {
        const int row = ui::RowOf(area, entry);
        // Read when its turn comes: the rows stay editable during the pauses.
        const std::string code = CodeOf(p, row);
        const int circuit = platform::GetInt(p, ui::CircuitChoice(row), Property::ComboSelection);
        if (!code.empty() && circuit != 0) {
            const int state =
                area == kSceneArea ? 0 : platform::GetInt(p, ui::StateChoice(row), Property::ComboSelection);
            const std::string bare = text::RemoveAllBlanks(code);
            // Edited since the test into something that is no longer hex: never send it
            // with its bad digits read as zeros.
            if (serial_link::CheckHexText(bare) == serial_link::HexCheckResult::Valid &&
                HasFrameFields(area, circuit, state)) {
                sender.Send(EntryFrame(area, entry, circuit, state, bare));
                session::Pause(p, 100);
            }
        }
        platform::SetInt(p, ui::ProgressBar(), Property::ProgressPosition, WriteProgress(entry));
    }
}

}  // namespace

// 100 / 41 rounded up in its fourth decimal, so that the last entry reaches 100
// (41 x 2.4391 = 100.003) where 2.4390 would leave the bar at 99.
int WriteProgress(int entry) { return static_cast<int>(entry * 2.4391); }

void WriteLearningArea(session::Session& s, int area) {
    Platform& p = s.platform();
    if (!ValidArea(area) || !AllCodesPass(p, area)) return;

    FrameSender sender(p);
    sender.Send(SequenceBeginFrame());
    session::Pause(p, 100);
    sender.Send(AreaBeginFrame(area));
    session::Pause(p, 100);

    const int answer = session::Ask(p, "确认写入", MessageButtons::OkCancel, "");

    if (answer != platform::kAnswerOk) {
        // The module has opened the sequence; close it without entries.
        session::Pause(p, 30);
        sender.Send(AreaEndFrame(area));
        session::Pause(p, 100);
        sender.Send(SequenceEndFrame());
        session::Pause(p, 100);
        // A cancel claims nothing was written, so it keeps its own line even when a
        // frame of it failed.
        AppendLog(p, "\r\n取消学习！\r\n");
        session::RestoreDeviceButtons(s);
        return;
    }

    session::DisableDeviceButtons(p);
    SendEntries(p, sender, area);
    session::Pause(p, 100);
    sender.Send(AreaEndFrame(area));
    session::Pause(p, 200);
    sender.Send(SequenceEndFrame());
    session::Pause(p, 100);
    platform::SetInt(p, ui::ProgressBar(), Property::ProgressPosition, 100);
    platform::SetInt(p, ui::ProgressBar(), Property::ProgressPosition, 0);
    if (sender.AllWritten())
        AppendLog(p, "\r\n区块" + text::ToText(area) + "发送完成！\r\n");
    else
        detail::ReportNotAllSent(p);
    session::RestoreDeviceButtons(s);
}

void EraseLearningArea(Platform& p, int area) {
    if (!ValidArea(area)) return;
    const std::string n = text::ToText(area);
    if (session::Ask(p, "确认擦除区块" + n, MessageButtons::OkCancel, "确认擦除") != platform::kAnswerOk) return;

    FrameSender sender(p);
    sender.Send(SequenceBeginFrame());
    session::Pause(p, 50);
    platform::SetInt(p, ui::ProgressBar(), Property::ProgressPosition, 50);
    sender.Send(AreaEraseFrame(area));
    platform::SetInt(p, ui::ProgressBar(), Property::ProgressPosition, 100);
    session::Pause(p, 100);
    sender.Send(SequenceEndFrame());
    session::Pause(p, 50);

    const bool allWritten = sender.AllWritten();
    session::Ask(p, allWritten ? "区块" + n + "完成擦除" : detail::NotAllSentText(), MessageButtons::Ok, "完成擦除");
    platform::SetInt(p, ui::ProgressBar(), Property::ProgressPosition, 0);
    AppendLog(p, allWritten ? "\r\n区块" + n + "完成擦除！\r\n" : detail::NotAllSentText());
}

}  // namespace programming
