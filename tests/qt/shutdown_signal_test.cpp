// The tool itself, in a child process: a request to end (SIGTERM, SIGINT, SIGHUP) closes
// the window as its close box does, so the shut-down writes the port settings and the
// process ends normally.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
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
        // The program keeps its settings beside itself: a copy of it in a folder of its own.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString tool = dir.filePath(QStringLiteral("qlb-config"));
        QVERIFY2(QFile::copy(QStringLiteral(QLB_TOOL), tool), QLB_TOOL);
        // A settings file without the port section: only the shut-down adds it.
        const QString settings = dir.filePath(QStringLiteral("配置.qlb"));
        {
            QFile f(settings);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[other]\r\nx=1\r\n");
        }

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(tool, {});
        QVERIFY(child.waitForStarted(10000));
        const bool ready = QTest::qWaitFor([&] { return CatchesTheSignals(child.processId()); }, 20000);
        if (!ready) child.kill();
        QVERIFY2(ready, "the tool never caught the signals");
        // Most likely with its window up by now; a request before that waits for it.
        QTest::qWait(300);

        ::kill(static_cast<pid_t>(child.processId()), signal);
        const bool ended = child.waitForFinished(20000);
        if (!ended) child.kill();
        QVERIFY2(ended, "the tool did not end");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        const std::string written = qttest::FileBytes(settings);
        QVERIFY2(written.find(Gbk(QStringLiteral("[串口配置]"))) != std::string::npos, written.c_str());
        QVERIFY(written.find(Gbk(QStringLiteral("端口号="))) != std::string::npos);
        QVERIFY(written.find(Gbk(QStringLiteral("波特率="))) != std::string::npos);
        QVERIFY(written.find("[other]") != std::string::npos);
    }
};

QTEST_GUILESS_MAIN(ShutdownSignalTest)
#include "shutdown_signal_test.moc"
