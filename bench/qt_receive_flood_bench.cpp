// A module that sends without pause at 115200 baud for 10 s, through a pseudo-terminal,
// into the real tool (window, serial port, reply monitor) and, as the anchor measured in
// the same run, into a minimal Qt program that appends each read as hex to a
// QPlainTextEdit. Prints, for each: whether every byte reached its handler in order, the
// most bytes left waiting unread in the tty, the CPU used, and for the tool the longest
// burst the reply timer cut.
//
// Targets: bytes in order; backlog <= 50 ms of the line (576 bytes); tool CPU <= 25 % of a
// core while the log fills and <= 5 % once it is full; no burst above 2 x 11 ms of the
// line plus one read (a read takes at most the backlog). Prints figures, never fails.
//
//   qt_receive_flood_bench [--seconds S]
//   qt_receive_flood_bench --child tool|anchor DEVICE     (run by the bench itself)
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/wiring.h"
#include "qt/qt_platform.h"
#include "qt/qt_serial.h"
#include "qt/qt_widgets.h"
#include "ui/definition.h"

using platform::qt::QtPlatform;

namespace {

constexpr int kBytesPerSecond = 11520;  // 115200 baud, 10 bits a byte
constexpr int kLogLimit = 20000;

double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// What a child measures of itself, printed as one line for the parent.
struct Measure {
    QElapsedTimer wall;
    long long bytes = 0;
    bool inOrder = true;
    double firstWall = -1, firstCpu = 0;  // at the first byte
    double fullWall = -1, fullCpu = 0;    // when the log became full (tool)
    double lastWall = -1, lastCpu = 0;    // at the last byte
    double secondCpu = -1;                // one second after the first byte (anchor)
    long long burst = 0, longestBurst = 0, bursts = 0;
    long long longestRead = 0;

    void byte(int value) {
        if (value != static_cast<int>(bytes & 0xFF)) inOrder = false;
        if (bytes++ == 0) {
            firstWall = static_cast<double>(wall.nsecsElapsed()) / 1e6;
            firstCpu = CpuMs();
        }
        ++burst;
    }
    // After each handled read or byte: cheap, the CPU clock is read only when needed.
    void mark() {
        lastWall = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        if (secondCpu < 0 && firstWall >= 0 && lastWall - firstWall >= 1000) secondCpu = CpuMs();
    }
    void print() const {
        std::printf("result %lld %d %.3f %.3f %.3f %.3f %.3f %.3f %.3f %lld %lld %lld\n", bytes, inOrder ? 1 : 0,
                    firstWall, firstCpu, fullWall, fullCpu, lastWall, lastCpu, secondCpu, longestBurst, bursts,
                    longestRead);
        std::fflush(stdout);
    }
};

// Ends the child once bytes have stopped coming for a while.
void QuitWhenQuiet(Measure& m) {
    auto* check = new QTimer(qApp);
    QObject::connect(check, &QTimer::timeout, qApp, [&m, seen = -1LL, quiet = 0]() mutable {
        if (m.bytes > 0 && m.bytes == seen) {
            // Idle since the last byte: the CPU used by then is the CPU used now.
            if (quiet == 0) m.lastCpu = CpuMs();
            if (++quiet >= 5) {
                m.print();
                QCoreApplication::quit();
            }
        } else {
            quiet = 0;
        }
        seen = m.bytes;
    });
    check->start(200);
}

int RunTool(int argc, char** argv, const std::string& device) {
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const std::string devDir = folder.path().toStdString() + "/dev";
    ::mkdir(devDir.c_str(), 0755);
    ::symlink(device.c_str(), (devDir + "/ttyUSB0").c_str());
    QtPlatform platform(folder.path().toStdString(), platform::SerialDeviceDirs{devDir, devDir + "/nosys"});
    platform.setQuitOnClose(false);
    app::Wiring wiring(platform);
    Measure m;
    m.wall.start();
    platform::qt::LogEdit* log = nullptr;
    platform.SetEventSink([&](const platform::Event& e) {
        if (e.kind == platform::EventKind::ByteReceived) {
            m.byte(e.byte);
            wiring.Dispatch(e);
            if (m.fullWall < 0 && log && log->byteCount() >= static_cast<std::size_t>(kLogLimit)) {
                m.fullWall = static_cast<double>(m.wall.nsecsElapsed()) / 1e6;
                m.fullCpu = CpuMs();
            }
            m.mark();
            return;
        }
        if (e.kind == platform::EventKind::TimerTick && e.control == ui::ReplyTimer()) {
            m.longestBurst = std::max(m.longestBurst, m.burst);
            m.burst = 0;
            ++m.bursts;
        }
        wiring.Dispatch(e);
    });
    platform.Start();
    log = qobject_cast<platform::qt::LogEdit*>(platform.widget(ui::ReceiveLog()));
    platform::SetText(platform, ui::PortNumberBox(), platform::Property::EditText, "1");
    platform::SetText(platform, ui::BaudRateBox(), platform::Property::EditText, "115200");
    wiring.Dispatch(platform::Event{platform::EventKind::ButtonClicked, ui::PortButton(), 0});
    if (!platform.serialPort(ui::SerialPort())->isOpen()) {
        std::printf("port did not open\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    QuitWhenQuiet(m);
    const int rc = QApplication::exec();
    platform.window()->close();
    return rc;
}

int RunAnchor(int argc, char** argv, const std::string& device) {
    QApplication application(argc, argv);
    QPlainTextEdit edit;
    edit.resize(488, 129);
    edit.show();
    QSerialPort port;
    port.setPortName(QString::fromStdString(device));
    port.setBaudRate(115200);
    if (!port.open(QIODevice::ReadWrite)) {
        std::printf("port did not open\n");
        return 1;
    }
    Measure m;
    m.wall.start();
    QObject::connect(&port, &QSerialPort::readyRead, &edit, [&] {
        const QByteArray data = port.readAll();
        m.longestRead = std::max<long long>(m.longestRead, data.size());
        for (char c : data) m.byte(static_cast<unsigned char>(c));
        edit.moveCursor(QTextCursor::End);
        edit.insertPlainText(QString::fromLatin1(data.toHex(' ').toUpper() + ' '));
        m.mark();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    QuitWhenQuiet(m);
    return QApplication::exec();
}

struct Result {
    bool ok = false;
    long long bytes = 0;
    int inOrder = 0;
    double firstWall = 0, firstCpu = 0, fullWall = -1, fullCpu = 0, lastWall = 0, lastCpu = 0, secondCpu = -1;
    long long longestBurst = 0, bursts = 0, longestRead = 0;
    long long sent = 0, lateBytes = 0;
    int backlog = 0;
};

// Runs one child on a fresh pseudo-terminal and feeds it for `seconds`.
Result Flood(const QString& self, const char* kind, double seconds) {
    Result r;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return r;
    const std::string slave = ptsname(master);
    const int kept = ::open(slave.c_str(), O_RDWR | O_NOCTTY);  // no hang-ups, and TIOCINQ
    termios tio{};
    tcgetattr(kept, &tio);
    cfmakeraw(&tio);
    tcsetattr(kept, TCSANOW, &tio);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("--child"), QString::fromLatin1(kind), QString::fromStdString(slave)});
    QByteArray out;
    while (!out.contains("ready\n") && child.waitForReadyRead(10000)) out += child.readAllStandardOutput();
    if (!out.contains("ready\n")) {
        std::printf("%s: did not start (%s)\n", kind, out.constData());
        child.kill();
        child.waitForFinished();
        ::close(kept);
        ::close(master);
        return r;
    }

    // The line's pace: by each millisecond, as many bytes as 115200 baud had sent by then.
    const int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    const auto start = std::chrono::steady_clock::now();
    const long long total = static_cast<long long>(seconds * kBytesPerSecond);
    char chunk[4096];
    for (int ms = 1; r.sent < total; ++ms) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
        const long long due = std::min(total, static_cast<long long>(ms) * kBytesPerSecond / 1000);
        long long want = due - r.sent;
        while (want > 0) {
            const int n = static_cast<int>(std::min<long long>(want, sizeof chunk));
            for (int i = 0; i < n; ++i) chunk[i] = static_cast<char>((r.sent + i) & 0xFF);
            const ssize_t w = ::write(master, chunk, static_cast<std::size_t>(n));
            if (w <= 0) break;  // the tty is full: the far side is behind
            r.sent += w;
            want -= w;
        }
        r.lateBytes = std::max(r.lateBytes, due - r.sent);
        int waiting = 0;
        if (ioctl(kept, TIOCINQ, &waiting) == 0) r.backlog = std::max(r.backlog, waiting);
    }
    child.waitForFinished(30000);
    out += child.readAllStandardOutput();
    ::close(kept);
    ::close(master);
    const auto at = out.indexOf("result ");
    if (at < 0) {
        std::printf("%s: no result (%s)\n", kind, out.constData());
        return r;
    }
    std::sscanf(out.constData() + at + 7, "%lld %d %lf %lf %lf %lf %lf %lf %lf %lld %lld %lld", &r.bytes, &r.inOrder,
                &r.firstWall, &r.firstCpu, &r.fullWall, &r.fullCpu, &r.lastWall, &r.lastCpu, &r.secondCpu,
                &r.longestBurst, &r.bursts, &r.longestRead);
    r.ok = true;
    return r;
}

double Share(double cpuMs, double wallMs) { return wallMs > 0 ? 100.0 * cpuMs / wallMs : 0; }

const char* Verdict(bool met) { return met ? "" : "   [above target]"; }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
        if (std::strcmp(argv[2], "tool") == 0) return RunTool(argc, argv, argv[3]);
        return RunAnchor(argc, argv, argv[3]);
    }
    double seconds = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1.0, std::atof(argv[i + 1]));

    QCoreApplication application(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const Result anchor = Flood(self, "anchor", seconds);
    const Result tool = Flood(self, "tool", seconds);
    if (!anchor.ok || !tool.ok) return 1;

    const double lineMs = 1000.0 / kBytesPerSecond;
    std::printf("flood: %.0f s at 115200 baud, %lld bytes sent to each\n", seconds, tool.sent);
    for (const auto& [name, r] : {std::pair<const char*, const Result&>{"anchor", anchor}, {"tool", tool}}) {
        std::printf("%-6s bytes received %lld of %lld, %s; tty backlog at most %d bytes = %.1f ms of line%s\n", name,
                    r.bytes, r.sent, r.inOrder && r.bytes == r.sent ? "all in order" : "NOT ALL IN ORDER", r.backlog,
                    r.backlog * lineMs, r.backlog * lineMs > 50 ? "   [above the 50 ms target]" : "");
    }
    const double anchorAll = Share(anchor.lastCpu - anchor.firstCpu, anchor.lastWall - anchor.firstWall);
    const double anchorFirst = Share(anchor.secondCpu - anchor.firstCpu, 1000);
    std::printf("anchor CPU: %.1f %% of a core over its first second, %.1f %% over the whole flood\n", anchorFirst,
                anchorAll);
    if (tool.fullWall > 0) {
        const double filling = Share(tool.fullCpu - tool.firstCpu, tool.fullWall - tool.firstWall);
        const double full = Share(tool.lastCpu - tool.fullCpu, tool.lastWall - tool.fullWall);
        std::printf(
            "tool CPU while the log fills (%.0f ms): %.1f %% of a core (target <= 25)%s; ratio to anchor %.2f\n",
            tool.fullWall - tool.firstWall, filling, Verdict(filling <= 25), filling / anchorFirst);
        std::printf("tool CPU once the log is full: %.1f %% of a core (target <= 5)%s; ratio to anchor %.3f\n", full,
                    Verdict(full <= 5), full / anchorAll);
    } else {
        std::printf("tool log never became full\n");
    }
    const double burstLimit = 2 * 11.0 * kBytesPerSecond / 1000 + tool.backlog;
    std::printf(
        "tool bursts: %lld, longest %lld bytes = %.1f ms of line (limit 2 x 11 ms + one read <= backlog: %.0f "
        "bytes)%s\n",
        tool.bursts, tool.longestBurst, static_cast<double>(tool.longestBurst) * lineMs, burstLimit,
        static_cast<double>(tool.longestBurst) > burstLimit ? "   [above limit]" : "");
    std::printf("anchor longest read %lld bytes\n", anchor.longestRead);
    return 0;
}
