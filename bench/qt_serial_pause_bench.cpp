// How exact the pauses between frames are, and what they cost: the real WaitWithMessages
// (a nested event loop that ends on a monotonic deadline) for 1, 18 and 100 ms, the CPU
// time used by a second of pauses, and whole send-then-pause cycles on a pseudo-terminal.
// As the anchor measured in the same run, the same lengths slept by the thread, which
// dispatches nothing: the ratio is the pause's length to the sleep's.
// Targets: worst overshoot <= 2 ms, CPU <= 5 % of wall time. Prints figures, never fails.
#include <QApplication>
#include <QElapsedTimer>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "qt/qt_platform.h"
#include "qt/qt_serial.h"

using platform::qt::QtPlatform;
using platform::qt::QtSerialPort;

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Stats {
    double mean = 0, worst = 0, best = 1e9;
    void add(double v) {
        mean += v;
        worst = std::max(worst, v);
        best = std::min(best, v);
    }
};

// The mean length of `count` plain sleeps of `ms`, in milliseconds.
double SleptMs(int ms, int count) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return double(t.nsecsElapsed()) / 1e6 / count;
}

void PauseAccuracy(QtPlatform& platform, int ms, int count) {
    Stats over;
    QElapsedTimer t;
    for (int i = 0; i < count; ++i) {
        t.start();
        platform.WaitWithMessages(ms);
        over.add(double(t.nsecsElapsed()) / 1e6 - ms);
    }
    const double slept = SleptMs(ms, count);
    std::printf("pause %3d ms x %3d: overshoot mean %.3f ms, worst %.3f ms, least %.3f ms%s; %.4f x a plain sleep\n",
                ms, count, over.mean / count, over.worst, over.best,
                over.worst > 2.0 ? "   [above the 2 ms target]" : "", (ms + over.mean / count) / slept);
}

void PauseCpu(QtPlatform& platform, int ms) {
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = CpuSeconds();
    while (wall.elapsed() < 1000) platform.WaitWithMessages(ms);
    const double cpu = CpuSeconds() - cpu0;
    const double share = 100.0 * cpu / (double(wall.nsecsElapsed()) / 1e9);
    std::printf("one second of %3d ms pauses: cpu %.1f ms = %.2f %% of wall time%s\n", ms, cpu * 1000, share,
                share > 5.0 ? "   [above the 5 % target]" : "");
}

// A far side that swallows whatever arrives: enough to time writes on a real tty layer.
struct Sink {
    int master = -1;
    int kept = -1;
    std::string slave;
    std::atomic<bool> stop{false};
    std::thread reader;
    bool start() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
        slave = ptsname(master);
        kept = ::open(slave.c_str(), O_RDWR | O_NOCTTY);  // held open: no hang-ups
        if (kept < 0) return false;
        termios tio{};
        tcgetattr(kept, &tio);
        cfmakeraw(&tio);
        tcsetattr(kept, TCSANOW, &tio);
        reader = std::thread([this] {
            char buf[512];
            while (!stop) {
                pollfd p{master, POLLIN, 0};
                if (poll(&p, 1, 50) > 0 && read(master, buf, sizeof buf) <= 0) poll(nullptr, 0, 5);
            }
        });
        return true;
    }
    ~Sink() {
        stop = true;
        if (reader.joinable()) reader.join();
        if (kept >= 0) ::close(kept);
        if (master >= 0) ::close(master);
    }
};

void SendThenPause(QtPlatform& platform, int baud) {
    Sink sink;
    char dirTemplate[] = "/tmp/qlb-bench-XXXXXX";
    if (!sink.start() || !mkdtemp(dirTemplate)) {
        std::printf("send+pause at %d baud: no pseudo-terminal, skipped\n", baud);
        return;
    }
    const std::string dir = dirTemplate;
    const std::string link = dir + "/ttyUSB0";
    symlink(sink.slave.c_str(), link.c_str());
    {
        QtSerialPort port(platform::SerialDeviceDirs{dir, dir + "/nosys"});
        port.setBaudRate(baud);
        if (!port.open()) {
            std::printf("send+pause at %d baud: open failed, skipped\n", baud);
        } else {
            // Like a control frame: 9 bytes, then 18 ms.
            const std::string frame = "\xFD\x66\x66\x66\x66\xAA\xAA\xAA\xBF";
            Stats send, over;
            const int count = 100;
            QElapsedTimer t;
            int failed = 0;
            for (int i = 0; i < count; ++i) {
                t.start();
                if (!port.send(frame)) ++failed;
                const double sent = double(t.nsecsElapsed()) / 1e6;
                platform.WaitWithMessages(18);
                send.add(sent);
                over.add(double(t.nsecsElapsed()) / 1e6 - 18.0);
            }
            // The anchor: the same sends, each followed by a plain sleep.
            t.start();
            for (int i = 0; i < count; ++i) {
                port.send(frame);
                std::this_thread::sleep_for(std::chrono::milliseconds(18));
            }
            const double anchorCycle = double(t.nsecsElapsed()) / 1e6 / count;
            std::printf(
                "send 9 bytes + 18 ms at %6d baud x %d: send mean %.3f ms worst %.3f ms; "
                "cycle overshoot mean %.3f ms worst %.3f ms; failed writes %d; %.4f x send + plain sleep\n",
                baud, count, send.mean / count, send.worst, over.mean / count, over.worst, failed,
                (18.0 + over.mean / count) / anchorCycle);
        }
    }
    unlink(link.c_str());
    rmdir(dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QtPlatform platform("/tmp");

    platform.WaitWithMessages(50);  // settle: first timers and lazy set-up out of the way
    PauseAccuracy(platform, 1, 200);
    PauseAccuracy(platform, 18, 100);
    PauseAccuracy(platform, 100, 20);
    PauseCpu(platform, 1);
    PauseCpu(platform, 18);
    SendThenPause(platform, 9600);
    SendThenPause(platform, 115200);
    return 0;
}
