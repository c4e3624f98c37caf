// The real platform: the main window on Qt Widgets, built from the window definition,
// its timers, dialogs and message boxes, and the serial port on Qt SerialPort.
//
// Everything runs on the GUI thread. Texts cross this class as GBK byte strings and are
// converted at the widgets.
#pragma once

#include <memory>
#include <string>

#include "devices/serial_ports.h"
#include "platform/platform.h"

class QObject;
class QTimer;
class QWidget;

namespace platform::qt {

struct PlatformState;
class QtSerialPort;

// The one class of the Qt platform that the rest of the program sees.
class QtPlatform : public platform::Platform {
public:
    // programDirectoryGbk: the folder of the program file (GBK, trailing separators are
    // dropped). dirs: where serial devices are looked up (tests point it elsewhere).
    explicit QtPlatform(std::string programDirectoryGbk, platform::SerialDeviceDirs dirs = {});
    ~QtPlatform() override;
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    // Builds the window and every control from ui::MainWindow(), raises
    // MainWindow.Created before anything else can happen, then shows the window centred.
    void Start();

    // ---- platform::Platform ----
    void SetEventSink(EventSink sink) override;
    platform::PropertyValue GetControlProperty(platform::ControlId control, platform::Property property) override;
    void SetControlProperty(platform::ControlId control, platform::Property property,
                            const platform::PropertyValue& value) override;
    int ShowMessageBox(const std::string& text, platform::MessageButtons buttons, const std::string& caption) override;
    int ShowFileDialog(platform::ControlId dialog) override;
    void AddComboItem(platform::ControlId combo, const std::string& text) override;
    void ClearComboItems(platform::ControlId combo) override;
    void AppendEditText(platform::ControlId edit, const std::string& text) override;
    void SetStatusPartText(platform::ControlId statusBar, int part, const std::string& text) override;
    void SetVisualStyle(int scheme) override;
    bool WaitWithMessages(int ms) override;
    bool OpenSerialPort(platform::ControlId port) override;
    void CloseSerialPort(platform::ControlId port) override;
    bool SendSerialBytes(platform::ControlId port, std::string_view bytes) override;
    std::string GetProgramDirectory() override;

    // ---- for tests ----
    // The widget of a control (nullptr for controls without a window, and before Start).
    QWidget* widget(platform::ControlId control) const;
    QWidget* window() const;
    // True from Start until the window was closed.
    bool windowAlive() const;
    QTimer* timer(platform::ControlId control) const;
    QtSerialPort* serialPort(platform::ControlId control) const;
    // Whether closing the window ends the application's event loop (default: yes).
    void setQuitOnClose(bool quit);

private:
    std::unique_ptr<PlatformState> d_;
};

}  // namespace platform::qt
