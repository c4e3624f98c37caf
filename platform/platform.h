// The one seam between the tool's logic and whatever runs it: real Qt widgets and
// a real serial port, or the in-memory platform of the tests.
//
// Every text crossing this interface is a GBK byte string. Controls are addressed by
// their index in the window definition (ui/definition.h); properties by the names the
// window's controls are known by.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

using ControlId = int;

enum class Property {
    WindowTitle,             // MainWindow.Title (text)
    WindowTopmost,           // MainWindow.Topmost (0/1)
    EditText,                // EditBox.Text (text)
    ButtonCaption,           // Button.Caption (text)
    Disabled,                // Button.Disabled (0/1); any control
    CheckBoxChecked,         // CheckBox.Checked (0/1)
    ComboSelection,          // ComboBox.Selection (index, -1 none)
    ComboText,               // ComboBox.Text (text of the selected item, read only)
    TimerInterval,           // Timer.Interval (ms, 0 stopped)
    TabCurrentPage,          // Tab.CurrentPage (index)
    ProgressPosition,        // ProcessBar.Position (0..100)
    DialogKind,              // CommonDlg.Kind (0 open, 1 save)
    DialogFileName,          // CommonDlg.FileName (text)
    DialogDefaultExtension,  // CommonDlg.DefaultExtension (text, e.g. ".zxqlb")
    PortNumber,              // SerialPort.PortNumber (int; set below 1 gives 1)
    PortBaudRate,            // SerialPort.BaudRate (int; set negative gives 0)
    PortDataBits,            // SerialPort.DataBits (int)
    PortStopBits,            // SerialPort.StopBits (stop-bit code: 1 one, 2 one and a half, 3 two)
    PortParityCheck,         // SerialPort.ParityCheck (0/1)
};

using PropertyValue = std::variant<int, std::string>;

enum class EventKind {
    WindowCreated,     // MainWindow.Created
    WindowDestroying,  // MainWindow.Destroying
    ButtonClicked,     // Button.Clicked
    CheckBoxClicked,   // CheckBox.Clicked
    ComboListClosed,   // ComboBox.ListClosed
    TimerTick,         // Timer.Tick
    ByteReceived,      // SerialPort.ByteReceived (byte in Event::byte)
    PortLost,          // SerialPort.Lost: the device went away and the platform closed the port
};

struct Event {
    EventKind kind;
    ControlId control = 0;
    int byte = 0;
};

enum class MessageButtons { Ok = 0, OkCancel = 1 };

// Answers of ShowMessageBox.
inline constexpr int kAnswerOk = 0;
inline constexpr int kAnswerCancel = 1;

class Platform {
public:
    virtual ~Platform() = default;

    // The logic's entry point: the platform calls it once per event, on the GUI thread.
    // Set by the application before the window is created.
    using EventSink = std::function<void(const Event&)>;
    virtual void SetEventSink(EventSink sink) = 0;

    virtual PropertyValue GetControlProperty(ControlId control, Property property) = 0;
    virtual void SetControlProperty(ControlId control, Property property, const PropertyValue& value) = 0;

    // Task-modal box without icon. An empty caption shows "信息：". Answers kAnswerOk or
    // kAnswerCancel; Esc and the close box count as Cancel on an OK/Cancel box and as OK
    // on an OK-only box.
    virtual int ShowMessageBox(const std::string& text, MessageButtons buttons, const std::string& caption) = 0;

    // Runs the open (DialogKind 0) or save (DialogKind 1) dialog of a CommonDlg control.
    // Answers 1 when a file was confirmed (its full path then in DialogFileName), 0 otherwise.
    virtual int ShowFileDialog(ControlId dialog) = 0;

    virtual void AddComboItem(ControlId combo, const std::string& text) = 0;
    virtual void ClearComboItems(ControlId combo) = 0;

    // Appends at the end (whatever the caret) and scrolls there. A box with a byte limit
    // takes only what fits, cut at a character boundary.
    virtual void AppendEditText(ControlId edit, const std::string& text) = 0;

    virtual void SetStatusPartText(ControlId statusBar, int part, const std::string& text) = 0;
    virtual void SetVisualStyle(int scheme) = 0;

    // Pauses for ms milliseconds while events keep being dispatched (they run their
    // handlers to completion inside the pause). 0 or less returns at once. Answers false
    // when the main window has been destroyed, before or during the pause: the caller
    // must then touch no control and send nothing more.
    virtual bool WaitWithMessages(int ms) = 0;

    // Closes an open port first (undelivered received bytes are dropped), then opens with
    // the settings the port control holds. Answers true when the port is open afterwards.
    virtual bool OpenSerialPort(ControlId port) = 0;
    virtual void CloseSerialPort(ControlId port) = 0;
    // Synchronous: returns once the bytes are written (true) or the port is closed, the
    // write failed or timed out (false). No bytes on an open port answers true.
    virtual bool SendSerialBytes(ControlId port, std::string_view bytes) = 0;

    // The program's directory, GBK, without a trailing separator.
    virtual std::string GetProgramDirectory() = 0;
};

// The one reading of a property value as a text or a number, for both implementations:
// a number reads as its decimal text, a text as text::ToInteger reads it.
std::string AsText(const PropertyValue& v);
int AsInt(const PropertyValue& v);
// Whether a property holds a text (otherwise a number).
bool IsTextProperty(Property p);

// Typed helpers over the one property pair.
std::string GetText(Platform& p, ControlId c, Property prop);
int GetInt(Platform& p, ControlId c, Property prop);
inline void SetText(Platform& p, ControlId c, Property prop, std::string v) {
    p.SetControlProperty(c, prop, PropertyValue(std::move(v)));
}
inline void SetInt(Platform& p, ControlId c, Property prop, int v) { p.SetControlProperty(c, prop, PropertyValue(v)); }

// The path separator of this machine's file names (GBK/ASCII).
inline constexpr const char* kPathSeparator = "/";

// Rules both implementations share, so they can never disagree.
namespace rules {
// Selection rule of a choice list: at or above the item count selects the last item;
// -1 and below select nothing (-1). An empty list selects nothing.
int ClampSelection(int requested, int itemCount);
// What of `addition` fits into an edit box holding `currentBytes` bytes with a limit of
// `maxBytes` (0: no limit): the longest prefix that fits, never splitting a GBK character
// nor the CR LF of a line break.
std::string_view FitAppend(std::size_t currentBytes, std::string_view addition, std::size_t maxBytes);
// Every line break (CR LF, a lone CR, a lone LF) as CR LF, as a multi-line box gives its
// text back.
std::string CanonicalBreaks(std::string_view text);
// The port control's clamps on assignment.
inline int ClampPortNumber(int n) { return n < 1 ? 1 : n; }
inline int ClampBaudRate(int b) { return b < 0 ? 0 : b; }
}  // namespace rules

}  // namespace platform
