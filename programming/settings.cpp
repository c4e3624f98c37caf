#include <optional>

#include "session/commands.h"
#include "link/hex.h"
#include "text/text.h"
#include "programming/command_support.h"
#include "programming/programming.h"
#include "ui/definition.h"

namespace programming {

using detail::AppendLog;
using platform::Property;

namespace {

struct SettingFrame {
    std::string frame;
    std::string logLine;
};

using FramePicker = std::optional<SettingFrame> (*)(Platform& p);

// Every setting is the same sequence around its own frame. The choice is read only after
// the begin frame's pause, so what counts is what it shows when its frame is built.
void RunSetting(Platform& p, const std::string& explanation, FramePicker pick) {
    if (session::Ask(p, explanation, platform::MessageButtons::OkCancel, "") != platform::kAnswerOk) return;

    detail::FrameSender sender(p);
    sender.Send(SequenceBeginFrame());
    session::Pause(p, 100);
    if (std::optional<SettingFrame> setting = pick(p)) {
        sender.Send(setting->frame);
        if (sender.AllWritten()) AppendLog(p, setting->logLine);
    }
    session::Pause(p, 100);
    sender.Send(SequenceEndFrame());
    // A failure is never silent, even when the choice had no frame to send.
    if (!sender.AllWritten()) detail::ReportNotAllSent(p);
}

int SelectionOf(Platform& p, platform::ControlId choice) {
    return platform::GetInt(p, choice, Property::ComboSelection);
}

// The item settings copy their item, two hex digits, into the frame. Anything else (an
// empty text when nothing is selected) would make a frame of the wrong length.
std::optional<SettingFrame> ItemFrame(Platform& p, platform::ControlId choice, const std::string& prefix,
                                      const std::string& lead, const std::string& trail) {
    const std::string item = platform::GetText(p, choice, Property::ComboText);
    if (item.size() != 2 || serial_link::CheckHexText(item) != serial_link::HexCheckResult::Valid) return std::nullopt;
    const int value = serial_link::HexPairToByte(item);
    return SettingFrame{prefix + item + "BF", lead + text::ToText(value) + trail};
}

std::optional<SettingFrame> BaudRateFrame(Platform& p) {
    switch (SelectionOf(p, ui::ModuleBaudChoice())) {
        case 0:
            return SettingFrame{"FD66666666960000BF", "\r\n波特率设为9600，重启后生效\r\n"};
        case 1:
            return SettingFrame{"FD66666666384000BF", "\r\n波特率设为38400，重启后生效\r\n"};
        case 2:
            return SettingFrame{"FD66666666115200BF", "\r\n波特率设为115200，重启后生效\r\n"};
        default:
            return std::nullopt;
    }
}

std::optional<SettingFrame> BusModeFrame(Platform& p) {
    switch (SelectionOf(p, ui::BusModeChoice())) {
        case 0:
            return SettingFrame{"FD66666699CCDD00BF", "\r\n总线设为 自定义 模式\r\n"};
        case 1:
            return SettingFrame{"FD66666699CCDD01BF", "\r\n总线设为 透传 模式\r\n"};
        default:
            return std::nullopt;
    }
}

std::optional<SettingFrame> BusIntervalFrame(Platform& p) {
    return ItemFrame(p, ui::BusIntervalChoice(), "FD66666688DDCC", "\r\n总线数据之间的间隔时间设为： ", " 毫秒\r\n");
}

std::optional<SettingFrame> CurtainPanelCountFrame(Platform& p) {
    return ItemFrame(p, ui::CurtainCountChoice(), "FD66666688EF02", "\r\n设置添加 ", " 个窗帘面板\r\n");
}

std::optional<SettingFrame> SwitchPanelCountFrame(Platform& p) {
    return ItemFrame(p, ui::SwitchCountChoice(), "FD66666688EF01", "\r\n设置添加 ", " 个开关面板\r\n");
}

}  // namespace

void OnSetBaudRateClicked(Platform& p) { RunSetting(p, "设置后，断电重启生效", BaudRateFrame); }

void OnSetBusModeClicked(Platform& p) {
    RunSetting(p, "手机控制后，总线上的数据由用户自定义或按固定格式透传", BusModeFrame);
}

void OnSetBusIntervalClicked(Platform& p) {
    RunSetting(p, "手机控制之后，总线需要发送多条数据时：数据之间的间隔时间（毫秒）", BusIntervalFrame);
}

void OnSetCurtainPanelCountClicked(Platform& p) {
    RunSetting(p, "设置配网时生成窗帘面板的数量", CurtainPanelCountFrame);
}

void OnSetSwitchPanelCountClicked(Platform& p) { RunSetting(p, "设置配网时生成开关面板的数量", SwitchPanelCountFrame); }

}  // namespace programming
