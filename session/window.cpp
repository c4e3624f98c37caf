#include "session/window.h"

#include "ui/definition.h"

namespace session {

using platform::Property;

std::string TitlePrefix;
std::string CurrentConfigPath;

namespace {

const char* const kPortSection = "串口配置";
const char* const kPortNumberKey = "端口号";
const char* const kBaudRateKey = "波特率";

// Set when the port went away, cleared when the port button opens one.
bool portLost = false;

void SetDeviceButtonsDisabled(Platform& p, bool disabled) {
    for (platform::ControlId button : ui::DeviceButtons())
        platform::SetInt(p, button, Property::Disabled, disabled ? 1 : 0);
}

}  // namespace

std::string DefaultConfigFile(Platform& p) { return p.GetProgramDirectory() + platform::kPathSeparator + "配置.qlb"; }

void SetCurrentConfigPath(Platform& p, const std::string& path) {
    CurrentConfigPath = path;
    platform::SetText(p, ui::MainWindowId(), Property::WindowTitle, TitlePrefix + CurrentConfigPath);
}

void OnWindowCreated(Platform& p) {
    TitlePrefix = "QLB控制中心配置程序_V1.3   ";
    p.SetVisualStyle(2);
    p.SetStatusPartText(ui::StatusBar(), 0, "状态：串口未打开...");
    SetCurrentConfigPath(p, DefaultConfigFile(p));
    platform::SetInt(p, ui::Tabs(), Property::TabCurrentPage, 7);
    platform::SetText(p, ui::PortNumberBox(), Property::EditText,
                      p.ReadConfigItem(CurrentConfigPath, kPortSection, kPortNumberKey));
    platform::SetText(p, ui::BaudRateBox(), Property::EditText,
                      p.ReadConfigItem(CurrentConfigPath, kPortSection, kBaudRateKey));
    portLost = false;
    DisableDeviceButtons(p);
}

void OnWindowDestroying(Platform& p) {
    // Whatever file was opened or saved during the run, the port settings belong to the
    // file beside the program.
    CurrentConfigPath = DefaultConfigFile(p);
    // A settings file that cannot be written loses this run's values. The window is going
    // away, so no box: standard error names the file and the reason, once for both keys.
    int portError = 0;
    int baudError = 0;
    const bool portWritten =
        p.WriteConfigItem(CurrentConfigPath, kPortSection, kPortNumberKey,
                          platform::GetText(p, ui::PortNumberBox(), Property::EditText), portError);
    const bool baudWritten = p.WriteConfigItem(CurrentConfigPath, kPortSection, kBaudRateKey,
                                               platform::GetText(p, ui::BaudRateBox(), Property::EditText), baudError);
    if (!portWritten || !baudWritten)
        platform::ReportFileFailure("cannot save the settings file", CurrentConfigPath,
                                    portWritten ? baudError : portError);
    p.CloseSerialPort(ui::SerialPort());
}

void OnHelpTimerTick(Platform& p) { platform::SetInt(p, ui::HelpTimer(), Property::TimerInterval, 0); }

void EnableDeviceButtons(Platform& p) {
    portLost = false;
    SetDeviceButtonsDisabled(p, false);
}

void DisableDeviceButtons(Platform& p) { SetDeviceButtonsDisabled(p, true); }

void DisableDeviceButtonsForLostPort(Platform& p) {
    portLost = true;
    SetDeviceButtonsDisabled(p, true);
}

void RestoreDeviceButtons(Platform& p) {
    if (!portLost) SetDeviceButtonsDisabled(p, false);
}

}  // namespace session
