// The topmost box on a real X server (Xvfb) under a real window manager (openbox): the
// window is kept above the others by telling the window manager, on the same native
// window, rather than by re-creating it.
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/qt_harness.h"
#include "tests/support/temp_folder.h"
#include "ui/definition.h"

using platform::Property;
using platform::qt::QtPlatform;
using qttest::QtRun;

namespace {

// An X server and a window manager of our own, started before Qt and ended after it.
class XSession {
public:
    XSession() {
        const std::string xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb")).toStdString();
        const std::string wm = QStandardPaths::findExecutable(QStringLiteral("openbox")).toStdString();
        const std::string xprop = QStandardPaths::findExecutable(QStringLiteral("xprop")).toStdString();
        if (xvfb.empty() || wm.empty() || xprop.empty()) {
            missing_ = "Xvfb, openbox and xprop are needed (scripts/setup.sh installs them)";
            return;
        }
        int ready[2];
        if (::pipe(ready) != 0) return;
        server_ = ::fork();
        if (server_ == 0) {
            ::close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        // Xvfb writes its display number once it takes connections.
        std::string number;
        char c;
        while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ready[0]);
        if (server_ < 0 || number.empty()) return;
        display_ = ":" + number;
        ::setenv("DISPLAY", display_.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);

        wmPath_ = wm;
        managed_ = WaitForWindowManager();
    }
    ~XSession() {
        for (pid_t pid : {wm_, server_}) {
            if (pid <= 0) continue;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (!wmLogFolder_.empty()) {
            ::unlink((wmLogFolder_ + "/stderr").c_str());
            ::rmdir(wmLogFolder_.c_str());
        }
    }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ready() const { return managed_; }
    const std::string& failure() const { return failure_; }
    const std::string& missing() const { return missing_; }

    static std::string RootProperty(const char* name) { return Run("xprop -root " + std::string(name)); }
    static std::string WindowProperty(WId window, const char* name) {
        return Run("xprop -id " + std::to_string(window) + " " + name);
    }

private:
    // The window manager is there once it has announced itself on the root window. Asked
    // until it has, or has died, against the clock rather than a count of tries: on a
    // loaded machine it can take many seconds to start, and each xprop run takes its own
    // share of them. The deadline is only for a manager that hangs.
    //
    // A manager that gives up while it starts (seen once in a while on a busy machine,
    // before it has drawn anything) is started again, a few times, with what it said kept
    // for the failure message.
    bool WaitForWindowManager() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        for (int start = 1; start <= 3; ++start) {
            if (!StartWindowManager()) {
                failure_ = "the window manager could not be started";
                return false;
            }
            while (std::chrono::steady_clock::now() < deadline) {
                if (RootProperty("_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) return true;
                int status = 0;
                if (::waitpid(wm_, &status, WNOHANG) == wm_) {
                    wm_ = -1;
                    failure_ = "the window manager exited with status " + std::to_string(status) + " (start " +
                               std::to_string(start) + "): " + WindowManagerSaid();
                    break;
                }
                ::usleep(50 * 1000);
            }
            if (wm_ > 0) break;  // still running but silent: the deadline passed
        }
        if (wm_ <= 0) return false;
        failure_ = "the window manager did not announce itself within two minutes";
        return false;
    }

    bool StartWindowManager() {
        if (wmLogFolder_.empty()) wmLogFolder_ = testfs::MakeTempFolder("qlb-openbox");
        const std::string log = wmLogFolder_.empty() ? std::string() : wmLogFolder_ + "/stderr";
        wm_ = ::fork();
        if (wm_ == 0) {
            if (!log.empty()) {
                const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (out >= 0) ::dup2(out, 2);
            }
            ::execl(wmPath_.c_str(), "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return wm_ > 0;
    }

    std::string WindowManagerSaid() const {
        std::string said = wmLogFolder_.empty() ? std::string() : Run("tail -c 400 " + wmLogFolder_ + "/stderr");
        return said.empty() ? "nothing" : said;
    }

    static std::string Run(const std::string& command) {
        std::string out;
        if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
            ::pclose(pipe);
        }
        return out;
    }

    pid_t server_ = -1;
    pid_t wm_ = -1;
    std::string wmPath_;
    std::string wmLogFolder_;
    std::string display_;
    std::string missing_;
    std::string failure_ = "no X server came up";
    bool managed_ = false;
};

XSession* xSession = nullptr;

// What the window manager does, it does when it gets to it: on a loaded machine that can
// take seconds. The waits below end as soon as it is done; this is only for one that never is.
constexpr int kManagerMs = 60000;

bool Above(WId window) {
    return XSession::WindowProperty(window, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
}

// Position of the window in the manager's stacking order, bottom first (-1: not listed).
int StackingPlace(WId window) {
    const std::string list = XSession::RootProperty("_NET_CLIENT_LIST_STACKING");
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window));
    const std::size_t at = list.find(id);
    if (at == std::string::npos) return -1;
    int place = 0;
    for (std::size_t i = 0; i < at; ++i) place += list[i] == ',' ? 1 : 0;
    return place;
}

}  // namespace

class TopmostTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!xSession->missing().empty()) QSKIP(xSession->missing().c_str());
        QVERIFY2(xSession->ready(), xSession->failure().c_str());
    }

    void topmostIsSetOnTheSameWindow() {
        QtRun run;
        QtPlatform& p = run.p();
        QWidget* window = p.window();
        QVERIFY(QTest::qWaitForWindowExposed(window, kManagerMs));
        const WId id = window->winId();
        QWindow* native = window->windowHandle();
        QVERIFY(!Above(id));

        // Another program's window, active and over ours.
        QWidget other;
        other.setWindowTitle(QStringLiteral("other"));
        other.setGeometry(100, 100, 300, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other, kManagerMs));
        other.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(StackingPlace(other.winId()) > StackingPlace(id), kManagerMs);

        platform::SetInt(p, ui::MainWindowId(), Property::WindowTopmost, 1);
        QCOMPARE(platform::GetInt(p, ui::MainWindowId(), Property::WindowTopmost), 1);
        QTRY_VERIFY_WITH_TIMEOUT(Above(id), kManagerMs);
        QCOMPARE(window->winId(), id);  // the same native window, never re-created
        QCOMPARE(window->windowHandle(), native);
        QVERIFY(window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(StackingPlace(id) > StackingPlace(other.winId()), kManagerMs);
        // It stays above even when the other window is the active one.
        other.activateWindow();
        other.raise();
        QTest::qWait(200);
        QVERIFY(StackingPlace(id) > StackingPlace(other.winId()));

        platform::SetInt(p, ui::MainWindowId(), Property::WindowTopmost, 0);
        QCOMPARE(platform::GetInt(p, ui::MainWindowId(), Property::WindowTopmost), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!Above(id), kManagerMs);
        QCOMPARE(window->winId(), id);
        QVERIFY(window->isVisible());
        other.raise();
        other.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(StackingPlace(other.winId()) > StackingPlace(id), kManagerMs);
    }
};

int main(int argc, char** argv) {
    // Before Qt starts any thread: the X server and the window manager are forked here.
    XSession x;
    xSession = &x;
    int result = 0;
    {
        QApplication application(argc, argv);
        TopmostTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "topmost_test.moc"
