// An area write on the real window, its page and progress bar shown, into a module
// simulator on a pseudo-terminal: the time from the first entry frame to the end frame
// against the sum of the pauses the sender and the command prescribe, and each gap's
// overshoot. Then the same write with only entries 1 and 41 in use: the 39 rows passed
// over must cost nothing. As the anchor measured in the same run, the same frames and
// pauses sent straight through the serial port, without the window.
//
// Targets: total <= 1.01 x the prescribed sum; worst gap overshoot <= 2 ms; the gap from
// entry 1 to entry 41 no longer than an ordinary gap. Prints figures, never fails.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "qt/qt_platform.h"
#include "qt/qt_serial.h"
#include "tests/support/pty_module.h"
#include "ui/definition.h"

using platform::qt::QtPlatform;
using platform::qt::QtSerialPort;

namespace {

using platform::Property;

const std::string kCode = "0102030405";  // five bytes: entry frames of 20 hex digits

struct Frame {
    std::size_t bytes;
    int gapAfterMs;  // the sender's 1 ms per hex digit and the command's own pause
};

// The frames of an area write from the first entry frame on, with their prescribed gaps.
std::vector<Frame> Prescribed(const std::vector<int>& entries) {
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The last entry is followed by the command's 100 ms before the area-end frame.
        const int after = 100 + (i + 1 == entries.size() ? 100 : 0);
        frames.push_back({5 + kCode.size() / 2, static_cast<int>(10 + kCode.size()) + after});
    }
    frames.push_back({9, 18 + 200});  // area end, then the end frame
    frames.push_back({9, 0});         // end
    return frames;
}

struct Timing {
    double totalMs = 0, prescribedMs = 0, worstOverMs = 0, meanOverMs = 0;
    std::vector<double> gaps;
};

// First byte times of the frames, taken from what the simulator read.
Timing Measure(const std::vector<sim::ReceivedByte>& got, std::size_t skip, const std::vector<Frame>& frames) {
    Timing t;
    std::vector<sim::Clock::time_point> starts;
    std::size_t at = skip;
    for (const Frame& f : frames) {
        if (at >= got.size()) break;
        starts.push_back(got[at].time);
        at += f.bytes;
    }
    if (starts.size() != frames.size()) return t;
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        const double gap = std::chrono::duration<double, std::milli>(starts[i + 1] - starts[i]).count();
        t.gaps.push_back(gap);
        t.totalMs += gap;
        t.prescribedMs += frames[i].gapAfterMs;
        t.worstOverMs = std::max(t.worstOverMs, gap - frames[i].gapAfterMs);
        t.meanOverMs += (gap - frames[i].gapAfterMs) / double(frames.size() - 1);
    }
    return t;
}

// Answers the confirmation with OK as soon as it shows.
void ConfirmWhenAsked() {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::AcceptRole) {
                    poll->deleteLater();
                    b->click();
                    return;
                }
        }
    });
    poll->start(5);
}

void Print(const char* name, const Timing& t) {
    std::printf(
        "%-36s %8.1f ms of %8.1f prescribed = %.4f x (target <= 1.01)%s; gap overshoot mean %.2f, worst %.2f ms%s\n",
        name, t.totalMs, t.prescribedMs, t.totalMs / t.prescribedMs,
        t.totalMs / t.prescribedMs > 1.01 ? " [above]" : "", t.meanOverMs, t.worstOverMs,
        t.worstOverMs > 2 ? " [above the 2 ms target]" : "");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    sim::PtyModule module;
    QTemporaryDir folder;
    const std::string devDir = folder.path().toStdString() + "/dev";
    ::mkdir(devDir.c_str(), 0755);
    ::symlink(module.slavePath().c_str(), (devDir + "/ttyUSB0").c_str());

    QtPlatform p(folder.path().toStdString(), platform::SerialDeviceDirs{devDir, devDir + "/nosys"});
    p.setQuitOnClose(false);
    app::Wiring wiring(p);
    p.SetEventSink([&wiring](const platform::Event& e) { wiring.Dispatch(e); });
    p.Start();
    platform::SetText(p, ui::PortNumberBox(), Property::EditText, "1");
    platform::SetText(p, ui::BaudRateBox(), Property::EditText, "115200");
    wiring.Dispatch(platform::Event{platform::EventKind::ButtonClicked, ui::PortButton(), 0});
    if (!p.serialPort(ui::SerialPort())->isOpen()) {
        std::printf("port did not open\n");
        return 1;
    }
    platform::SetInt(p, ui::Tabs(), Property::TabCurrentPage, 0);
    p.WaitWithMessages(200);  // the page shown and painted, as before a user's click

    auto write = [&](const std::vector<int>& used) {
        for (int entry = 1; entry <= ui::kEntriesPerArea; ++entry) {
            const int row = ui::RowOf(1, entry);
            const bool on = std::find(used.begin(), used.end(), entry) != used.end();
            platform::SetText(p, ui::CodeBox(row), Property::EditText, on ? kCode : "");
            platform::SetInt(p, ui::CircuitChoice(row), Property::ComboSelection, on ? 1 : 0);
        }
        p.WaitWithMessages(100);
        module.clearReceived();
        ConfirmWhenAsked();
        wiring.Dispatch(platform::Event{platform::EventKind::ButtonClicked, ui::WriteButton(1), 0});
        p.WaitWithMessages(100);
        // The begin and area-begin frames come before the confirmation; timing starts after.
        return Measure(module.received(), 18, Prescribed(used));
    };

    std::vector<int> all;
    for (int entry = 1; entry <= ui::kEntriesPerArea; ++entry) all.push_back(entry);
    const Timing full = write(all);
    const Timing sparse = write({1, 41});

    // Anchor: the same frames and pauses through the port alone.
    Timing anchor;
    {
        module.clearReceived();
        QtSerialPort* port = p.serialPort(ui::SerialPort());
        const std::vector<Frame> frames = Prescribed(all);
        for (const Frame& f : frames) {
            port->send(std::string(f.bytes, '\x55'));
            p.WaitWithMessages(f.gapAfterMs);
        }
        p.WaitWithMessages(100);
        anchor = Measure(module.received(), 0, frames);
    }
    if (full.gaps.empty() || sparse.gaps.empty() || anchor.gaps.empty()) {
        std::printf("frames missing: %zu %zu %zu gaps\n", full.gaps.size(), sparse.gaps.size(), anchor.gaps.size());
        return 1;
    }

    Print("anchor: frames and pauses, no window", anchor);
    Print("write of 41 entries, window shown", full);
    Print("write of entries 1 and 41", sparse);
    std::printf("ratio of the 41-entry write to the anchor: %.4f\n", full.totalMs / anchor.totalMs);
    const double ordinary = full.meanOverMs;
    const double skipped = sparse.gaps.front() - 120;
    std::printf(
        "entry 1 -> entry 41 (39 rows passed over): %.1f ms for 120 prescribed, overshoot %.2f ms against %.2f ms "
        "for an ordinary gap: the skipped rows cost %.2f ms\n",
        sparse.gaps.front(), skipped, ordinary, skipped - ordinary);
    p.window()->close();
    return 0;
}
