/*
 * Simulates a serial device on a pseudo-terminal. The constructor opens the master side, keeps the
 * device side open in raw mode and starts a reader thread. That thread records each byte the tool
 * writes, with its arrival time, and answers with the reply of any rule whose trigger shows up in
 * the accumulated history. Received bytes, history, rules and the open flag are guarded by mutex_,
 * while writes to the master are serialised by writeMutex_. closeFarSide wakes and joins the
 * thread through a pipe before closing descriptors. PtyDeviceDir makes a temporary folder with dev
 * and sys subfolders and a symlink to a target.
 */
#include "tests/support/pty_module.h"
#include "tests/support/temp_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace sim {
namespace {

// The message takes errno at throw time, so any call in between must not change it; the
// constructor's fail lambda restores it after closing descriptors.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// Setting fd to -1 makes a second call a no-op, as when the destructor runs after closeFarSide.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

PtyModule::PtyModule() {
    // On failure nothing of a half-built simulator may stay behind.
    auto fail = [this](const std::string& what) {
        // close may overwrite errno; saving it keeps the message about the call that actually
        // failed.
        const int saved = errno;
        CloseFd(keepSlave_);
        CloseFd(master_);
        CloseFd(wakeRead_);
        CloseFd(wakeWrite_);
        errno = saved;
        Fail(what);
    };

    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("grantpt/unlockpt");
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) fail("ptsname_r");
    slavePath_ = name;

    // Holding the device side open keeps the master readable whether or not the tool has the
    // device open, instead of reads failing with EIO.
    keepSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keepSlave_ < 0) fail("open " + slavePath_);
    termios tio{};
    if (::tcgetattr(keepSlave_, &tio) != 0) fail("tcgetattr " + slavePath_);
    ::cfmakeraw(&tio);
    if (::tcsetattr(keepSlave_, TCSANOW, &tio) != 0) fail("tcsetattr " + slavePath_);

    // The reader blocks in poll(); the pipe is how closeFarSide() wakes it.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) fail("pipe2");
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];

    // Writes towards the tool must never block the test for good (a full input queue on
    // a port nobody reads); writeAll() waits for room with poll() instead.
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);

    open_ = true;
    reader_ = std::thread([this] { run(); });
}

PtyModule::~PtyModule() {
    closeFarSide();
    CloseFd(wakeRead_);
    CloseFd(wakeWrite_);
}

void PtyModule::run() {
    std::vector<unsigned char> buf(4096);
    for (;;) {
        // While reading is off, bytes wait in the pty queue and the loop only checks the wake pipe
        // every 10 ms.
        if (!reading_) {
            pollfd wake{wakeRead_, POLLIN, 0};
            if (::poll(&wake, 1, 10) > 0) return;
            continue;
        }
        pollfd fds[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A wake byte ends the thread even when data is still pending on the master.
        if (fds[1].revents) return;
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;

        const ssize_t n = ::read(master_, buf.data(), buf.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) {
            // EIO: no descriptor of the device side is open. Cannot happen while
            // keepSlave_ is open, but never spin on it: look again a little later.
            ::poll(&fds[1], 1, 5);
            if (fds[1].revents) return;
            continue;
        }

        // All bytes of one read share this timestamp.
        const auto now = Clock::now();
        std::vector<std::string> replies;
        {
            std::lock_guard lock(mutex_);
            for (ssize_t i = 0; i < n; ++i) received_.push_back({now, buf[static_cast<std::size_t>(i)]});
            history_.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
            // Matches never overlap: with trigger "AB" and searchFrom 0, history "xABAB" matches
            // at 1 and 3, leaves searchFrom at 5 and queues two replies. A trigger split across
            // reads still matches, since history accumulates.
            for (auto& rule : rules_) {
                if (rule.trigger.empty()) continue;
                for (auto pos = history_.find(rule.trigger, rule.searchFrom); pos != std::string::npos;
                     pos = history_.find(rule.trigger, rule.searchFrom)) {
                    rule.searchFrom = pos + rule.trigger.size();
                    replies.push_back(rule.reply);
                }
            }
        }
        // Replies are written after mutex_ is released, so a slow write does not block received()
        // or waitForBytes().
        arrived_.notify_all();
        for (const auto& reply : replies) writeAll(reply);
    }
}

// Fails when the master is closed, on a write error, or when no room appears within a second;
// bytes already written stay written.
bool PtyModule::writeAll(std::string_view bytes) {
    std::lock_guard lock(writeMutex_);
    if (master_ < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{master_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

std::vector<ReceivedByte> PtyModule::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::string PtyModule::receivedBytes() const {
    std::lock_guard lock(mutex_);
    std::string bytes;
    bytes.reserve(received_.size());
    for (const auto& r : received_) bytes.push_back(static_cast<char>(r.byte));
    return bytes;
}

std::size_t PtyModule::receivedCount() const {
    std::lock_guard lock(mutex_);
    return received_.size();
}

// Counts every byte since the last clearReceived, not only new ones; false on timeout.
bool PtyModule::waitForBytes(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return received_.size() >= n; });
}

void PtyModule::clearReceived() {
    std::lock_guard lock(mutex_);
    received_.clear();
}

bool PtyModule::send(std::string_view bytes) {
    {
        std::lock_guard lock(mutex_);
        if (!open_) return false;
    }
    // writeAll checks master_ again under writeMutex_, so a closeFarSide in between makes it
    // return false instead of writing.
    return writeAll(bytes);
}

void PtyModule::replyWhen(std::string trigger, std::string reply) {
    std::lock_guard lock(mutex_);
    // A rule searches only from the current end of history, so bytes received earlier never
    // trigger it.
    rules_.push_back({std::move(trigger), std::move(reply), history_.size()});
}

void PtyModule::clearRules() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

void PtyModule::setReading(bool reading) { reading_ = reading; }

void PtyModule::stopThread() {
    // A second call returns here, because the thread was already joined.
    if (!reader_.joinable()) return;
    const char wake = 1;
    while (::write(wakeWrite_, &wake, 1) < 0 && errno == EINTR) {
    }
    reader_.join();
}

void PtyModule::closeFarSide() {
    // The thread is joined before the descriptors close, so it never polls or reads a closed or
    // reused descriptor.
    stopThread();
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    std::lock_guard lock(writeMutex_);
    CloseFd(keepSlave_);
    CloseFd(master_);
}

bool PtyModule::isFarSideOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

PtyDeviceDir::PtyDeviceDir(const std::string& target, const std::string& linkName) : linkName_(linkName) {
    root_ = testfs::MakeTempFolder("qlb-ports");
    if (root_.empty()) Fail("mkdtemp qlb-ports");
    devDir_ = root_ + "/dev";
    sysDir_ = root_ + "/sys";
    if (::mkdir(devDir_.c_str(), 0700) != 0 || ::mkdir(sysDir_.c_str(), 0700) != 0) Fail("mkdir " + root_);
    if (::symlink(target.c_str(), linkPath().c_str()) != 0) Fail("symlink " + linkPath());
}

void PtyDeviceDir::removeLink() { ::unlink(linkPath().c_str()); }

// The result of unlink is not checked, so a link that is already gone is simply recreated.
void PtyDeviceDir::relink(const std::string& target) {
    removeLink();
    if (::symlink(target.c_str(), linkPath().c_str()) != 0) Fail("symlink " + linkPath());
}

PtyDeviceDir::~PtyDeviceDir() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing; remove_all deletes the symlink, not
    // its target.
    std::filesystem::remove_all(root_, ec);
}

}  // namespace sim
