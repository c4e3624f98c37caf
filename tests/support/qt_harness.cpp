/*
 * Implements the Qt test rig. QtRun makes a temporary program folder and builds a QtPlatform with
 * an app::Wiring on it. Every event the platform emits is recorded in order and then passed to the
 * wiring, and the moment each byte starts to be written to the serial port is stamped. startRun
 * and endRun are always paired, and restart reuses the folder and device directories.
 * WhenModalWidget polls for a dialog from the event loop with a timer that deletes itself, and
 * FileBytes reads a whole file.
 */
#include "tests/support/qt_harness.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "qt/qt_serial.h"
#include "qt/qt_text.h"
#include "ui/definition.h"

using platform::qt::QtPlatform;

namespace qttest {

std::string Gbk(const QString& text) { return platform::qt::FromQString(text); }
QString FromGbk(const std::string& gbk) { return platform::qt::ToQString(gbk); }

QtRun::QtRun(platform::SerialDeviceDirs dirs) : dirs_(std::move(dirs)) {
    // qFatal aborts the test process, since without the folder the platform has nowhere to run.
    if (!temp_.isValid()) qFatal("no temporary folder");
    dir_ = temp_.path().toStdString();
    startRun();
}

QtRun::~QtRun() {
    // The window is closed while the platform and wiring still exist, and only then are they
    // destroyed.
    close();
    endRun();
}

QString QtRun::path(const QString& name) const { return temp_.path() + u'/' + name; }

int QtRun::count(platform::EventKind kind, platform::ControlId control) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const platform::Event& e) {
        return e.kind == kind && e.control == control;
    }));
}

void QtRun::close() {
    // The window may already have been closed by the test, so closing is done only while it is
    // alive.
    if (platform_ && platform_->windowAlive()) platform_->window()->close();
}

void QtRun::restart() {
    close();
    endRun();
    startRun();
}

// A new process: a new window with a wiring, and so a session, of its own.
void QtRun::startRun() {
    // Each run starts with empty records, so count() and writesBegan never include a previous run.
    events.clear();
    writesBegan.clear();
    platform_ = std::make_unique<QtPlatform>(dir_, dirs_);
    // Tests run without QApplication::exec(); the one that checks quitting turns it back on.
    platform_->setQuitOnClose(false);
    wiring_ = std::make_unique<app::Wiring>(*platform_);
    // The event is appended before Dispatch, so events that a handler raises while handling it are
    // recorded after it.
    platform_->SetEventSink([this, w = wiring_.get()](const platform::Event& e) {
        events.push_back(e);
        w->Dispatch(e);
    });
    platform_->Start();
    // The port exists once the window is built.
    QObject::connect(platform_->serialPort(ui::SerialPort()), &platform::qt::QtSerialPort::sending, [this](qint64 n) {
        // Adds one equal time point per byte: sending(3) followed by sending(2) gives five
        // entries, so index i belongs to byte i of the run.
        writesBegan.insert(writesBegan.end(), static_cast<std::size_t>(n), std::chrono::steady_clock::now());
    });
}

// The platform first: the wiring serves it to its end.
void QtRun::endRun() {
    platform_.reset();
    wiring_.reset();
}

void WhenModalWidget(const std::function<bool(QWidget*)>& accepts, const std::function<void(QWidget*)>& action,
                     int timeoutMs) {
    // With qApp as its parent, the timer outlives this function; both outcomes stop it and release
    // it with deleteLater.
    auto* poll = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        *waited += 10;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && accepts(modal)) {
            poll->stop();
            poll->deleteLater();
            action(modal);
        } else if (*waited > timeoutMs) {
            poll->stop();
            poll->deleteLater();
            qWarning("no modal widget of the expected kind appeared");
            if (modal) modal->close();
        }
    });
    poll->start();
}

std::string FileBytes(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives the same empty result as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace qttest
