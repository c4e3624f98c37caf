/*
 * Runs the main window's life. At creation it sets the caption, the status text, the look, the
 * starting tab and the port fields from the settings file beside the program, then disables the
 * device buttons. At destruction it writes the port fields back to that file and closes the port.
 * The device buttons go on and off through the session's portLost flag, so a lost port keeps them
 * off until EnableDeviceButtons clears it.
 */
#include "session/window.h"

#include <cstring>

#include "diagnostics/diagnostics.h"
#include "ini/store.h"
#include "text/gbk.h"
#include "ui/definition.h"

namespace session {

using platform::Property;

namespace {

const char* const kPortSection = "串口配置";
const char* const kPortNumberKey = "端口号";
const char* const kBaudRateKey = "波特率";

// Each button in ui::DeviceButtons() gets Disabled set to 1 or 0.
void SetDeviceButtonsDisabled(Platform& p, bool disabled) {
    for (platform::ControlId button : ui::DeviceButtons())
        platform::SetInt(p, button, Property::Disabled, disabled ? 1 : 0);
}

}  // namespace

std::string DefaultConfigFile(Platform& p) { return p.GetProgramDirectory() + platform::kPathSeparator + "配置.qlb"; }

// The caption is rebuilt from titlePrefix on every call, so titlePrefix must already be set, as
// OnWindowCreated does before it calls this.
void SetCurrentConfigPath(Session& s, const std::string& path) {
    s.currentConfigPath = path;
    platform::SetText(s.platform(), ui::MainWindowId(), Property::WindowTitle, s.titlePrefix + s.currentConfigPath);
}

void OnWindowCreated(Session& s) {
    Platform& p = s.platform();
    s.titlePrefix = "QLB控制中心配置程序_V1.3   ";
    p.SetVisualStyle(2);
    p.SetStatusPartText(ui::StatusBar(), 0, "状态：串口未打开...");
    SetCurrentConfigPath(s, DefaultConfigFile(p));
    platform::SetInt(p, ui::Tabs(), Property::TabCurrentPage, 7);
    // The port fields are read only after currentConfigPath points at the default file.
    platform::SetText(p, ui::PortNumberBox(), Property::EditText,
                      ini::ReadConfigItem(s.currentConfigPath, kPortSection, kPortNumberKey));
    platform::SetText(p, ui::BaudRateBox(), Property::EditText,
                      ini::ReadConfigItem(s.currentConfigPath, kPortSection, kBaudRateKey));
    s.portLost = false;
    DisableDeviceButtons(p);
}

void OnWindowDestroying(Session& s) {
    Platform& p = s.platform();
    // Whatever file was opened or saved during the run, the port settings belong to the
    // file beside the program.
    s.currentConfigPath = DefaultConfigFile(p);
    // A settings file that cannot be written loses this run's values. The window is going
    // away, so no box: the diagnostics name the file and the reason, once for both keys.
    int portError = 0;
    int baudError = 0;
    // Both writes are tried even when the first fails, so a bad port key does not keep the baud
    // rate from being saved.
    const bool portWritten =
        ini::WriteConfigItem(s.currentConfigPath, kPortSection, kPortNumberKey,
                             platform::GetText(p, ui::PortNumberBox(), Property::EditText), portError);
    const bool baudWritten =
        ini::WriteConfigItem(s.currentConfigPath, kPortSection, kBaudRateKey,
                             platform::GetText(p, ui::BaudRateBox(), Property::EditText), baudError);
    // Only one error is reported. If only the baud write failed, baudError is used; otherwise
    // portError is used, which includes the case where both failed.
    if (!portWritten || !baudWritten)
        ReportFileFailure("cannot save the settings file", s.currentConfigPath, portWritten ? baudError : portError);
    p.CloseSerialPort(ui::SerialPort());
}

void OnHelpTimerTick(Platform& p) { platform::SetInt(p, ui::HelpTimer(), Property::TimerInterval, 0); }

void EnableDeviceButtons(Session& s) {
    s.portLost = false;
    SetDeviceButtonsDisabled(s.platform(), false);
}

void DisableDeviceButtons(Platform& p) { SetDeviceButtonsDisabled(p, true); }

void DisableDeviceButtonsForLostPort(Session& s) {
    s.portLost = true;
    SetDeviceButtonsDisabled(s.platform(), true);
}

// After a lost port, the buttons stay disabled until EnableDeviceButtons runs.
void RestoreDeviceButtons(Session& s) {
    if (!s.portLost) SetDeviceButtonsDisabled(s.platform(), false);
}

// An error of 0 prints "unknown error" rather than strerror's text. The name is printed in native
// path bytes.
void ReportFileFailure(const char* what, const std::string& file, int error) {
    diagnostics::Report(std::string(what) + " " + gbk::ToNativePath(file) + ": " +
                        (error != 0 ? std::strerror(error) : "unknown error"));
}

}  // namespace session
