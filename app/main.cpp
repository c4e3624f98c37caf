// The tool: the real window on Qt, with the application's wiring as its event sink.
#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QTranslator>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "app/wiring.h"
#include "qt/qt_platform.h"
#include "qt/qt_text.h"

using platform::qt::QtPlatform;

namespace {

// A request to end (kill, Ctrl+C, a closed terminal) closes the window as its close box
// does, so that the shut-down runs and the port settings are kept. The handler only
// writes the signal's number into a pipe; the event loop does the rest.
int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    if (::write(signalPipe[1], &byte, 1) < 0) {
        // A full pipe already holds a request; one is enough.
    }
    errno = saved;
}

bool CatchTerminationSignals() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    // First, so that no request to end can come too early to be caught: one that arrives
    // before the window is up waits in the pipe.
    const bool caught = CatchTerminationSignals();
    // A write over the file-size limit (ulimit -f) would kill the tool on the spot; ignored,
    // it fails with EFBIG and is reported like a full disk, the old file kept.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication application(argc, argv);
    // Every text of the window is Chinese; the file dialogs and their questions should be too.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    const QString directory = QCoreApplication::applicationDirPath();
    // The program's folder is also where relative names and the first file dialog start.
    QDir::setCurrent(directory);

    QtPlatform platform(platform::qt::PathFromQString(directory));
    // The window's session lives in the wiring, made before the window is started; the
    // platform raises no events once it is being torn down.
    app::Wiring wiring(platform);
    platform.SetEventSink([&wiring](const platform::Event& e) { wiring.Dispatch(e); });

    QSocketNotifier* requests = nullptr;
    if (caught) {
        requests = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
        QObject::connect(requests, &QSocketNotifier::activated, &application, [&platform] {
            unsigned char drained[64];
            while (::read(signalPipe[0], drained, sizeof drained) > 0) {
            }
            // Also from inside a pause or a message box: closing runs the shut-down there,
            // and the window's close ends every event loop.
            if (platform.windowAlive())
                platform.window()->close();
            else
                QCoreApplication::quit();
        });
    }

    platform.Start();
    return QApplication::exec();
}
