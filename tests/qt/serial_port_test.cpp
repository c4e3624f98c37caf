// The real serial port on a pseudo-terminal, with the module simulator on the far side.
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTest>
#include <QTimer>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/qt_serial.h"
#include "tests/support/pty_module.h"

using namespace std::chrono_literals;
using namespace std::string_literals;  // "\x00"s keeps its NUL

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string AllByteValues() {
    std::string s;
    for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
    return s;
}

// Records every byteReceived, and whether it came while send() was running.
struct Recorder {
    explicit Recorder(QtSerialPort& port) {
        QObject::connect(&port, &QtSerialPort::byteReceived, [this](int b) {
            bytes.push_back(b);
            if (inSend) ++duringSend;
        });
    }
    std::vector<int> bytes;
    bool inSend = false;
    int duringSend = 0;
};

// The pieces every test needs: simulator, device directory, port on number 1.
struct Rig {
    sim::PtyModule module;
    sim::PtyDeviceDir dir{module.slavePath()};
    QtSerialPort port{dir.dirs()};
    QSerialPort* inner() { return port.findChild<QSerialPort*>(); }
};

}  // namespace

class SerialPortTest : public QObject {
    Q_OBJECT
private slots:
    void settingsAndClamps() {
        Rig rig;
        QCOMPARE(rig.port.portNumber(), 1);
        QCOMPARE(rig.port.baudRate(), 9600);
        rig.port.setPortNumber(-5);
        QCOMPARE(rig.port.portNumber(), 1);
        rig.port.setPortNumber(0);
        QCOMPARE(rig.port.portNumber(), 1);
        rig.port.setPortNumber(3);
        QCOMPARE(rig.port.portNumber(), 3);
        rig.port.setBaudRate(-1);
        QCOMPARE(rig.port.baudRate(), 0);
        rig.port.setBaudRate(115200);
        QCOMPARE(rig.port.baudRate(), 115200);
        QCOMPARE(rig.port.dataBits(), 8);
        QCOMPARE(rig.port.stopBits(), 1);
        QCOMPARE(rig.port.parityCheck(), false);
        QVERIFY(!rig.port.isOpen());
        QVERIFY(!rig.port.send("\x01"));  // closed
    }

    void framesArriveByteExact() {
        Rig rig;
        rig.port.setPortNumber(0);  // clamps to 1: the pty
        QVERIFY(rig.port.open());
        QVERIFY(rig.port.isOpen());

        // Every byte value, CR, LF, XON/XOFF and DEL among them: the terminal layer would
        // turn or eat some of them if either side were not raw.
        const std::string all = AllByteValues();
        const std::string frame = "\xFD\x66\x66\x66\x66\xAA\xAA\xAA\xBF";
        QVERIFY(rig.port.send(all));
        QVERIFY(rig.port.send(frame));
        QVERIFY(rig.port.send(""));  // nothing to write on an open port: success
        QVERIFY(rig.module.waitForBytes(all.size() + frame.size(), 5s));
        std::this_thread::sleep_for(50ms);  // nothing more may follow
        QCOMPARE(rig.module.receivedBytes(), all + frame);
    }

    void receivedBytesOnePerSignalInOrder() {
        Rig rig;
        Recorder rec(rig.port);
        QVERIFY(rig.port.open());
        QVERIFY(rig.module.send("\x01\x77\x88\x03"));
        QTRY_COMPARE(rec.bytes.size(), size_t(4));
        QCOMPARE(rec.bytes, (std::vector<int>{0x01, 0x77, 0x88, 0x03}));

        QVERIFY(rig.module.send(AllByteValues()));
        QTRY_COMPARE(rec.bytes.size(), size_t(4 + 256));
        for (int b = 0; b < 256; ++b) QCOMPARE(rec.bytes[size_t(4 + b)], b);
    }

    void repliesAreNeverDeliveredInsideSend() {
        Rig rig;
        Recorder rec(rig.port);
        int readsInsideSend = 0;
        QObject scope;  // dies first: no counter is touched after it is gone
        connect(rig.inner(), &QSerialPort::readyRead, &scope, [&] { readsInsideSend += rec.inSend ? 1 : 0; });
        QVERIFY(rig.port.open());

        // The reply is already waiting when the frame goes out, so the write's own wait
        // sees the port readable and reads it.
        QVERIFY(rig.module.send("\x01\x77\x88\x03"));
        std::this_thread::sleep_for(100ms);
        rec.inSend = true;
        QVERIFY(rig.port.send("\xFD\x01"));
        rec.inSend = false;
        QVERIFY2(readsInsideSend > 0, "precondition: the write read the reply");
        QCOMPARE(rec.bytes.size(), size_t(0));

        QTRY_COMPARE(rec.bytes.size(), size_t(4));
        QCOMPARE(rec.duringSend, 0);
        QCOMPARE(rec.bytes, (std::vector<int>{0x01, 0x77, 0x88, 0x03}));
    }

    void reopenDropsUndeliveredBytes() {
        Rig rig;
        Recorder rec(rig.port);
        int readsInsideSend = 0;
        QObject scope;  // dies first: no counter is touched after it is gone
        connect(rig.inner(), &QSerialPort::readyRead, &scope, [&] { readsInsideSend += rec.inSend ? 1 : 0; });
        QVERIFY(rig.port.open());

        // Read by the port (inside send), not yet delivered: the reopen voids them.
        QVERIFY(rig.module.send("\x11\x22\x33"));
        std::this_thread::sleep_for(100ms);
        rec.inSend = true;
        QVERIFY(rig.port.send("\x00"s));
        rec.inSend = false;
        QVERIFY2(readsInsideSend > 0, "precondition: the bytes were read before the reopen");
        QVERIFY(rig.port.open());
        QTest::qWait(200);
        QCOMPARE(rec.bytes.size(), size_t(0));

        // Bytes the far side wrote while the port was closed wait in the pty; they are
        // not this opening's either.
        rig.port.close();
        QVERIFY(!rig.port.isOpen());
        QVERIFY(rig.module.send("\x44\x55"));
        std::this_thread::sleep_for(50ms);
        QVERIFY(rig.port.open());
        QTest::qWait(200);
        QCOMPARE(rec.bytes.size(), size_t(0));

        // The simulator survived all that, both ways.
        QVERIFY(rig.module.send("\x66"));
        QTRY_COMPARE(rec.bytes, std::vector<int>{0x66});
        QVERIFY(rig.port.send("\x77"));
        QVERIFY(rig.module.waitForBytes(2, 5s));
        QCOMPARE(rig.module.receivedBytes(), "\x00\x77"s);
    }

    void scriptedReplyToAFrame() {
        Rig rig;
        Recorder rec(rig.port);
        rig.module.replyWhen("\xFD\x66\xBF", "\x05\x77\x88\x00"s);
        QVERIFY(rig.port.open());
        QVERIFY(rig.port.send("\xFD\x66\xBF"));
        QTRY_COMPARE(rec.bytes, (std::vector<int>{0x05, 0x77, 0x88, 0x00}));
        QCOMPARE(rec.duringSend, 0);
    }

    void writeThatCannotCompleteTimesOutAndLeavesNothingBehind() {
        Rig rig;
        QVERIFY(rig.port.open());
        rig.module.setReading(false);
        const std::string block(1 << 20, '\x5A');  // far more than the kernel buffers
        QElapsedTimer t;
        t.start();
        QVERIFY(!rig.port.send(block));
        const qint64 took = t.elapsed();
        QVERIFY2(took >= 900 && took < 5000, qPrintable(QString::number(took)));
        QVERIFY(rig.port.isOpen());  // a slow line is no dead device

        // The rest of the block must not follow later: the next frame comes right after
        // whatever the kernel had already taken.
        rig.module.setReading(true);
        std::this_thread::sleep_for(200ms);
        QTest::qWait(200);  // give a leftover write buffer its chance to drain
        QVERIFY(rig.port.send("\xAB\xCD"));
        QVERIFY(rig.module.waitForBytes(2, 5s));
        std::this_thread::sleep_for(200ms);
        QTest::qWait(100);
        const std::string got = rig.module.receivedBytes();
        QVERIFY2(got.size() < block.size(), qPrintable(QString::number(got.size())));
        QVERIFY(got.size() >= 2);
        QCOMPARE(got.substr(got.size() - 2), std::string("\xAB\xCD"));
        QVERIFY(got.substr(0, got.size() - 2).find_first_not_of('\x5A') == std::string::npos);
    }

    void sendBetweenReadinessAndReadKeepsThePortAlive_data() {
        QTest::addColumn<bool>("viaTimer");
        QTest::newRow("posted") << false;
        QTest::newRow("timer") << true;
    }
    void sendBetweenReadinessAndReadKeepsThePortAlive() {
        QFETCH(bool, viaTimer);
        Rig rig;
        Recorder rec(rig.port);
        QVERIFY(rig.port.open());
        for (int round = 0; round < 10; ++round) {
            QVERIFY(rig.module.send("\x01\x77\x88\x03"));
            std::this_thread::sleep_for(20ms);  // readable before the loop looks
            if (viaTimer)
                QTimer::singleShot(0, &rig.port, [&] { rig.port.send("\xFD"); });
            else
                QMetaObject::invokeMethod(
                    &rig.port, [&] { rig.port.send("\xFD"); }, Qt::QueuedConnection);
            QTest::qWait(30);
            QVERIFY2(rig.port.isOpen(), qPrintable(QString("round %1").arg(round)));
        }
        QTRY_COMPARE(rec.bytes.size(), size_t(40));
    }

    void missingPortNumberFails() {
        Rig rig;
        QVERIFY(rig.port.open());
        rig.port.setPortNumber(2);  // only ttyUSB0 exists
        QVERIFY(!rig.port.open());
        QVERIFY(!rig.port.isOpen());  // the open port was closed by the attempt
        QVERIFY(!rig.port.send("\x01"));
        QVERIFY(!rig.port.open());  // and a second attempt fails the same way
        rig.port.setPortNumber(1);
        QVERIFY(rig.port.open());
    }

    void baudRates_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<bool>("opens");
        QTest::newRow("9600") << 9600 << true;
        QTest::newRow("115200") << 115200 << true;
        QTest::newRow("0") << 0 << false;
    }
    void baudRates() {
        QFETCH(int, baud);
        QFETCH(bool, opens);
        Rig rig;
        rig.port.setBaudRate(baud);
        QCOMPARE(rig.port.open(), opens);
        QCOMPARE(rig.port.isOpen(), opens);
        if (!opens) return;
        QVERIFY(rig.port.send("\xAB\xC0"));
        QVERIFY(rig.module.waitForBytes(2, 5s));
        QCOMPARE(rig.module.receivedBytes(), std::string("\xAB\xC0"));
    }

    void farSideGoneClosesThePortOnce() {
        Rig rig;
        Recorder rec(rig.port);
        int failures = 0, notOpen = 0, closes = 0;
        QObject scope;  // dies first: no counter is touched after it is gone
        connect(rig.inner(), &QSerialPort::errorOccurred, &scope, [&](QSerialPort::SerialPortError e) {
            if (e == QSerialPort::NotOpenError)
                ++notOpen;
            else if (e != QSerialPort::NoError)
                ++failures;
        });
        connect(rig.inner(), &QIODevice::aboutToClose, &scope, [&] { ++closes; });
        QVERIFY(rig.port.open());
        const int failuresAfterOpen = failures;  // a pty cannot raise RTS: reported, harmless

        rig.module.closeFarSide();
        rig.dir.removeLink();
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = CpuSeconds();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.port.isOpen(), 5000);
        QTest::qWait(500);  // a storm, if any, would show here
        const double cpu = CpuSeconds() - cpu0;
        const double wallSeconds = double(wall.elapsed()) / 1000.0;

        QCOMPARE(closes, 1);
        QCOMPARE(notOpen, 0);
        QVERIFY2(failures - failuresAfterOpen <= 3, qPrintable(QString::number(failures - failuresAfterOpen)));
        QVERIFY2(cpu < 0.5 * wallSeconds, qPrintable(QString("cpu %1 s in %2 s").arg(cpu).arg(wallSeconds)));
        QVERIFY(!rig.port.send("\x01"));

        // Closing again, explicitly, is a no-op rather than a NotOpenError.
        rig.port.close();
        QCOMPARE(notOpen, 0);
        QCOMPARE(closes, 1);
        QVERIFY(!rig.port.open());  // port 1 is gone
    }

    void farSideGoneDuringSend() {
        Rig rig;
        int notOpen = 0;
        QObject scope;  // dies first: no counter is touched after it is gone
        connect(rig.inner(), &QSerialPort::errorOccurred, &scope, [&](QSerialPort::SerialPortError e) {
            if (e == QSerialPort::NotOpenError) ++notOpen;
        });
        QVERIFY(rig.port.open());
        rig.module.closeFarSide();
        // No event loop ran in between: send() itself meets the dead device.
        QElapsedTimer t;
        t.start();
        QVERIFY(!rig.port.send("\xFD\x66\x66\xBF"));
        QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!rig.port.isOpen());
        QVERIFY(!rig.port.send("\x01"));
        QCOMPARE(notOpen, 0);
    }

    void bytesReceivedBeforeTheDeviceVanishedAreStillDelivered() {
        Rig rig;
        Recorder rec(rig.port);
        QVERIFY(rig.port.open());
        // Read by the port first: a hang-up may flush what still waits in the kernel.
        QVERIFY(rig.module.send("\x01\x02"));
        std::this_thread::sleep_for(100ms);
        QVERIFY(rig.port.send("\x00"s));
        QCOMPARE(rec.bytes.size(), size_t(0));
        rig.module.closeFarSide();
        QTRY_VERIFY(!rig.port.isOpen());
        QTRY_COMPARE(rec.bytes, (std::vector<int>{0x01, 0x02}));
    }
};

QTEST_GUILESS_MAIN(SerialPortTest)
#include "serial_port_test.moc"
