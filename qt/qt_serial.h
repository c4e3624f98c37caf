// The tool's serial port on Qt SerialPort: opened by port number (devices/serial_ports.h),
// 8 data bits, no parity, one stop bit, no flow control, RTS raised; synchronous writes;
// received bytes handed over one signal per byte from the event loop.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <cstdint>
#include <string_view>

#include "devices/serial_ports.h"

namespace platform::qt {

class QtSerialPort : public QObject {
    Q_OBJECT
public:
    explicit QtSerialPort(platform::SerialDeviceDirs dirs, QObject* parent = nullptr);
    ~QtSerialPort() override;

    // Stored only; they take effect at the next open().
    void setPortNumber(int n);  // below 1 gives 1
    int portNumber() const;
    void setBaudRate(int b);  // negative gives 0
    int baudRate() const;

    int dataBits() const { return 8; }
    int stopBits() const { return 1; }  // stop-bit code: 1 one, 2 one and a half, 3 two
    bool parityCheck() const { return false; }

    // Closes an open port first (received bytes not yet delivered are dropped), then opens
    // the device of portNumber(). A baud rate of 0 never opens: to a tty it means "hang up".
    bool open();
    void close();
    bool isOpen() const;

    // Returns once the bytes are handed to the driver (true) or the port is closed, the
    // write failed or writeTimeoutMs() passed (false). No bytes on an open port: true.
    bool send(std::string_view bytes);
    // The port's total write time-out: 1000 ms and 1000 ms more per byte.
    static qint64 writeTimeoutMs(std::size_t bytes);

signals:
    // Right before send() hands `bytes` to the device: a time taken here cannot be later
    // than the write, which is what a pause after it is measured from.
    void sending(qint64 bytes);
    // One per received byte, in order, always from the event loop.
    void byteReceived(int byte);
    // The device went away while open and the port was closed; from the event loop, after
    // the bytes received before it. Not for a close() or open() of our own.
    void lost();

private:
    void onReadyRead();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    void deliver(std::uint64_t generation);
    void closeDevice();
    bool deviceHungUp() const;
    QString openFailureReason() const;
    void reportFailure(const std::string& device, const QString& reason);

    platform::SerialDeviceDirs dirs_;
    QSerialPort* port_;  // child, so it goes with us
    int portNumber_ = 1;
    int baudRate_ = 9600;

    QByteArray pending_;  // read; bytes from pendingPos_ on are not yet delivered
    qsizetype pendingPos_ = 0;
    std::uint64_t generation_ = 0;  // bumped by every close()/open(): older deliveries are void
    bool closing_ = false;
    QString device_;  // the path opened, for what is printed about it

    // The device failed the port's first requests, inside open(): a failed open, no loss.
    bool opening_ = false;
    QString openError_;

    // The logic retries a failed open at once; the retry's identical failure says nothing
    // new. Forgotten once the event loop runs again, so the next click prints its own.
    QString lastFailure_;
    bool forgetQueued_ = false;
};

}  // namespace platform::qt
