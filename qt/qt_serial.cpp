#include "qt/qt_serial.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <poll.h>

#include "diagnostics/diagnostics.h"
#include "platform/platform.h"

namespace platform::qt {

namespace {
// The port's write time-outs: a constant and a multiplier per byte.
constexpr qint64 kWriteTimeoutConstantMs = 1000;
constexpr qint64 kWriteTimeoutPerByteMs = 1000;

QString FromNative(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

// What is printed about the port goes where the logic's lines go, as UTF-8.
void Report(const QString& line) { diagnostics::Report(line.toStdString()); }

QString FileText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(f.read(4096));
}

// Who holds the lock file Qt SerialPort takes for a device: a file named after the port in
// the first of these folders that has it, whose first line is the holder's process id (as
// text, padded or not). The folders are the ones, in the order, where Qt looks.
QString LockHolder(const QString& portName) {
    QString fileName = portName;
    fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
    fileName.prepend(QLatin1String("/LCK.."));
    const QStringList dirs = {QStringLiteral("/var/lock"),
                              QStringLiteral("/etc/locks"),
                              QStringLiteral("/var/spool/locks"),
                              QStringLiteral("/var/spool/uucp"),
                              QStringLiteral("/tmp"),
                              QStringLiteral("/var/tmp"),
                              QStringLiteral("/var/lock/lockdev"),
                              QStringLiteral("/run/lock"),
                              QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
    for (const QString& dir : dirs) {
        if (!QFile::exists(dir + fileName)) continue;
        bool ok = false;
        const qint64 pid = FileText(dir + fileName).section(QLatin1Char('\n'), 0, 0).trimmed().toLongLong(&ok);
        if (!ok || pid <= 0) return {};
        const QString name = FileText(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed();
        return name.isEmpty() ? QStringLiteral("process %1").arg(pid)
                              : QStringLiteral("process %1 (%2)").arg(QString::number(pid), name);
    }
    return {};
}
}  // namespace

QtSerialPort::QtSerialPort(platform::SerialDeviceDirs dirs, QObject* parent)
    : QObject(parent), dirs_(std::move(dirs)), port_(new QSerialPort(this)) {
    connect(port_, &QSerialPort::readyRead, this, &QtSerialPort::onReadyRead);
    connect(port_, &QSerialPort::errorOccurred, this, &QtSerialPort::onErrorOccurred);
}

QtSerialPort::~QtSerialPort() { close(); }

void QtSerialPort::setPortNumber(int n) { portNumber_ = platform::rules::ClampPortNumber(n); }

int QtSerialPort::portNumber() const { return portNumber_; }

void QtSerialPort::setBaudRate(int b) { baudRate_ = platform::rules::ClampBaudRate(b); }

int QtSerialPort::baudRate() const { return baudRate_; }

bool QtSerialPort::isOpen() const { return port_->isOpen(); }

bool QtSerialPort::open() {
    close();
    device_.clear();

    const std::string device = platform::ResolveSerialDevice(portNumber_, dirs_);
    if (device.empty()) {
        reportFailure(device, QStringLiteral("this machine has no serial device with that number"));
        return false;
    }
    // B0 is the terminal layer's "hang up" (it drops DTR) rather than a speed; no line
    // runs at 0 baud, so the open fails here instead of being left to the driver.
    if (baudRate_ <= 0) {
        reportFailure(device, QStringLiteral("baud rate %1 is not a line speed").arg(baudRate_));
        return false;
    }

    // By path: pseudo-terminals are never listed by QSerialPortInfo, and a path is what
    // the port number resolves to anyway.
    device_ = FromNative(device);
    port_->setPortName(device_);
    port_->setBaudRate(baudRate_);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {  // includes a rate the driver refuses
        reportFailure(device, openFailureReason());
        return false;
    }

    // The device may fail the very first requests (an adapter on its way out); the port is
    // then closed from onErrorOccurred, and nothing more may be asked of it.
    opening_ = true;
    openError_.clear();
    // A pseudo-terminal has no modem lines (ENOTTY); the port works all the same.
    port_->setRequestToSend(true);
    // Whatever waits in the kernel's input queue came before we opened: a real UART
    // receives nothing while closed, but a pseudo-terminal keeps what was written to it.
    if (port_->isOpen()) port_->clear(QSerialPort::Input);
    if (port_->isOpen()) port_->clearError();
    opening_ = false;
    if (!port_->isOpen()) {
        reportFailure(device, openError_);
        return false;
    }

    // Port numbers count the machine's devices; with a built-in UART, 1 is not the adapter.
    lastFailure_.clear();
    Report(QStringLiteral("serial port %1 is %2").arg(QString::number(portNumber_), device_));
    return true;
}

QString QtSerialPort::openFailureReason() const {
    QString qtReason = port_->errorString();
    if (port_->error() != QSerialPort::PermissionError) return qtReason;
    // Both are Qt's "permission" errors, but no group membership helps against them.
    if (qtReason == QSerialPort::tr("Permission error while locking the device")) {
        const QString holder = LockHolder(port_->portName());
        return holder.isEmpty() ? QStringLiteral("the port is in use by another process")
                                : QStringLiteral("the port is in use by %1").arg(holder);
    }
    if (qtReason == qt_error_string(EBUSY))
        return QStringLiteral("the port is in use by another process, which holds it exclusively");
    return qtReason;
}

void QtSerialPort::close() {
    ++generation_;
    pending_.clear();
    pendingPos_ = 0;
    closeDevice();
}

void QtSerialPort::closeDevice() {
    // QSerialPort::close() on a closed port reports NotOpenError, and closing can itself
    // report errors; either would bring us back here.
    if (closing_ || !port_->isOpen()) return;
    closing_ = true;
    port_->close();
    closing_ = false;
}

bool QtSerialPort::send(std::string_view bytes) {
    if (!port_->isOpen()) return false;
    if (bytes.empty()) return true;

    const auto size = static_cast<qint64>(bytes.size());
    emit sending(size);
    if (port_->write(bytes.data(), size) != size) {
        if (port_->isOpen()) port_->clear(QSerialPort::Output);
        return false;
    }

    // waitForBytesWritten() also reads and emits readyRead from inside this call; that is
    // harmless because onReadyRead() only buffers (delivery waits for the event loop).
    const QDeadlineTimer deadline(writeTimeoutMs(bytes.size()));
    while (port_->isOpen() && port_->bytesToWrite() > 0 && !deadline.hasExpired()) {
        const int waitMs = static_cast<int>(qMax<qint64>(1, deadline.remainingTime()));
        if (!port_->waitForBytesWritten(waitMs)) break;
    }
    if (!port_->isOpen()) return false;
    if (port_->bytesToWrite() > 0) {
        // A frame that did not go out in time must not trickle out later, between or
        // inside the frames that follow it.
        port_->clear(QSerialPort::Output);
        return false;
    }
    return true;
}

qint64 QtSerialPort::writeTimeoutMs(std::size_t bytes) {
    // A frame is at most a few dozen bytes; the cap only keeps the sum from overflowing.
    const auto n = static_cast<qint64>(qMin<std::size_t>(bytes, 1u << 30));
    return kWriteTimeoutConstantMs + kWriteTimeoutPerByteMs * n;
}

void QtSerialPort::onReadyRead() {
    const QByteArray data = port_->readAll();
    if (data.isEmpty()) return;
    const bool idle = pendingPos_ == pending_.size();
    pending_.append(data);
    // Queued, never direct: readyRead also fires inside send() (waitForBytesWritten), and
    // a byte handler running in the middle of a write is exactly what must not happen.
    if (idle) {
        const std::uint64_t generation = generation_;
        QMetaObject::invokeMethod(
            this, [this, generation] { deliver(generation); }, Qt::QueuedConnection);
    }
}

void QtSerialPort::deliver(std::uint64_t generation) {
    QPointer<QtSerialPort> self(this);
    // Handlers may close or reopen the port, or even delete it; both end this delivery.
    while (self && generation == generation_ && pendingPos_ < pending_.size()) {
        const int byte = static_cast<unsigned char>(pending_.at(pendingPos_++));
        if (pendingPos_ == pending_.size()) {
            pending_.clear();
            pendingPos_ = 0;
        }
        emit byteReceived(byte);
    }
}

void QtSerialPort::onErrorOccurred(QSerialPort::SerialPortError error) {
    // The device went away (adapter pulled, far side of a pseudo-terminal closed). Qt
    // keeps reporting it from every read notification, tens of thousands of times a
    // second, until the port is closed, so the first report closes it. Bytes received
    // before that stay due: they did arrive.
    //
    // ReadError alone proves nothing, though. Qt opens the tty with VMIN = VTIME = 0, where
    // a read that finds nothing returns 0, and Qt takes any 0 for an error. That happens
    // whenever send() has already taken the bytes whose arrival woke the read notifier
    // (waitForBytesWritten reads too): a stale notification, on a perfectly good port.
    // Only a hang-up tells a dead device from that.
    if (!port_->isOpen() || closing_) return;
    if (error != QSerialPort::ResourceError && !(error == QSerialPort::ReadError && deviceHungUp())) return;
    if (opening_) {
        openError_ = port_->errorString();
        closeDevice();
        return;
    }
    closeDevice();
    // One wording whatever Qt made of it: its error text comes from whichever call set
    // errno last (a hang-up is a read of 0 bytes), "Resource temporarily unavailable" as often as not.
    lastFailure_.clear();
    Report(QStringLiteral("serial port %1 went away (the device was removed or its other end closed)").arg(device_));
    // Queued behind the deliveries of what had arrived, and void once the port is opened
    // or closed again by its owner.
    const std::uint64_t generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == generation_) emit lost();
        },
        Qt::QueuedConnection);
}

void QtSerialPort::reportFailure(const std::string& device, const QString& reason) {
    // The screen only says the port is not open; why, and which device it was, goes where
    // a user or an administrator can look it up.
    const QString line =
        device.empty() ? QStringLiteral("cannot open serial port %1: %2").arg(QString::number(portNumber_), reason)
                       : QStringLiteral("cannot open serial port %1 (%2): %3")
                             .arg(QString::number(portNumber_), FromNative(device), reason);
    if (line == lastFailure_) return;
    lastFailure_ = line;
    if (!forgetQueued_) {
        forgetQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                forgetQueued_ = false;
                lastFailure_.clear();
            },
            Qt::QueuedConnection);
    }
    Report(line);
}

bool QtSerialPort::deviceHungUp() const {
    const int fd = port_->handle();
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0) return false;  // asked again at the next notification
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace platform::qt
