// The real serial port on a pseudo-terminal, with the module simulator on the far side.
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStringList>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "qt/qt_serial.h"
#include "tests/support/pty_module.h"

using platform::qt::QtSerialPort;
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

// The port's diagnostics while it lives.
class Messages {
public:
    QStringList lines() const {
        QStringList out;
        for (const std::string& line : capture_.lines()) out.append(QString::fromStdString(line));
        return out;
    }

private:
    diagnostics::Capture capture_;
};

QString Native(const std::string& s) { return QString::fromStdString(s); }

QString GoneLine(const std::string& device) {
    return "serial port " + Native(device) + " went away (the device was removed or its other end closed)";
}

// The pieces every test needs: simulator, device directory, port on number 1.
struct Rig {
    sim::PtyModule module;
    sim::PtyDeviceDir dir{module.slavePath()};
    QtSerialPort port{dir.dirs()};
    QSerialPort* inner() { return port.findChild<QSerialPort*>(); }
};

// Fills the line towards the simulator through a second descriptor of the device, opened
// before the port takes the device for itself, so that the port's next write finds no
// room until the simulator reads again.
class Filler {
public:
    explicit Filler(const std::string& device) : fd_(::open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK)) {}
    ~Filler() {
        if (fd_ >= 0) ::close(fd_);
    }
    Filler(const Filler&) = delete;
    Filler& operator=(const Filler&) = delete;

    bool fillLine(sim::PtyModule& module) {
        if (fd_ < 0) return false;
        module.setReading(false);
        // One byte wakes a reader that was waiting for data; it reads it and then stops. A
        // reader that had not got that far stops without reading it.
        if (::write(fd_, "\x5A", 1) != 1) return false;
        written_ = 1;
        (void)module.waitForBytes(1, 1s);
        std::this_thread::sleep_for(50ms);
        // The kernel moves what it took on to the reading side's queue a little later and
        // then takes more: the line is full once a while passes without room for a byte.
        for (int quiet = 0; quiet < 3;) {
            const std::size_t before = written_;
            if (!fillOnce()) return false;
            quiet = written_ == before ? quiet + 1 : 0;
            std::this_thread::sleep_for(30ms);
        }
        return written_ > 1;
    }
    // Bytes put on the line, the first one (perhaps read by the simulator) included.
    std::size_t written() const { return written_; }

private:
    // Down to single bytes: the kernel may still take a little after refusing a block.
    bool fillOnce() {
        const std::string chunk(4096, '\x5A');
        for (std::size_t size = chunk.size(); size > 0; size /= 4) {
            for (;;) {
                const ssize_t n = ::write(fd_, chunk.data(), size);
                if (n > 0) {
                    written_ += static_cast<std::size_t>(n);
                    continue;
                }
                if (n < 0 && errno != EAGAIN) return false;
                break;
            }
        }
        return true;
    }

    int fd_;
    std::size_t written_ = 0;
};

std::string FileBytes(const char* path) {
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Where Qt keeps the lock file of an open port: found, not computed, so the test does not
// depend on the code under test.
QString LockFileOf(const QSerialPort& port) {
    QString name = port.portName();
    name.replace('/', '_');
    for (const char* dir : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"}) {
        const QString path = QString::fromLatin1(dir) + "/LCK.." + name;
        if (QFile::exists(path)) return path;
    }
    return {};
}

// Opens port 1 in a child process without an administrator's rights (as nobody, when the
// test runs as root) and returns the diagnostics it reported.
QStringList OpenInUnprivilegedChild(const platform::SerialDeviceDirs& dirs) {
    int out[2];
    if (::pipe(out) != 0) return {"pipe failed"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const auto say = [&](const std::string& text) {
            const std::string line = text + '\n';
            (void)!::write(out[1], line.data(), line.size());
        };
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            say("cannot drop the administrator's rights");
            ::_exit(1);
        }
        const diagnostics::Capture capture;
        bool opened = false;
        {
            QtSerialPort port(dirs);
            opened = port.open();
        }
        for (const std::string& line : capture.lines()) say(line);
        if (opened) say("opened");
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return QString::fromStdString(text).split('\n', Qt::SkipEmptyParts);
}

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

    void writeTimeOutIsOneSecondAndOneSecondPerByte_data() {
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("empty") << qulonglong(0) << qint64(1000);
        QTest::newRow("one byte") << qulonglong(1) << qint64(2000);
        QTest::newRow("begin frame") << qulonglong(9) << qint64(10000);
        QTest::newRow("longest entry frame") << qulonglong(54) << qint64(55000);
    }
    void writeTimeOutIsOneSecondAndOneSecondPerByte() {
        QFETCH(qulonglong, bytes);
        QFETCH(qint64, ms);
        QCOMPARE(QtSerialPort::writeTimeoutMs(bytes), ms);
    }

    // A frame that waits longer than a flat second for room on the line still goes out
    // whole: a long frame at a low baud rate takes that long.
    void slowWriteCompletesWithinItsTimeOut() {
        Rig rig;
        Filler filler(rig.module.slavePath());
        QVERIFY(rig.port.open());
        QVERIFY(filler.fillLine(rig.module));
        const std::string frame = "\xF7\xF4\x01\x01\x01" + std::string(49, '\x3C');
        std::thread drain([&] {
            std::this_thread::sleep_for(1500ms);
            rig.module.setReading(true);
        });
        QElapsedTimer t;
        t.start();
        const bool written = rig.port.send(frame);
        const qint64 took = t.elapsed();
        drain.join();
        QVERIFY2(written, qPrintable(QString::number(took)));
        QVERIFY2(took >= 1200, qPrintable(QString::number(took)));  // it did wait for the line
        QVERIFY(rig.module.waitForBytes(filler.written() + frame.size(), 5s));
        QCOMPARE(rig.module.receivedBytes().substr(filler.written()), frame);
    }

    void writeThatCannotCompleteTimesOutAndLeavesNothingBehind() {
        Rig rig;
        Filler filler(rig.module.slavePath());
        QVERIFY(rig.port.open());
        QVERIFY(filler.fillLine(rig.module));
        QElapsedTimer t;
        t.start();
        QVERIFY(!rig.port.send("\x01\x02"));
        const qint64 took = t.elapsed();
        QVERIFY2(took >= 2900 && took < 8000, qPrintable(QString::number(took)));
        QVERIFY(rig.port.isOpen());  // a slow line is no dead device

        // The frame must not follow later: the next one comes right after what the line
        // still held (dropping the frame may drop some of that too).
        rig.module.setReading(true);
        std::this_thread::sleep_for(200ms);
        QTest::qWait(200);  // give a leftover write buffer its chance to drain
        QVERIFY(rig.port.send("\xAB\xCD"));
        const auto endsWithFrame = [&] {
            const std::string got = rig.module.receivedBytes();
            return got.size() >= 2 && got.compare(got.size() - 2, 2, "\xAB\xCD") == 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(endsWithFrame(), 5000);
        std::this_thread::sleep_for(200ms);
        QTest::qWait(100);
        const std::string got = rig.module.receivedBytes();
        QVERIFY(got.size() <= filler.written() + 2);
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
        Messages log;
        QVERIFY(!rig.port.open());
        QVERIFY(!rig.port.isOpen());  // the open port was closed by the attempt
        QVERIFY(!rig.port.send("\x01"));
        QVERIFY(!rig.port.open());  // and a second attempt fails the same way
        QCOMPARE(log.lines(),
                 QStringList{"cannot open serial port 2: this machine has no serial device with that number"});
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
        int lost = 0;
        connect(&rig.port, &QtSerialPort::lost, &scope, [&] {
            QVERIFY(!rig.port.isOpen());
            ++lost;
        });
        QVERIFY(rig.port.open());
        rig.port.close();  // a close of our own is no loss
        QVERIFY(rig.port.open());
        QTest::qWait(50);
        QCOMPARE(lost, 0);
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

        QCOMPARE(closes, 2);
        QCOMPARE(lost, 1);
        QCOMPARE(notOpen, 0);
        QVERIFY2(failures - failuresAfterOpen <= 3, qPrintable(QString::number(failures - failuresAfterOpen)));
        QVERIFY2(cpu < 0.5 * wallSeconds, qPrintable(QString("cpu %1 s in %2 s").arg(cpu).arg(wallSeconds)));
        QVERIFY(!rig.port.send("\x01"));

        // Closing again, explicitly, is a no-op rather than a NotOpenError.
        rig.port.close();
        QCOMPARE(notOpen, 0);
        QCOMPARE(closes, 2);
        QVERIFY(!rig.port.open());  // port 1 is gone
        QTest::qWait(50);
        QCOMPARE(lost, 1);
    }

    // Why a port did not open goes to the diagnostics with the device's path; the screen
    // has its fixed texts.
    void failedOpenTellsTheDeviceAndTheReason() {
        Rig rig;
        rig.port.setBaudRate(0);
        const QString device = QRegularExpression::escape(QString::fromStdString(rig.dir.linkPath()));
        Messages log;
        QVERIFY(!rig.port.open());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(QRegularExpression("^cannot open serial port 1 \\(" + device + "\\): baud rate 0 .+")
                     .match(log.lines()[0])
                     .hasMatch(),
                 qPrintable(log.lines()[0]));

        // The device node is there, but leads nowhere any more.
        rig.port.setBaudRate(9600);
        rig.module.closeFarSide();
        QVERIFY(!rig.port.open());
        QCOMPARE(log.lines().size(), 2);
        QVERIFY2(QRegularExpression("^cannot open serial port 1 \\(" + device +
                                    "\\): .*(No such file|not exist|not found).*")
                     .match(log.lines()[1])
                     .hasMatch(),
                 qPrintable(log.lines()[1]));
        rig.dir.removeLink();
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

    // Port numbers count the machine's devices: which one an open took is in the diagnostics.
    void openTellsWhichDeviceTheNumberStandsFor() {
        Rig rig;
        Messages log;
        QVERIFY(rig.port.open());
        QCOMPARE(log.lines(), QStringList{"serial port 1 is " + Native(rig.dir.linkPath())});
    }

    // A port held by another copy of the tool (or any program taking the same lock file)
    // is in use, not forbidden: the line says so, and who holds it.
    void portHeldThroughTheLockFileSaysInUseAndByWhom_data() {
        QTest::addColumn<bool>("otherProcess");
        QTest::newRow("second port in this process") << false;
        QTest::newRow("lock file of another process") << true;
    }
    void portHeldThroughTheLockFileSaysInUseAndByWhom() {
        QFETCH(bool, otherProcess);
        Rig rig;
        QtSerialPort holder(rig.dir.dirs());
        QVERIFY(holder.open());
        const QString lockFile = LockFileOf(*holder.findChild<QSerialPort*>());
        QVERIFY2(!lockFile.isEmpty(), "precondition: Qt took a lock file");

        qint64 pid = QCoreApplication::applicationPid();
        QString name = QString::fromLocal8Bit(FileBytes("/proc/self/comm")).trimmed();
        pid_t child = -1;
        if (otherProcess) {
            // Written as Qt writes it (process id, program, host), for a live process.
            holder.close();
            QVERIFY(!QFile::exists(lockFile));
            char sleepName[] = "sleep", seconds[] = "60";
            char* argv[] = {sleepName, seconds, nullptr};
            QCOMPARE(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
            pid = child;
            name = QStringLiteral("sleep");
            QFile f(lockFile);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
            f.write(QStringLiteral("%1\nsleep\n%2\n").arg(pid).arg(QSysInfo::machineHostName()).toUtf8());
            f.close();
        }
        const auto cleanUp = qScopeGuard([&] {
            if (child <= 0) return;
            QFile::remove(lockFile);
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        });

        Messages log;
        QVERIFY(!rig.port.open());
        QCOMPARE(log.lines(),
                 QStringList{QStringLiteral("cannot open serial port 1 (%1): the port is in use by process %2 (%3)")
                                 .arg(Native(rig.dir.linkPath()))
                                 .arg(pid)
                                 .arg(name)});
    }

    // Exclusive mode (what Qt sets on every port it opens) refuses a second opener with
    // EBUSY, except to an administrator: the opener runs as nobody in a child process.
    void deviceHeldExclusivelySaysInUse() {
        Rig rig;
        const int held = ::open(rig.module.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(held >= 0);
        QCOMPARE(::ioctl(held, TIOCEXCL), 0);
        const auto release = qScopeGuard([&] {
            ::ioctl(held, TIOCNXCL);
            ::close(held);
        });
        // Reachable by nobody: the folders and the device itself.
        const std::string root = rig.dir.devDir().substr(0, rig.dir.devDir().rfind('/'));
        for (const std::string& path : {root, rig.dir.devDir(), rig.dir.sysDir()})
            QCOMPARE(::chmod(path.c_str(), 0755), 0);
        QCOMPARE(::chmod(rig.module.slavePath().c_str(), 0666), 0);

        const QStringList lines = OpenInUnprivilegedChild(rig.dir.dirs());
        QCOMPARE(lines, QStringList{QStringLiteral("cannot open serial port 1 (%1): the port is in use by another "
                                                   "process, which holds it exclusively")
                                        .arg(Native(rig.dir.linkPath()))});
    }

    // However Qt learns of it (a hang-up seen by the event loop, a read that found no data
    // first, a write to the dead device), a lost port reads the same.
    void lostPortAlwaysReadsTheSame_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("idle") << 0;
        QTest::newRow("after receiving") << 1;
        QTest::newRow("during send") << 2;
    }
    void lostPortAlwaysReadsTheSame() {
        QFETCH(int, how);
        for (int round = 0; round < 4; ++round) {
            Rig rig;
            Recorder rec(rig.port);
            QVERIFY(rig.port.open());
            if (how == 1) {
                QVERIFY(rig.module.send("\x01\x02"));
                QTRY_COMPARE(rec.bytes.size(), size_t(2));
            }
            Messages log;
            rig.module.closeFarSide();
            if (how == 2) QVERIFY(!rig.port.send("\xFD"));
            QTRY_VERIFY(!rig.port.isOpen());
            QTest::qWait(20);
            QCOMPARE(log.lines(), QStringList{GoneLine(rig.dir.linkPath())});
            rig.dir.removeLink();
        }
    }

    // The logic retries a failed open at once: the press still prints one line. A press
    // after the event loop ran prints its own.
    void failedOpenRetriedAtOncePrintsOnce_data() {
        QTest::addColumn<bool>("deviceMissing");
        QTest::newRow("no device with that number") << false;
        QTest::newRow("the device does not exist") << true;
    }
    void failedOpenRetriedAtOncePrintsOnce() {
        QFETCH(bool, deviceMissing);
        Rig rig;
        if (deviceMissing)
            rig.dir.relink(rig.dir.devDir() + "/nothing-here");
        else
            rig.port.setPortNumber(2);
        Messages log;
        QVERIFY(!rig.port.open());
        QVERIFY(!rig.port.open());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines()[0].startsWith("cannot open serial port "), qPrintable(log.lines()[0]));

        QCoreApplication::processEvents();
        QVERIFY(!rig.port.open());
        QVERIFY(!rig.port.open());
        QCOMPARE(log.lines().size(), 2);
        QCOMPARE(log.lines()[1], log.lines()[0]);
    }

    // The loss of the port's previous device, still queued when the port is opened again,
    // must not reach whoever shows the port: the new port is open and stays so.
    void lossQueuedBeforeAReopenIsVoid_data() {
        QTest::addColumn<bool>("seenBySend");
        QTest::newRow("seen by the event loop") << false;
        QTest::newRow("seen by a send") << true;
    }
    void lossQueuedBeforeAReopenIsVoid() {
        QFETCH(bool, seenBySend);
        Rig rig;
        sim::PtyModule next;
        Recorder rec(rig.port);
        int lost = 0;
        bool reopened = false;
        QObject scope;  // dies first: no counter is touched after it is gone
        connect(&rig.port, &QtSerialPort::lost, &scope, [&] { ++lost; });
        const auto reopen = [&] {
            reopened = true;
            rig.dir.relink(next.slavePath());
            return rig.port.open();
        };
        // Connected after the port's own handler: runs once it has closed the port and
        // queued the loss.
        bool farSideClosed = false;
        connect(rig.inner(), &QSerialPort::errorOccurred, &scope, [&] {
            if (farSideClosed && !seenBySend && !reopened && !rig.port.isOpen()) QVERIFY(reopen());
        });
        QVERIFY(rig.port.open());

        farSideClosed = true;
        rig.module.closeFarSide();
        if (seenBySend) {
            QVERIFY(!rig.port.send("\xFD"));
            QVERIFY(!rig.port.isOpen());
            QVERIFY(reopen());
        }
        QTRY_VERIFY_WITH_TIMEOUT(reopened, 5000);
        QTest::qWait(200);
        QCOMPARE(lost, 0);
        QVERIFY(rig.port.isOpen());
        QVERIFY(next.send("\x42"));
        QTRY_COMPARE(rec.bytes, std::vector<int>{0x42});
        QVERIFY(rig.port.send("\x43"));
        QVERIFY(next.waitForBytes(1, 5s));
        QCOMPARE(next.receivedBytes(), std::string("\x43"));
    }
};

QTEST_GUILESS_MAIN(SerialPortTest)
#include "serial_port_test.moc"
