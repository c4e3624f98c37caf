// Events and pauses: handing each event to the logic's sink, the pause that keeps
// dispatching (WaitWithMessages) and the closing of the window, which ends them all.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <thread>
#include <utility>

#include "diagnostics/diagnostics.h"
#include "qt/qt_controls.h"
#include "qt/qt_platform.h"

namespace platform::qt {

namespace {

class LoopQuitter {
public:
    LoopQuitter(std::vector<QEventLoop*>& loops, QEventLoop* loop) : loops_(loops), loop_(loop) {
        loops_.push_back(loop);
    }
    ~LoopQuitter() { loops_.erase(std::find(loops_.begin(), loops_.end(), loop_)); }

private:
    std::vector<QEventLoop*>& loops_;
    QEventLoop* loop_;
};

}  // namespace

void PlatformState::raise(EventKind kind, ControlId control, int byte) {
    if (gone || !sink) return;
    const Event e{kind, control, byte};
    // Nothing may unwind through Qt's event loop; a handler's failure ends that handler only.
    try {
        sink(e);
    } catch (const std::exception& ex) {
        diagnostics::Report(std::string("event handler failed: ") + ex.what());
    } catch (...) {
        diagnostics::Report("event handler failed");
    }
}

void PlatformState::onClose(QCloseEvent* event) {
    event->accept();
    if (gone || closing) return;
    closing = true;
    // The shut-down handler still finds every control.
    raise(EventKind::WindowDestroying, ui::MainWindowId());
    closing = false;
    gone = true;
    for (auto& k : controls)
        if (k) k->windowGone();
    // Pauses in progress end now and answer that the window is gone.
    for (QEventLoop* loop : waits) loop->quit();
    if (quitOnClose) QCoreApplication::quit();
}

void QtPlatform::SetEventSink(EventSink sink) { d_->sink = std::move(sink); }

// A pause is a minimum: it ends on a monotonic deadline, checked after each dispatch.
// Qt's timers count whole milliseconds and may wake a fraction of one late, so the loop
// sleeps on a timer only until the deadline is less than a millisecond away, and the
// thread sleeps out that last stretch itself: a pause neither runs over by a timer's
// rounding nor by a paint that lands at its end, and an event arriving in the stretch waits
// under a millisecond.
bool QtPlatform::WaitWithMessages(int ms) {
    using Clock = std::chrono::steady_clock;
    if (d_->gone) return false;
    if (ms <= 0) return true;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    constexpr auto kLastStretch = std::chrono::milliseconds(1);
    QEventLoop loop;
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake, &QTimer::timeout, &loop, &QEventLoop::quit);
    LoopQuitter registered(d_->waits, &loop);
    for (;;) {
        const auto left = deadline - Clock::now();
        if (d_->gone || left <= Clock::duration::zero()) break;
        if (left <= kLastStretch) {
            std::this_thread::sleep_for(left);
            continue;
        }
        const auto untilStretch = std::chrono::duration_cast<std::chrono::milliseconds>(left - kLastStretch);
        wake.start(std::max(1, static_cast<int>(untilStretch.count())));
        loop.exec();
    }
    return !d_->gone;
}

}  // namespace platform::qt
