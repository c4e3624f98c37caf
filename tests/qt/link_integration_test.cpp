// The serial panel and the receive side on the real window: the port opened from the
// panel on a pseudo-terminal, the module's replies in the log, and a device that vanishes
// while the port is open.
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <string>
#include <thread>

#include "diagnostics/diagnostics.h"
#include "qt/qt_serial.h"
#include "tests/support/pty_module.h"
#include "tests/support/qt_harness.h"
#include "ui/definition.h"

using platform::qt::QtPlatform;
using platform::qt::QtSerialPort;
using namespace std::string_literals;  // "\x00"s keeps its NUL
using platform::Property;
using qttest::Gbk;

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The simulator and the window on it, declared so that the window goes first.
struct Rig {
    sim::PtyModule module;
    sim::PtyDeviceDir dir{module.slavePath()};
    qttest::QtRun run{dir.dirs()};

    QtPlatform& p() { return run.p(); }
    QLineEdit* edit(platform::ControlId id) { return qobject_cast<QLineEdit*>(p().widget(id)); }
    QPushButton* portButton() { return qobject_cast<QPushButton*>(p().widget(ui::PortButton())); }
    QPlainTextEdit* log() { return qobject_cast<QPlainTextEdit*>(p().widget(ui::ReceiveLog())); }
    QString statusShown() { return p().widget(ui::StatusBar())->findChild<QLabel*>()->text(); }
    std::string logText() { return platform::GetText(p(), ui::ReceiveLog(), Property::EditText); }

    // What a user does: port number and baud rate typed into the panel, then 启动.
    void openFromPanel() {
        QTest::keyClicks(edit(ui::PortNumberBox()), QStringLiteral("1"));
        QTest::keyClicks(edit(ui::BaudRateBox()), QStringLiteral("9600"));
        QTest::mouseClick(portButton(), Qt::LeftButton);
    }

    bool deviceButtonsEnabled(bool enabled) {
        for (platform::ControlId id : ui::DeviceButtons())
            if (p().widget(id)->isEnabled() != enabled) return false;
        return true;
    }
};

const QString kClosedStatus = QStringLiteral("状态：串口未打开...");

QStringList Lines(const diagnostics::Capture& capture) {
    QStringList out;
    for (const std::string& line : capture.lines()) out.append(QString::fromStdString(line));
    return out;
}

}  // namespace

class LinkIntegrationTest : public QObject {
    Q_OBJECT
private slots:
    void panelOpensThePortAndTheReplyIsDecodedInTheLog() {
        Rig rig;
        QCOMPARE(rig.statusShown(), kClosedStatus);
        {
            const diagnostics::Capture reported;
            rig.openFromPanel();
            // Port numbers count the machine's devices: the diagnostics say which one it was.
            QCOMPARE(Lines(reported), QStringList{"serial port 1 is " + QString::fromStdString(rig.dir.linkPath())});
        }

        QtSerialPort* port = rig.p().serialPort(ui::SerialPort());
        QVERIFY(port->isOpen());
        const QString status = QStringLiteral("状态：串口号:1,波特率:9600,数据位:8,停止位:1,奇偶效验:假");
        QCOMPARE(rig.statusShown(), status);
        QCOMPARE(platform::GetText(rig.p(), ui::StatusBar(), Property::EditText), Gbk(status));
        QCOMPARE(rig.portButton()->text(), QStringLiteral("关闭"));
        QVERIFY(rig.deviceButtonsEnabled(true));
        QCOMPARE(rig.logText(), std::string());

        QVERIFY(rig.module.send("\x01\x77\x88\x03"));
        const QString shown = QStringLiteral("01 77 88 03 \n面板地址为：01\n面板按键模式为：固定AB码\n");
        QTRY_COMPARE(rig.log()->toPlainText(), shown);
        // The logic reads the log back with the line ends it wrote.
        QCOMPARE(rig.logText(), Gbk(QStringLiteral("01 77 88 03 \r\n面板地址为：01\r\n面板按键模式为：固定AB码\r\n")));
        QCOMPARE(platform::GetText(rig.p(), ui::ReplyBuffer(), Property::EditText), std::string());
        QCOMPARE(platform::GetInt(rig.p(), ui::ReplyTimer(), Property::TimerInterval), 0);
        QVERIFY(!rig.p().timer(ui::ReplyTimer())->isActive());

        // A reply cut in two by a pause longer than the reply timer is two bursts: logged as
        // hex, line by line, and not taken for a reply.
        QVERIFY(rig.module.send("\x05\x77"));
        QTest::qWait(300);
        QVERIFY(rig.module.send("\x88\x00"s));
        QTRY_COMPARE(rig.log()->toPlainText(), shown + QStringLiteral("05 77 \n88 00 \n"));
        QTest::qWait(100);
        QCOMPARE(rig.log()->toPlainText(), shown + QStringLiteral("05 77 \n88 00 \n"));
    }

    // A module that sends without a pause, at the pace of 115200 baud: every byte reaches
    // the log in order, and the reply timer gets its turn, so the stream is cut into
    // bursts of about 11 ms instead of one endless line.
    void continuousStreamIsSplitIntoBurstsByTheReplyTimer() {
        Rig rig;
        rig.openFromPanel();
        QVERIFY(rig.p().serialPort(ui::SerialPort())->isOpen());

        // 12 bytes a millisecond for half a second: 5760 bytes, 17280 characters of log.
        constexpr int kMs = 480;
        std::string sent;
        for (int i = 0; i < kMs * 12; ++i) sent.push_back(static_cast<char>(i * 7 + i / 256));
        // A loaded machine stalls both sides now and then: the feeder then sends what it owes
        // in one go, and a window thread that was not scheduled reads it all in one go. Either
        // lengthens a burst by the stall, so both are measured: the feeder by how late it
        // woke, the window thread by a 1-ms probe timer, which is as late as the reply timer.
        std::atomic<bool> ok{true};
        std::atomic<long long> feederLateUs{0};
        std::thread feeder([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int ms = 0; ms < kMs; ++ms) {
                const auto due = start + std::chrono::milliseconds(ms);
                std::this_thread::sleep_until(due);
                const auto late =
                    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - due)
                        .count();
                if (late > feederLateUs) feederLateUs = late;
                if (!rig.module.send(std::string_view(sent).substr(std::size_t(ms) * 12, 12))) ok = false;
            }
        });
        QElapsedTimer probeClock;
        qint64 lastTickNs = -1, longestTickGapNs = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = probeClock.nsecsElapsed();
            if (lastTickNs >= 0) longestTickGapNs = std::max(longestTickGapNs, now - lastTickNs);
            lastTickNs = now;
        });
        probeClock.start();
        probe.start();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kMs + 2000 && rig.logText().size() < sent.size() * 3) QTest::qWait(20);
        probe.stop();
        feeder.join();
        QVERIFY(ok);
        QTest::qWait(100);

        std::string expected;
        for (char c : sent) {
            char text[4];
            std::snprintf(text, sizeof text, "%02X ", static_cast<unsigned char>(c));
            expected += text;
        }
        const std::string log = rig.logText();
        std::string joined;
        int lines = 0;
        std::size_t longest = 0;
        for (std::size_t from = 0; from < log.size();) {
            const std::size_t end = log.find("\r\n", from);
            QVERIFY2(end != std::string::npos, "every burst ends its line");
            joined += log.substr(from, end - from);
            longest = std::max(longest, end - from);
            ++lines;
            from = end + 2;
        }
        QCOMPARE(joined.size(), expected.size());
        QVERIFY(joined == expected);
        // 11 ms are 127 bytes of this stream. 400 bytes are generous for an idle machine, yet
        // far below what one line per read batch gave; a stall adds the 12 bytes a
        // millisecond that piled up meanwhile.
        const double stallMs = double(longestTickGapNs) / 1e6 + double(feederLateUs) / 1e3;
        const double allowed = 3 * (400 + 12 * stallMs);
        QVERIFY2(
            double(longest) <= allowed,
            qPrintable(QStringLiteral("longest line %1 characters, %2 allowed (stalls: window %3 ms, feeder %4 ms)")
                           .arg(longest)
                           .arg(allowed)
                           .arg(double(longestTickGapNs) / 1e6)
                           .arg(double(feederLateUs) / 1e3)));
        QVERIFY2(lines >= kMs / 11 / 3, qPrintable(QStringLiteral("%1 lines").arg(lines)));
    }

    void vanishedDeviceNeitherHangsNorSpinsAndIsShownClosedAtOnce() {
        Rig rig;
        rig.openFromPanel();
        QVERIFY(rig.p().serialPort(ui::SerialPort())->isOpen());
        QVERIFY(rig.deviceButtonsEnabled(true));

        const diagnostics::Capture reported;
        rig.module.closeFarSide();
        rig.dir.removeLink();

        // The event loop goes on: a timer keeps its pace, and the dead device costs no CPU.
        int ticks = 0;
        QTimer beat;
        beat.setInterval(20);
        connect(&beat, &QTimer::timeout, [&] { ++ticks; });
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = CpuSeconds();
        beat.start();
        QTest::qWait(1000);
        beat.stop();
        const double cpu = CpuSeconds() - cpu0;
        const double seconds = double(wall.elapsed()) / 1000.0;
        QVERIFY2(ticks >= 20, qPrintable(QString("%1 ticks in %2 s").arg(ticks).arg(seconds)));
        QVERIFY2(cpu < 0.2 * seconds, qPrintable(QString("cpu %1 s in %2 s").arg(cpu).arg(seconds)));
        QVERIFY(!rig.p().serialPort(ui::SerialPort())->isOpen());

        // The panel shows the port closed, as after a failed open, and the log stays clean.
        QCOMPARE(rig.statusShown(), kClosedStatus);
        QCOMPARE(rig.portButton()->text(), QStringLiteral("启动"));
        QVERIFY(rig.deviceButtonsEnabled(false));
        QCOMPARE(rig.logText(), std::string());
        const QString gone = "serial port " + QString::fromStdString(rig.dir.linkPath()) +
                             " went away (the device was removed or its other end closed)";
        QCOMPARE(Lines(reported), QStringList{gone});

        QElapsedTimer click;
        click.start();
        QTest::mouseClick(rig.portButton(), Qt::LeftButton);
        QVERIFY2(click.elapsed() < 2000, qPrintable(QString::number(click.elapsed())));
        QCOMPARE(rig.statusShown(), kClosedStatus);
        QCOMPARE(rig.portButton()->text(), QStringLiteral("启动"));
        QVERIFY(rig.deviceButtonsEnabled(false));
        QVERIFY(rig.p().windowAlive());
        // The panel tries twice; the press gives one line, and the next press its own.
        const QString noDevice =
            QStringLiteral("cannot open serial port 1: this machine has no serial device with that number");
        QCOMPARE(Lines(reported), (QStringList{gone, noDevice}));
        QCoreApplication::processEvents();
        QTest::mouseClick(rig.portButton(), Qt::LeftButton);
        QCOMPARE(Lines(reported), (QStringList{gone, noDevice, noDevice}));
    }
};

QTEST_MAIN(LinkIntegrationTest)
#include "link_integration_test.moc"
