// The Qt integration tests' rig: a fresh program folder, the real window started on it
// with the application's wiring as its sink, and helpers to answer modal dialogs.
//
// The tests are plain UTF-8 Qt code: GBK texts are made from UTF-16 with Gbk().
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "platform/platform.h"
#include "qt/qt_platform.h"
#include "session/session.h"

namespace qttest {

std::string Gbk(const QString& text);
QString FromGbk(const std::string& gbk);

class QtRun {
public:
    // dirs: where the serial ports are looked up (a pseudo-terminal's device folder).
    explicit QtRun(platform::SerialDeviceDirs dirs = {});
    ~QtRun();
    QtRun(const QtRun&) = delete;
    QtRun& operator=(const QtRun&) = delete;

    platform::qt::QtPlatform& p() { return *platform_; }
    // This run's wiring and the session it owns: each run has its own.
    app::Wiring& wiring() { return *wiring_; }
    session::Session& session() { return wiring_->session(); }
    // The program folder (ASCII, so its GBK and native forms are the same).
    const std::string& dir() const { return dir_; }
    QString path(const QString& name) const;

    // Every event that reached the sink, in order (it is then passed on to the wiring).
    std::vector<platform::Event> events;
    int count(platform::EventKind kind, platform::ControlId control) const;
    // When the port began to write each byte of this run, taken right before the write: the
    // one clock a pause after a frame can be measured from that no late thread delays.
    std::vector<std::chrono::steady_clock::time_point> writesBegan;

    // Closes the window (if it is still open) and starts a new run on the same folder.
    void restart();
    void close();

private:
    void startRun();
    void endRun();

    QTemporaryDir temp_;
    std::string dir_;
    platform::SerialDeviceDirs dirs_;
    std::unique_ptr<platform::qt::QtPlatform> platform_;
    std::unique_ptr<app::Wiring> wiring_;  // on platform_, and gone with it
};

// Runs `action` on the first shown modal widget that `accepts` (polled from the event
// loop, so it also fires inside a nested exec()). When none shows within timeoutMs a
// warning is logged and whatever modal widget is up is closed, so a test cannot hang.
void WhenModalWidget(const std::function<bool(QWidget*)>& accepts, const std::function<void(QWidget*)>& action,
                     int timeoutMs = 10000);

// The same for the first modal widget of type T.
template <typename T>
void WhenModal(const std::function<void(T*)>& action, int timeoutMs = 10000) {
    WhenModalWidget([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                    [action](QWidget* w) { action(qobject_cast<T*>(w)); }, timeoutMs);
}

// Bytes of a file ("" when it cannot be read).
std::string FileBytes(const QString& path);

}  // namespace qttest
