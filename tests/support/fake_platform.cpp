#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "text/gbk.h"
#include "ui/definition.h"
#include "tests/support/temp_folder.h"

namespace fake {

using platform::AsInt;
using platform::AsText;
using platform::EventKind;
using platform::Property;
using platform::PropertyValue;

namespace {

struct Control {
    const ui::ControlDef* def = nullptr;
    std::string text;
    int selection = -1;
    std::vector<std::string> items;
    bool disabled = false;
    bool checked = false;
    int interval = 0;
    unsigned timerGeneration = 0;  // bumped whenever the timer stops or restarts
    int page = 0;
    int progress = 0;
    int dialogKind = 0;
    std::string dialogFileName;
    std::string dialogDefaultExtension;
    int portNumber = 1, baudRate = 9600, dataBits = 8, stopBits = 1, parity = 0;
};

// The receive log as the real one keeps it: every line break CR LF, cut by the shared rule.
std::string LogFit(std::size_t currentBytes, std::string_view text, std::size_t maxBytes) {
    return std::string(platform::rules::FitAppend(currentBytes, platform::rules::CanonicalBreaks(text), maxBytes));
}

std::string SelectedItem(const Control& c) {
    if (c.selection < 0 || c.selection >= static_cast<int>(c.items.size())) return {};
    return c.items[static_cast<std::size_t>(c.selection)];
}

}  // namespace

struct FakePlatform::Impl {
    FakePlatform& self;
    std::string dir;
    EventSink sink;
    std::vector<Control> controls;

    bool started = false;
    bool alive = true;
    bool closing = false;
    int modalDepth = 0;  // message boxes open: the window takes no input meanwhile

    ControlId statusBar = -1;
    int visualStyle = 0;
    bool topmost = false;

    bool portOpen = false;
    unsigned portEpoch = 0;  // bumped on every open and close
    ControlId port = -1;

    struct Item {
        std::function<void()> run;
        bool receivedByte = false;
    };
    long long now = 0;
    unsigned long long sequence = 0;
    std::map<std::pair<long long, unsigned long long>, Item> queue;

    Impl(FakePlatform& s, std::string d) : self(s), dir(std::move(d)) {
        const ui::Definition& def = ui::MainWindow();
        controls.resize(def.controls.size());
        for (std::size_t i = 0; i < def.controls.size(); ++i) {
            const ui::ControlDef& cd = def.controls[i];
            Control& c = controls[i];
            c.def = &cd;
            c.text = cd.text;
            if (cd.itemList >= 0 && cd.itemList < static_cast<int>(def.itemLists.size()))
                c.items = def.itemLists[static_cast<std::size_t>(cd.itemList)];
            c.selection = platform::rules::ClampSelection(cd.selection, static_cast<int>(c.items.size()));
            c.portNumber = cd.portNumber;
            c.baudRate = cd.baudRate;
            c.dataBits = cd.dataBits;
            c.stopBits = cd.stopBits;
            c.parity = cd.parity;
            if (cd.type == ui::ControlType::StatusBar && statusBar < 0) statusBar = static_cast<ControlId>(i);
            if (cd.type == ui::ControlType::SerialPort && port < 0) port = static_cast<ControlId>(i);
        }
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i].def->type == ui::ControlType::Timer && controls[i].def->interval > 0)
                SetTimer(static_cast<ControlId>(i), controls[i].def->interval);
    }

    Control& At(ControlId id) {
        if (id < 0 || id >= static_cast<ControlId>(controls.size()))
            throw std::out_of_range("fake platform: no control " + std::to_string(id));
        return controls[static_cast<std::size_t>(id)];
    }

    // Counts an operation the logic makes on the window's things; answers whether they
    // still exist.
    bool Touch() {
        if (alive) return true;
        ++self.touchesAfterClose;
        return false;
    }

    void Deliver(const platform::Event& e) {
        if (!started || !alive || !sink) return;
        sink(e);
    }

    void Push(long long at, std::function<void()> run, bool receivedByte = false) {
        queue.emplace(std::make_pair(std::max(at, now), sequence++), Item{std::move(run), receivedByte});
    }

    // Runs everything due up to `end`, moving the clock to each item's time. Re-entrant: an
    // item may pause, which runs later items from inside this loop.
    // A pause (untilClosed) ends when the window goes, as the real one does; the main
    // loop between user actions runs on.
    void RunUntil(long long end, bool untilClosed = false) {
        while (!queue.empty() && !(untilClosed && !alive)) {
            auto it = queue.begin();
            if (it->first.first > end) break;
            long long at = it->first.first;
            Item item = std::move(it->second);
            queue.erase(it);
            if (at > now) now = at;
            item.run();
        }
        if (untilClosed && !alive) return;
        if (end > now) now = end;
    }

    // Received bytes that were due but not yet handed over belong to the port's previous
    // session; the real port discards them when it is closed or reopened.
    void DropDueBytes() {
        for (auto it = queue.begin(); it != queue.end() && it->first.first <= now;) {
            if (it->second.receivedByte)
                it = queue.erase(it);
            else
                ++it;
        }
    }

    void ClosePort() {
        portOpen = false;
        ++portEpoch;
        DropDueBytes();
    }

    void SetTimer(ControlId id, int ms) {
        Control& t = At(id);
        if (ms <= 0) {
            t.interval = 0;
            ++t.timerGeneration;
            return;
        }
        if (ms == t.interval) return;  // same period: keeps counting as it was
        t.interval = ms;
        ++t.timerGeneration;
        ScheduleTick(id, now + ms);
    }

    void ScheduleTick(ControlId id, long long at) {
        unsigned generation = At(id).timerGeneration;
        Push(at, [this, id, at, generation] {
            Control& t = At(id);
            if (t.timerGeneration != generation || !alive) return;
            // The next tick is due whatever the handler does; stopping or restarting the
            // timer from the handler invalidates it.
            ScheduleTick(id, at + t.interval);
            Deliver({EventKind::TimerTick, id, 0});
        });
    }

    void ClickNow(ControlId id) {
        Control& c = At(id);
        if (!started || !alive || modalDepth > 0 || c.disabled) return;
        if (c.def->type == ui::ControlType::CheckBox) {
            c.checked = !c.checked;
            Deliver({EventKind::CheckBoxClicked, id, 0});
        } else {
            Deliver({EventKind::ButtonClicked, id, 0});
        }
    }

    void CloseListNow(ControlId id) {
        Control& c = At(id);
        if (!started || !alive || modalDepth > 0 || c.disabled) return;
        Deliver({EventKind::ComboListClosed, id, 0});
    }

    void CloseWindowNow() {
        if (!alive || closing) return;
        closing = true;
        Deliver({EventKind::WindowDestroying, ui::MainWindowId(), 0});
        closing = false;
        alive = false;
        // The port is left as the shut-down left it, so a test can see that it closed it.
        for (Control& c : controls) ++c.timerGeneration;
    }
};

FakePlatform::FakePlatform(std::string programDirectory) : impl_(new Impl(*this, std::move(programDirectory))) {}

FakePlatform::~FakePlatform() { delete impl_; }

void FakePlatform::SetEventSink(EventSink sink) { impl_->sink = std::move(sink); }

platform::PropertyValue FakePlatform::GetControlProperty(ControlId control, Property property) {
    Control& c = impl_->At(control);
    impl_->Touch();
    switch (property) {
        case Property::WindowTitle:
        case Property::EditText:
        case Property::ButtonCaption:
            return c.text;
        case Property::WindowTopmost:
            return impl_->topmost ? 1 : 0;
        case Property::Disabled:
            return c.disabled ? 1 : 0;
        case Property::CheckBoxChecked:
            return c.checked ? 1 : 0;
        case Property::ComboSelection:
            return c.selection;
        case Property::ComboText:
            return SelectedItem(c);
        case Property::TimerInterval:
            return c.interval;
        case Property::TabCurrentPage:
            return c.page;
        case Property::ProgressPosition:
            return c.progress;
        case Property::DialogKind:
            return c.dialogKind;
        case Property::DialogFileName:
            return c.dialogFileName;
        case Property::DialogDefaultExtension:
            return c.dialogDefaultExtension;
        case Property::PortNumber:
            return c.portNumber;
        case Property::PortBaudRate:
            return c.baudRate;
        case Property::PortDataBits:
            return c.dataBits;
        case Property::PortStopBits:
            return c.stopBits;
        case Property::PortParityCheck:
            return c.parity;
    }
    return 0;
}

void FakePlatform::SetControlProperty(ControlId control, Property property, const platform::PropertyValue& value) {
    Control& c = impl_->At(control);
    if (!impl_->Touch()) return;
    switch (property) {
        case Property::WindowTitle:
        case Property::ButtonCaption:
            c.text = AsText(value);
            break;
        case Property::EditText:
            c.text = c.def->multiLine ? LogFit(0, AsText(value), c.def->maxBytes)
                                      : std::string(platform::rules::FitAppend(0, AsText(value), c.def->maxBytes));
            break;
        case Property::WindowTopmost:
            impl_->topmost = AsInt(value) != 0;
            break;
        case Property::Disabled:
            c.disabled = AsInt(value) != 0;
            break;
        case Property::CheckBoxChecked:
            c.checked = AsInt(value) != 0;
            break;
        case Property::ComboSelection:
            c.selection = platform::rules::ClampSelection(AsInt(value), static_cast<int>(c.items.size()));
            break;
        case Property::ComboText:
            break;  // read only
        case Property::TimerInterval:
            impl_->SetTimer(control, AsInt(value));
            break;
        case Property::TabCurrentPage: {
            // Like a tab control, an index without a page is ignored.
            int page = AsInt(value);
            if (page >= 0 && page < static_cast<int>(ui::MainWindow().pageCaptions.size())) c.page = page;
            break;
        }
        case Property::ProgressPosition: {
            int v = AsInt(value);
            progressHistory.emplace_back(impl_->now, v);
            c.progress = std::clamp(v, 0, 100);
            break;
        }
        case Property::DialogKind:
            c.dialogKind = AsInt(value);
            break;
        case Property::DialogFileName:
            c.dialogFileName = AsText(value);
            break;
        case Property::DialogDefaultExtension:
            c.dialogDefaultExtension = AsText(value);
            break;
        case Property::PortNumber:
            c.portNumber = platform::rules::ClampPortNumber(AsInt(value));
            break;
        case Property::PortBaudRate:
            c.baudRate = platform::rules::ClampBaudRate(AsInt(value));
            break;
        case Property::PortDataBits:
        case Property::PortStopBits:
        case Property::PortParityCheck:
            break;  // fixed by the port, as on the real one
    }
}

int FakePlatform::ShowMessageBox(const std::string& text, platform::MessageButtons buttons,
                                 const std::string& caption) {
    MessageBoxCall call{impl_->now, text, buttons, caption};
    messageBoxes.push_back(call);
    if (!impl_->Touch()) return platform::kAnswerCancel;
    ++impl_->modalDepth;
    int answer = platform::kAnswerOk;
    try {
        if (onMessageBox) {
            answer = onMessageBox(call);
        } else if (!messageBoxAnswers.empty()) {
            answer = messageBoxAnswers.front();
            messageBoxAnswers.pop_front();
        }
    } catch (...) {
        --impl_->modalDepth;
        throw;
    }
    --impl_->modalDepth;
    if (!impl_->alive) return platform::kAnswerCancel;
    return answer;
}

int FakePlatform::ShowFileDialog(ControlId dialog) {
    Control& c = impl_->At(dialog);
    fileDialogs.push_back({impl_->now, c.dialogKind, c.dialogFileName, c.dialogDefaultExtension});
    if (!impl_->Touch()) return 0;
    if (fileDialogAnswers.empty()) return 0;
    std::optional<std::string> answer = std::move(fileDialogAnswers.front());
    fileDialogAnswers.pop_front();
    if (!answer || answer->empty()) return 0;
    std::string name = *answer;
    std::size_t slash = name.rfind('/');
    std::string_view last = std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string& ext = c.dialogDefaultExtension;
    if (!ext.empty() && last.find('.') == std::string_view::npos) name += (ext[0] == '.' ? ext : "." + ext);
    c.dialogFileName = name;
    return 1;
}

void FakePlatform::AddComboItem(ControlId combo, const std::string& text) {
    Control& c = impl_->At(combo);
    if (!impl_->Touch()) return;
    c.items.push_back(text);
}

void FakePlatform::ClearComboItems(ControlId combo) {
    Control& c = impl_->At(combo);
    if (!impl_->Touch()) return;
    c.items.clear();
    c.selection = -1;
}

void FakePlatform::AppendEditText(ControlId edit, const std::string& text) {
    Control& c = impl_->At(edit);
    if (!impl_->Touch()) return;
    if (c.def->multiLine)
        c.text += LogFit(c.text.size(), text, c.def->maxBytes);
    else
        c.text.append(platform::rules::FitAppend(c.text.size(), text, c.def->maxBytes));
}

void FakePlatform::SetStatusPartText(ControlId statusBar, int part, const std::string& text) {
    Control& c = impl_->At(statusBar);
    if (!impl_->Touch()) return;
    if (part == 0) c.text = text;
}

void FakePlatform::SetVisualStyle(int scheme) { impl_->visualStyle = scheme; }

bool FakePlatform::WaitWithMessages(int ms) {
    if (!impl_->alive) return false;
    if (ms > 0) impl_->RunUntil(impl_->now + ms, true);
    return impl_->alive;
}

bool FakePlatform::OpenSerialPort(ControlId port) {
    Control& c = impl_->At(port);
    if (!impl_->Touch()) return false;
    impl_->ClosePort();
    ++openAttempts;
    bool ok = portAvailable;
    if (!openResults.empty()) {
        ok = openResults.front();
        openResults.pop_front();
    }
    // No line runs at 0 baud; the real port refuses it before it asks the device.
    if (c.baudRate <= 0) ok = false;
    openHistory.push_back({impl_->now, c.portNumber, c.baudRate, ok});
    impl_->portOpen = ok;
    return ok;
}

void FakePlatform::CloseSerialPort(ControlId port) {
    impl_->At(port);
    if (!impl_->Touch()) return;
    impl_->ClosePort();
}

bool FakePlatform::SendSerialBytes(ControlId port, std::string_view bytes) {
    impl_->At(port);
    if (!impl_->Touch()) return false;
    if (!impl_->portOpen || writesFail) return false;
    if (!bytes.empty()) writes.push_back({impl_->now, std::string(bytes)});
    return true;
}

std::string FakePlatform::GetProgramDirectory() { return impl_->dir; }

void FakePlatform::Start() {
    if (impl_->started || !impl_->alive) return;
    impl_->started = true;
    impl_->Deliver({EventKind::WindowCreated, ui::MainWindowId(), 0});
}

void FakePlatform::RunFor(long long ms) { impl_->RunUntil(impl_->now + std::max(0LL, ms)); }

long long FakePlatform::Now() const { return impl_->now; }

void FakePlatform::Click(ControlId control) { impl_->ClickNow(control); }

void FakePlatform::ClickAt(long long timeMs, ControlId control) {
    impl_->At(control);
    impl_->Push(timeMs, [this, control] { impl_->ClickNow(control); });
}

void FakePlatform::CloseList(ControlId combo) { impl_->CloseListNow(combo); }

void FakePlatform::CloseListAt(long long timeMs, ControlId combo) {
    impl_->At(combo);
    impl_->Push(timeMs, [this, combo] { impl_->CloseListNow(combo); });
}

void FakePlatform::CloseWindow() { impl_->CloseWindowNow(); }

void FakePlatform::CloseWindowAt(long long timeMs) {
    impl_->Push(timeMs, [this] { impl_->CloseWindowNow(); });
}

void FakePlatform::ScheduleAt(long long timeMs, std::function<void()> action) {
    impl_->Push(timeMs, std::move(action));
}

void FakePlatform::Receive(const std::string& bytes) {
    const unsigned epoch = impl_->portEpoch;
    for (unsigned char b : bytes) {
        // Reopening or closing the port from a handler discards the rest of the burst.
        if (!impl_->portOpen || impl_->portEpoch != epoch || !impl_->alive) break;
        impl_->Deliver({EventKind::ByteReceived, impl_->port, b});
    }
}

void FakePlatform::ReceiveAt(long long timeMs, const std::string& bytes) {
    for (unsigned char b : bytes) {
        impl_->Push(
            timeMs,
            [this, b] {
                if (impl_->portOpen) impl_->Deliver({EventKind::ByteReceived, impl_->port, b});
            },
            true);
    }
}

void FakePlatform::LosePort() {
    if (!impl_->alive || !impl_->portOpen) return;
    impl_->ClosePort();
    impl_->Deliver({EventKind::PortLost, impl_->port, 0});
}

void FakePlatform::LosePortAt(long long timeMs) {
    impl_->Push(timeMs, [this] { LosePort(); });
}

void FakePlatform::Type(ControlId edit, const std::string& text) {
    Control& c = impl_->At(edit);
    if (!impl_->alive || c.disabled) return;
    std::string typed = text;
    if (c.def->upperCase) {
        for (std::size_t pos = 0; pos < typed.size();) {
            std::size_t len = gbk::CharLength(typed, pos);
            if (len == 1 && typed[pos] >= 'a' && typed[pos] <= 'z')
                typed[pos] = static_cast<char>(typed[pos] - 'a' + 'A');
            pos += len;
        }
    }
    c.text = std::string(platform::rules::FitAppend(0, typed, c.def->maxBytes));
}

void FakePlatform::Choose(ControlId combo, int index) {
    Control& c = impl_->At(combo);
    if (!impl_->alive || c.disabled) return;
    c.selection = platform::rules::ClampSelection(index, static_cast<int>(c.items.size()));
}

std::vector<std::string> FakePlatform::WrittenHex() const {
    std::vector<std::string> out;
    for (const SentWrite& w : writes) out.push_back(ToHex(w.bytes));
    return out;
}

std::vector<long long> FakePlatform::WriteTimes() const {
    std::vector<long long> out;
    for (const SentWrite& w : writes) out.push_back(w.timeMs);
    return out;
}

std::string FakePlatform::SentBytes() const {
    std::string all;
    for (const SentWrite& w : writes) all += w.bytes;
    return all;
}

bool FakePlatform::WindowAlive() const { return impl_->alive; }
bool FakePlatform::PortOpen() const { return impl_->portOpen; }

std::string FakePlatform::Text(ControlId control) {
    Control& c = impl_->At(control);
    if (c.def->type == ui::ControlType::ComboBox) return SelectedItem(c);
    return c.text;
}

int FakePlatform::Selection(ControlId combo) { return impl_->At(combo).selection; }
std::vector<std::string> FakePlatform::Items(ControlId combo) { return impl_->At(combo).items; }
bool FakePlatform::Disabled(ControlId control) { return impl_->At(control).disabled; }
std::string FakePlatform::StatusText() const {
    return impl_->statusBar < 0 ? std::string() : impl_->controls[static_cast<std::size_t>(impl_->statusBar)].text;
}
int FakePlatform::VisualStyle() const { return impl_->visualStyle; }
int FakePlatform::TimerInterval(ControlId timer) { return impl_->At(timer).interval; }
bool FakePlatform::Checked(ControlId checkBox) { return impl_->At(checkBox).checked; }
int FakePlatform::TabPage(ControlId tab) { return impl_->At(tab).page; }
int FakePlatform::Progress(ControlId bar) { return impl_->At(bar).progress; }
bool FakePlatform::Topmost() const { return impl_->topmost; }

// ---- Harness ----

namespace {

void CheckNoTouchAfterClose(const FakePlatform& p) {
    if (p.touchesAfterClose != 0)
        ADD_FAILURE() << "the logic used the window's controls or the port " << p.touchesAfterClose
                      << " time(s) after the window was destroyed";
}

}  // namespace

Harness::Harness() : Harness(nullptr) {}

Harness::Harness(const std::function<void(const std::string& dir)>& prepareFolder) {
    dir_ = testfs::MakeTempFolder("qlb-test");
    if (dir_.empty()) throw std::runtime_error("mkdtemp failed");
    if (prepareFolder) prepareFolder(dir_);
    StartRun();
}

Harness::~Harness() {
    if (platform_) CheckNoTouchAfterClose(*platform_);
    EndRun();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void Harness::Restart() {
    if (platform_->WindowAlive()) platform_->CloseWindow();
    CheckNoTouchAfterClose(*platform_);
    EndRun();
    StartRun();
}

// A new process: a new window with a wiring, and so a session, of its own.
void Harness::StartRun() {
    platform_ = std::make_unique<FakePlatform>(dir_);
    wiring_ = std::make_unique<app::Wiring>(*platform_);
    platform_->SetEventSink([w = wiring_.get()](const platform::Event& e) { w->Dispatch(e); });
    platform_->Start();
}

// The platform first: the wiring serves it to its end.
void Harness::EndRun() {
    platform_.reset();
    wiring_.reset();
}

// ---- PortOpenBench ----

PortOpenBench::PortOpenBench() {
    p().Type(ui::BaudRateBox(), "9600");  // an empty box reads 0, at which no port opens
    p().Click(ui::PortButton());
    EXPECT_TRUE(p().PortOpen());
    EXPECT_FALSE(p().Disabled(ui::WriteButton(1)));
}

long long PortOpenBench::Click(ControlId button, std::deque<int> answers) {
    p().messageBoxAnswers = std::move(answers);
    const long long t0 = p().Now();
    p().Click(button);
    return t0;
}

std::string PortOpenBench::Log() { return p().Text(ui::ReceiveLog()); }

std::string ToHex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace fake
