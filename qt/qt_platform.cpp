// QtPlatform's life: building the window at start (the learning pages' rows deferred),
// tearing it down, and the accessors the tests look through. Each of its other jobs has a
// file of its own (see qt_controls.h).
#include "qt/qt_platform.h"

#include <QEventLoop>

#include <utility>

#include "qt/qt_controls.h"
#include "qt/qt_style.h"

namespace platform::qt {

QtPlatform::QtPlatform(std::string programDirectoryGbk, platform::SerialDeviceDirs dirs)
    : d_(std::make_unique<PlatformState>()) {
    while (programDirectoryGbk.size() > 1 && programDirectoryGbk.back() == '/') programDirectoryGbk.pop_back();
    if (programDirectoryGbk == "/") programDirectoryGbk.clear();
    d_->programDirectory = std::move(programDirectoryGbk);
    d_->dirs = std::move(dirs);
}

QtPlatform::~QtPlatform() {
    // Tearing the widgets down raises no events, and goes first: the widgets' handlers
    // refer to the rest of this object.
    d_->gone = true;
    for (QEventLoop* loop : d_->waits) loop->quit();
    d_->window.reset();
    d_->windowless.reset();
}

void PlatformState::start() {
    const ui::Definition& def = ui::MainWindow();
    PrepareStyle();
    windowless = std::make_unique<QObject>();
    buildMainWindow(def);
    controls.resize(def.controls.size());
    chooseDeferredRows();
    for (ControlId id = 0; id < static_cast<ControlId>(def.controls.size()); ++id)
        if (!deferRow(id, def.controls[static_cast<std::size_t>(id)])) build(id, def);
}

void QtPlatform::Start() {
    if (d_->started) return;
    d_->started = true;
    d_->start();
    // Nothing has been shown and no event loop has run yet: the start-up handler runs
    // before any input, byte or tick can be handled.
    d_->raise(EventKind::WindowCreated, ui::MainWindowId());
    if (d_->gone) return;
    d_->centreAndShow();
}

void QtPlatform::SetVisualStyle(int scheme) {
    if (d_->gone) return;
    ApplyVisualStyle(scheme);
}

std::string QtPlatform::GetProgramDirectory() { return d_->programDirectory; }

QWidget* QtPlatform::widget(ControlId control) const {
    ControlAdapter* k = d_->find(control);
    if (k && !d_->gone) d_->materialize(control);
    return k ? k->widget() : nullptr;
}

QWidget* QtPlatform::window() const { return d_->window.get(); }

bool QtPlatform::windowAlive() const { return d_->started && d_->window && !d_->gone; }

QTimer* QtPlatform::timer(ControlId control) const {
    auto* k = d_->as<TimerAdapter>(control);
    return k ? k->timer() : nullptr;
}

QtSerialPort* QtPlatform::serialPort(ControlId control) const {
    auto* k = d_->as<PortAdapter>(control);
    return k ? k->port() : nullptr;
}

void QtPlatform::setQuitOnClose(bool quit) { d_->quitOnClose = quit; }

}  // namespace platform::qt
