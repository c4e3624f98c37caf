// The in-memory platform of the unit tests: the window definition as plain controls, a
// virtual clock that pauses and timers advance, scripted answers for message boxes and
// file dialogs, and a record of every byte written to the serial port with its time.
//
// Time only moves inside WaitWithMessages (a handler's pause) and RunFor (the main
// loop between user actions). Scheduled things (received bytes, clicks, timer ticks,
// closing the window, any action) run when the clock reaches them, in time order; at
// equal times in the order they were scheduled.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "platform/platform.h"
#include "session/session.h"

namespace fake {

using platform::ControlId;

struct SentWrite {
    long long timeMs;   // virtual time the write happened
    std::string bytes;  // raw bytes written
};

struct MessageBoxCall {
    long long timeMs;
    std::string text;
    platform::MessageButtons buttons;
    std::string caption;  // as passed (empty: the platform's default)
};

struct OpenAttempt {
    long long timeMs;
    int portNumber;  // SerialPort.PortNumber at the attempt
    int baudRate;    // SerialPort.BaudRate at the attempt
    bool opened;
};

struct FileDialogCall {
    long long timeMs;
    int kind;                  // DialogKind when shown
    std::string proposedName;  // DialogFileName when shown
    std::string defaultExtension;
};

class FakePlatform : public platform::Platform {
public:
    // programDirectory: GBK path of an existing folder standing for the program's folder.
    explicit FakePlatform(std::string programDirectory);
    ~FakePlatform() override;
    // It owns its state and hands out references to itself (the event sink, scheduled
    // actions): neither copied nor moved.
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;
    FakePlatform(FakePlatform&&) = delete;
    FakePlatform& operator=(FakePlatform&&) = delete;

    // ---- platform::Platform ----
    void SetEventSink(EventSink sink) override;
    platform::PropertyValue GetControlProperty(ControlId control, platform::Property property) override;
    void SetControlProperty(ControlId control, platform::Property property,
                            const platform::PropertyValue& value) override;
    int ShowMessageBox(const std::string& text, platform::MessageButtons buttons, const std::string& caption) override;
    int ShowFileDialog(ControlId dialog) override;
    void AddComboItem(ControlId combo, const std::string& text) override;
    void ClearComboItems(ControlId combo) override;
    void AppendEditText(ControlId edit, const std::string& text) override;
    void SetStatusPartText(ControlId statusBar, int part, const std::string& text) override;
    void SetVisualStyle(int scheme) override;
    bool WaitWithMessages(int ms) override;
    bool OpenSerialPort(ControlId port) override;
    void CloseSerialPort(ControlId port) override;
    bool SendSerialBytes(ControlId port, std::string_view bytes) override;
    std::string GetProgramDirectory() override;

    // ---- driving it ----
    // Raises MainWindow.Created (once).
    void Start();
    // The main loop for `ms` virtual milliseconds: everything scheduled up to then runs.
    void RunFor(long long ms);
    long long Now() const;

    // User actions, delivered now (from the main loop) or at a virtual time (they then
    // run inside whatever pause is going on). A click reaches its handler only while the
    // window lives, the control is enabled and no message box is open, like a real click.
    // Clicking a check box toggles it first.
    void Click(ControlId control);
    void ClickAt(long long timeMs, ControlId control);
    void CloseList(ControlId combo);  // ComboBox.ListClosed (the user opened and closed the list)
    void CloseListAt(long long timeMs, ControlId combo);
    // Raises MainWindow.Destroying while the controls still exist; afterwards the window is
    // gone: nothing is delivered any more and WaitWithMessages answers false. The port
    // stays as the shut-down left it.
    void CloseWindow();
    void CloseWindowAt(long long timeMs);
    void ScheduleAt(long long timeMs, std::function<void()> action);
    // Bytes arriving from the module: one SerialPort.ByteReceived per byte, in order, only
    // while the port is open. Opening or closing the port discards the bytes that were
    // due and not yet handed over; bytes due later still arrive if it is open by then.
    void Receive(const std::string& bytes);
    void ReceiveAt(long long timeMs, const std::string& bytes);
    // The device goes away while the port is open: the port closes (undelivered bytes are
    // dropped) and SerialPort.Lost is raised, as the real port does on a hang-up. Nothing
    // happens while the port is closed.
    void LosePort();
    void LosePortAt(long long timeMs);

    // Editing without events, as a user would: Type sets an edit box's text (a box that
    // upper-cases typed letters does so); Choose selects an item of a choice list.
    void Type(ControlId edit, const std::string& text);
    void Choose(ControlId combo, int index);

    // ---- scripted answers ----
    // Message boxes: when `onMessageBox` is set it answers (it may look at controls: it
    // runs while the box is open); otherwise the next of `messageBoxAnswers`; when that is
    // empty, OK.
    std::function<int(const MessageBoxCall&)> onMessageBox;
    std::deque<int> messageBoxAnswers;
    // File dialogs: the next answer, a name as the user typed it (the dialog adds the
    // default extension to a name without one) or nullopt for Cancel; empty: Cancel.
    std::deque<std::optional<std::string>> fileDialogAnswers;
    // Serial port: the next results of OpenSerialPort attempts; when empty, `portAvailable`.
    // As on the real port, a baud rate of 0 never opens (it still takes its scripted result).
    std::deque<bool> openResults;
    bool portAvailable = true;
    bool writesFail = false;  // an open port whose writes fail (device gone)

    // ---- what happened ----
    std::vector<MessageBoxCall> messageBoxes;
    std::vector<FileDialogCall> fileDialogs;
    std::vector<SentWrite> writes;                // successful writes only
    std::string SentBytes() const;                // all successful writes joined
    std::vector<std::string> WrittenHex() const;  // each write as hex text
    std::vector<long long> WriteTimes() const;    // the time of each write
    int openAttempts = 0;
    std::vector<OpenAttempt> openHistory;                    // every OpenSerialPort, in order
    std::vector<std::pair<long long, int>> progressHistory;  // every ProcessBar.Position set: (time, value)

    // ---- state of the controls ----
    bool WindowAlive() const;
    bool PortOpen() const;
    std::string Text(ControlId control);  // EditText / caption / title, as GetText would give
    int Selection(ControlId combo);
    std::vector<std::string> Items(ControlId combo);
    bool Disabled(ControlId control);
    std::string StatusText() const;
    int VisualStyle() const;
    int TimerInterval(ControlId timer);
    bool Checked(ControlId checkBox);
    int TabPage(ControlId tab);
    int Progress(ControlId bar);
    bool Topmost() const;

    // Every operation on a control, the port or a box after the window was destroyed.
    // The logic must never do that; the Harness fails the test when it did. A test that
    // provokes it on purpose resets it.
    int touchesAfterClose = 0;

private:
    struct Impl;
    Impl* impl_;
};

// A fresh program folder with the window started and the application's wiring as the
// event sink. Each run has a wiring, and so a session, of its own. The folder is removed
// at the end.
class Harness {
public:
    Harness();
    // Lets the test put files into the program folder before the window is created.
    explicit Harness(const std::function<void(const std::string& dir)>& prepareFolder);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    FakePlatform& p() { return *platform_; }
    // This run's wiring and the session it owns.
    app::Wiring& wiring() { return *wiring_; }
    session::Session& session() { return wiring_->session(); }
    const std::string& dir() const { return dir_; }  // GBK == native here: ASCII temp path
    // Ends this run (closing the window if it is still open) and starts a new one on the
    // same folder, as a second start of the program would.
    void Restart();

private:
    void StartRun();
    void EndRun();

    std::string dir_;
    std::unique_ptr<FakePlatform> platform_;
    std::unique_ptr<app::Wiring> wiring_;  // on platform_, and gone with it
};

// A started window with the port open (a baud rate typed, the port button clicked), so
// the device buttons are enabled; the commands' tests start from there.
class PortOpenBench {
public:
    PortOpenBench();

    FakePlatform& p() { return h_.p(); }
    session::Session& session() { return h_.session(); }
    const std::string& dir() const { return h_.dir(); }

    // Clicks with the message boxes it brings up answered in turn; answers the time of the click.
    long long Click(ControlId button, std::deque<int> answers = {platform::kAnswerOk});
    std::vector<std::string> Frames() { return p().WrittenHex(); }
    std::vector<long long> Times() { return p().WriteTimes(); }
    std::string Log();  // the receive log's text

private:
    Harness h_;
};

// Bytes as upper-case hex text, two digits a byte, as frames are written.
std::string ToHex(std::string_view bytes);

}  // namespace fake
