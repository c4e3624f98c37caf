// A stand-in for the control module on the far side of a pseudo-terminal, for tests that
// drive a real serial port. Plain POSIX: both the GoogleTest and the Qt tests use it.
//
// What the pseudo-terminal does unless told otherwise, and why this class does what it does:
// - The terminal layer sits on the device side ("slave"). Until it is put into raw mode it
//   echoes, turns CR into LF and LF into CR LF, so bytes arrive altered; the constructor
//   makes it raw before anything is written. Raw mode stays while the master is open,
//   whoever opens or closes the device later.
// - When the last descriptor of the device side closes, reading the master fails with EIO
//   and poll() reports POLLHUP without end until someone opens the device again. The class
//   therefore keeps a descriptor of the device side open itself, so the tool under test can
//   close and reopen its port as often as it likes.
// - Bytes written towards the tool while its port is closed wait in the device side's input
//   queue and are read at the next open; closing does not discard them.
// - closeFarSide() closes the master: the device node disappears, and a port still open on
//   it reads end-of-file (poll: POLLIN|POLLHUP|POLLERR) and writes fail with EIO, as when an
//   adapter is pulled. The hang-up also discards what still waited in the input queue.
// - The number of a closed pseudo-terminal is soon given to the next one opened, by any
//   process: a link still naming /dev/pts/N then leads to a stranger's terminal. Remove
//   the link (PtyDeviceDir::removeLink) together with the far side.
#pragma once

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "devices/serial_ports.h"

namespace sim {

using Clock = std::chrono::steady_clock;

struct ReceivedByte {
    Clock::time_point time;  // when the simulator read it
    unsigned char byte;
};

class PtyModule {
public:
    // Throws std::runtime_error when no pseudo-terminal can be had.
    PtyModule();
    ~PtyModule();
    PtyModule(const PtyModule&) = delete;
    PtyModule& operator=(const PtyModule&) = delete;

    // The device the tool opens (/dev/pts/N).
    const std::string& slavePath() const { return slavePath_; }

    // Everything the tool has sent, in order, with the time each byte was read.
    std::vector<ReceivedByte> received() const;
    std::string receivedBytes() const;
    std::size_t receivedCount() const;
    // True once at least n bytes have been received (since the last clearReceived()).
    bool waitForBytes(std::size_t n, std::chrono::milliseconds timeout) const;
    void clearReceived();

    // Sends bytes towards the tool now. False when the far side is closed or the tool's
    // input queue stays full for a second.
    bool send(std::string_view bytes);
    // From now on, every time `trigger` arrives (bytes received before this call do not
    // count), answer `reply` at once. Rules fire in the order they were added.
    void replyWhen(std::string trigger, std::string reply);
    void clearRules();

    // A far side that stops reading: what the tool writes piles up in the kernel until its
    // writes can no longer complete. Reading resumes with setReading(true).
    void setReading(bool reading);

    // The device vanishes: the master is closed and the device node goes away.
    void closeFarSide();
    bool isFarSideOpen() const;

private:
    struct Rule {
        std::string trigger;
        std::string reply;
        std::size_t searchFrom;  // position in history_ where the next match may start
    };

    void run();
    bool writeAll(std::string_view bytes);
    void stopThread();

    int master_ = -1;
    int keepSlave_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::string slavePath_;
    std::thread reader_;
    std::atomic<bool> reading_{true};

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<ReceivedByte> received_;
    std::string history_;  // every byte ever received, for the rules; never cleared
    std::vector<Rule> rules_;
    bool open_ = false;

    std::mutex writeMutex_;
};

// A throw-away device directory in which port number 1 is the given device: it holds one
// symlink (ttyUSB0 unless told otherwise) to it, and the sys directory beside it is empty,
// so no ttyS node of the machine is counted. Removed on destruction.
class PtyDeviceDir {
public:
    explicit PtyDeviceDir(const std::string& target, const std::string& linkName = "ttyUSB0");
    ~PtyDeviceDir();
    PtyDeviceDir(const PtyDeviceDir&) = delete;
    PtyDeviceDir& operator=(const PtyDeviceDir&) = delete;

    platform::SerialDeviceDirs dirs() const { return {devDir_, sysDir_}; }
    const std::string& devDir() const { return devDir_; }
    const std::string& sysDir() const { return sysDir_; }
    std::string linkPath() const { return devDir_ + "/" + linkName_; }
    // The device leaves the directory, as a pulled adapter's node does.
    void removeLink();
    // The same port number now stands for another device (an adapter plugged in again).
    void relink(const std::string& target);

private:
    std::string root_;
    std::string devDir_;
    std::string sysDir_;
    std::string linkName_;
};

}  // namespace sim
