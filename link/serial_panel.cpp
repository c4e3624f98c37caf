#include "link/serial_panel.h"

#include "session/window.h"
#include "text/text.h"
#include "ui/definition.h"

namespace serial_link {

using platform::Property;

namespace {

std::string PortSettingsText(platform::Platform& p) {
    const auto port = ui::SerialPort();
    // Read back from the port control: it has applied its own clamps to what we set.
    return "状态：串口号:" + text::ToText(platform::GetInt(p, port, Property::PortNumber)) +
           ",波特率:" + text::ToText(platform::GetInt(p, port, Property::PortBaudRate)) +
           ",数据位:" + text::ToText(platform::GetInt(p, port, Property::PortDataBits)) +
           ",停止位:" + text::ToText(platform::GetInt(p, port, Property::PortStopBits)) +
           ",奇偶效验:" + text::ToText(platform::GetInt(p, port, Property::PortParityCheck) != 0);
}

void ShowPortOpen(session::Session& s) {
    platform::Platform& p = s.platform();
    p.SetStatusPartText(ui::StatusBar(), 0, PortSettingsText(p));
    session::EnableDeviceButtons(s);
    platform::SetText(p, ui::PortButton(), Property::ButtonCaption, "关闭");
}

void ShowPortClosedTexts(platform::Platform& p) {
    platform::SetText(p, ui::PortButton(), Property::ButtonCaption, "启动");
    p.SetStatusPartText(ui::StatusBar(), 0, "状态：串口未打开...");
}

void ShowPortClosed(platform::Platform& p) {
    ShowPortClosedTexts(p);
    session::DisableDeviceButtons(p);
}

bool OpenAttempt(platform::Platform& p) { return p.OpenSerialPort(ui::SerialPort()); }

}  // namespace

void OnPortButtonClicked(session::Session& s) {
    platform::Platform& p = s.platform();
    const auto port = ui::SerialPort();
    platform::SetInt(p, port, Property::PortNumber,
                     text::ToInteger(platform::GetText(p, ui::PortNumberBox(), Property::EditText)));
    platform::SetInt(p, port, Property::PortBaudRate,
                     text::ToInteger(platform::GetText(p, ui::BaudRateBox(), Property::EditText)));

    // Every attempt closes an open port first, so a click always reopens. One retry at
    // once: a port still being released can refuse the first attempt. A port opened on
    // the retry is as open as one opened at once, and the screen says so.
    if (OpenAttempt(p) || OpenAttempt(p))
        ShowPortOpen(s);
    else
        ShowPortClosed(p);
}

void OnPortLost(session::Session& s) {
    ShowPortClosedTexts(s.platform());
    // Now, even in the middle of a command, and for good: the area write that is running
    // does not enable the buttons at its end, so the clicks on them held off behind it do
    // nothing, until the port button opens a port again.
    session::DisableDeviceButtonsForLostPort(s);
}

void OnTopmostClicked(platform::Platform& p) {
    const bool checked = platform::GetInt(p, ui::TopmostCheckBox(), Property::CheckBoxChecked) == 1;
    platform::SetInt(p, ui::MainWindowId(), Property::WindowTopmost, checked ? 1 : 0);
}

void OnClearLogClicked(platform::Platform& p) {
    // The reply buffer and its timer are left alone: a burst being collected goes on.
    platform::SetText(p, ui::ReceiveLog(), Property::EditText, "");
}

}  // namespace serial_link
