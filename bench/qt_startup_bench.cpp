// Start-up of the real window: time from process start to the first paint of the window
// with all its controls, and the resident memory then, as ratios against a bare Qt Widgets
// window with one button measured in the same run (targets: time <= 1.5 x, memory
// <= 1.3 x). Runs offscreen unless a platform is given, and ends by itself.
//
//   qt_startup_bench [--runs N]          both, N fresh processes each, alternating
//   qt_startup_bench --one tool|bare     one process, prints its own figures
//   qt_startup_bench --one tool --grab FILE.png [--page N]
//
// --grab saves a picture of the window as shown (page N of the tab control, default the
// one start-up selects).
#include <sys/stat.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <vector>
#include <sstream>
#include <string>

#include "app/wiring.h"
#include "qt/qt_platform.h"
#include "ui/definition.h"

using platform::qt::QtPlatform;

namespace {

const auto kMainEntered = std::chrono::steady_clock::now();

// Milliseconds since the kernel started this process (field 22 of /proc/self/stat, in
// clock ticks since boot), or -1.
double MsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // Fields after the command name start at field 3 (state); starttime is field 22.
    for (int i = 3; i < 22; ++i) fields >> field;
    unsigned long long startTicks = 0;
    fields >> startTicks;
    // The kernel counts a process's start time on the boot clock, which std::chrono lacks.
    decltype(stat::st_mtim) now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    return nowMs - static_cast<double>(startTicks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

class FirstPaint : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            // Measured once this paint, and the flush that follows it, are done.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }
};

struct Figures {
    double shownMs = -1;
    double rssMb = -1;
};

// The anchor: what any Qt Widgets program pays to show one window.
int RunBare(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1074, 672);
    QPushButton button(QStringLiteral("OK"), &window);
    button.move(10, 10);
    FirstPaint paint;
    window.installEventFilter(&paint);
    window.show();
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
    const int rc = QApplication::exec();
    std::printf("figures %.2f %.2f\n", MsSinceProcessStart(), static_cast<double>(ResidentKb()) / 1024.0);
    return rc;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

Figures RunChild(const QString& self, const QString& kind) {
    QProcess child;
    child.start(self, {QStringLiteral("--one"), kind});
    Figures f;
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        return f;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("figures ")) std::sscanf(line.constData() + 8, "%lf %lf", &f.shownMs, &f.rssMb);
    return f;
}

int Compare(const QString& self, int runs) {
    std::vector<double> toolMs, bareMs, toolMb, bareMb;
    for (int i = 0; i < runs; ++i) {
        for (const QString& kind : {QStringLiteral("bare"), QStringLiteral("tool")}) {
            const Figures f = RunChild(self, kind);
            if (f.shownMs < 0) {
                std::printf("a %s run failed\n", qPrintable(kind));
                return 1;
            }
            (kind == u"bare" ? bareMs : toolMs).push_back(f.shownMs);
            (kind == u"bare" ? bareMb : toolMb).push_back(f.rssMb);
        }
    }
    const double tMs = Median(toolMs), bMs = Median(bareMs), tMb = Median(toolMb), bMb = Median(bareMb);
    std::printf("runs of each (alternating)        %d\n", runs);
    std::printf("bare window: start -> first paint %.0f ms, memory %.1f MB (medians)\n", bMs, bMb);
    std::printf("tool window: start -> first paint %.0f ms, memory %.1f MB (medians)\n", tMs, tMb);
    std::printf("time ratio   %.2f (target <= 1.50)%s\n", tMs / bMs, tMs / bMs > 1.5 ? "   [above target]" : "");
    std::printf("memory ratio %.2f (target <= 1.30)%s\n", tMb / bMb, tMb / bMb > 1.3 ? "   [above target]" : "");
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    const double atMain = MsSinceProcessStart();
    QString grab;
    QString one;
    int page = -1;
    int runs = 7;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--grab") grab = QString::fromLocal8Bit(argv[i + 1]);
        if (std::string(argv[i]) == "--page") page = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "--one") one = QString::fromLocal8Bit(argv[i + 1]);
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (one.isEmpty()) {
        QCoreApplication application(argc, argv);
        return Compare(QCoreApplication::applicationFilePath(), runs);
    }
    if (one == u"bare") return RunBare(argc, argv);

    QApplication application(argc, argv);
    QTemporaryDir folder;
    QtPlatform platform(folder.path().toStdString());
    app::Wiring wiring(platform);
    platform.SetEventSink([&wiring](const platform::Event& e) { wiring.Dispatch(e); });
    platform.setQuitOnClose(false);

    FirstPaint paint;
    platform.Start();
    platform.window()->installEventFilter(&paint);
    // Ends the loop if no paint ever comes (a platform that never exposes the window).
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
    const int rc = QApplication::exec();
    const double shownMs = MsSinceProcessStart();
    const double shownInMainMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kMainEntered).count();
    const long rssKb = ResidentKb();

    std::printf("window shown (first paint)  %s\n", rc == 0 && paint.seen ? "yes" : "NO");
    std::printf("process start -> main       %.0f ms (clock-tick resolution)\n", atMain);
    std::printf("process start -> shown      %.0f ms\n", shownMs);
    std::printf("main -> shown               %.1f ms\n", shownInMainMs);
    std::printf("resident memory (VmRSS)     %.1f MB\n", static_cast<double>(rssKb) / 1024.0);
    std::printf("figures %.2f %.2f\n", shownMs, static_cast<double>(rssKb) / 1024.0);

    if (!grab.isEmpty()) {
        if (page >= 0) {
            if (auto* tabs = qobject_cast<QTabWidget*>(platform.widget(ui::Tabs()))) tabs->setCurrentIndex(page);
        }
        QCoreApplication::processEvents();
        const bool saved = platform.window()->grab().save(grab);
        std::printf("picture                     %s%s\n", qPrintable(grab), saved ? "" : " (NOT saved)");
    }
    platform.window()->close();
    return rc;
}
