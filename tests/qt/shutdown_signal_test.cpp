// The tool itself, in a child process: a request to end (SIGTERM, SIGINT, SIGHUP) closes
// the window as its close box does, so the shut-down writes the port settings and the
// process ends normally, also when that write goes over the file-size limit.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>

#include "tests/support/qt_harness.h"

using qttest::Gbk;

namespace {

// Whether the process has handlers for all three signals (its SigCgt mask in /proc).
bool CatchesTheSignals(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        bool ok = false;
        const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        const auto bit = [](int signal) { return 1ULL << (signal - 1); };
        return ok && (mask & bit(SIGTERM)) && (mask & bit(SIGINT)) && (mask & bit(SIGHUP));
    }
    return false;
}

}  // namespace

// A copy of the tool in a folder of its own (it keeps its settings beside itself), with a
// settings file holding `settingsBytes`, run until it catches the signals, then sent
// `signal`. `inChild` runs in the child between fork and exec.
struct ToolRun {
    QTemporaryDir dir;
    QString settings;
    QProcess child;

    bool Run(int signal, const QByteArray& settingsBytes, std::function<void()> inChild = {}) {
        if (!dir.isValid()) return Fail("no temporary folder");
        const QString tool = dir.filePath(QStringLiteral("qlb-config"));
        if (!QFile::copy(QStringLiteral(QLB_TOOL), tool)) return Fail(QLB_TOOL);
        settings = dir.filePath(QStringLiteral("配置.qlb"));
        {
            QFile f(settings);
            if (!f.open(QIODevice::WriteOnly) || f.write(settingsBytes) != settingsBytes.size())
                return Fail("cannot write the settings file");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        if (inChild) child.setChildProcessModifier(inChild);
        child.start(tool, {});
        if (!child.waitForStarted(10000)) return Fail("the tool did not start");
        const bool ready = QTest::qWaitFor([&] { return CatchesTheSignals(child.processId()); }, 20000);
        if (!ready) {
            child.kill();
            child.waitForFinished(10000);
            return Fail("the tool never caught the signals");
        }
        // Most likely with its window up by now; a request before that waits for it.
        QTest::qWait(300);

        ::kill(static_cast<pid_t>(child.processId()), signal);
        const bool ended = child.waitForFinished(20000);
        if (!ended) {
            child.kill();
            child.waitForFinished(10000);
            return Fail("the tool did not end");
        }
        errors = child.readAllStandardError();
        return true;
    }

    QByteArray errors;
    std::string failure;

private:
    bool Fail(const char* why) {
        failure = why;
        return false;
    }
};

class ShutdownSignalTest : public QObject {
    Q_OBJECT
private slots:
    void signalRunsTheShutDown_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalRunsTheShutDown() {
        QFETCH(int, signal);
        // A settings file without the port section: only the shut-down adds it.
        ToolRun run;
        QVERIFY2(run.Run(signal, "[other]\r\nx=1\r\n"), run.failure.c_str());
        QCOMPARE(run.child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.child.exitCode(), 0);

        const std::string written = qttest::FileBytes(run.settings);
        QVERIFY2(written.find(Gbk(QStringLiteral("[串口配置]"))) != std::string::npos, written.c_str());
        QVERIFY(written.find(Gbk(QStringLiteral("端口号="))) != std::string::npos);
        QVERIFY(written.find(Gbk(QStringLiteral("波特率="))) != std::string::npos);
        QVERIFY(written.find("[other]") != std::string::npos);
    }

    // Under a file-size limit (ulimit -f) the settings write fails rather than killing the
    // tool: it ends normally, the old file is kept byte for byte, and standard error names
    // the file and the reason.
    void aSettingsWriteOverTheFileSizeLimitFailsAndIsReported() {
        const QByteArray old = "[other]\r\nx=1\r\n";
        ToolRun run;
        QVERIFY2(run.Run(SIGTERM, old,
                         [] {
                             const rlimit limit{1, 1};
                             ::setrlimit(RLIMIT_FSIZE, &limit);
                         }),
                 run.failure.c_str());
        QCOMPARE(run.child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.child.exitCode(), 0);
        QVERIFY(qttest::FileBytes(run.settings) == old.toStdString());
        const QByteArray expected = "cannot save the settings file " +
                                    QFileInfo(run.settings).canonicalFilePath().toUtf8() + ": " +
                                    QByteArray(std::strerror(EFBIG)) + "\n";
        QVERIFY2(run.errors.contains(expected), run.errors.constData());
    }
};

QTEST_GUILESS_MAIN(ShutdownSignalTest)
#include "shutdown_signal_test.moc"
