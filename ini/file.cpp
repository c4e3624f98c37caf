// Reading and replacing INI files.
//
// A replace writes the new file as an unnamed temporary file (O_TMPFILE) in the target's
// folder, puts it on the disk, gives it a hidden name only for the rename over the target,
// and puts the folder on the disk: a kill or a power cut at any moment leaves the old file
// or the new one, never a mix or an empty file. The one fsync of the file and the one of the
// folder cost a few milliseconds, once per save. Where the file system has no unnamed
// temporary files, the hidden name is used from the start and removed on every failure.
// The hidden name is the same for every save of a file, so a kill between the two steps
// leaves at most one such file behind, and the next save of that file takes it over.
#include "ini/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ini::file {

namespace {

Stamp StampOf(const struct stat& st) {
    return Stamp{st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
                 st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

ssize_t PlainWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int PlainFsync(int fd) { return ::fsync(fd); }
ssize_t PlainRead(int fd, void* data, std::size_t size) { return ::read(fd, data, size); }
int PlainRenameat(int fromDir, const char* from, int toDir, const char* to) {
    return ::renameat(fromDir, from, toDir, to);
}
int PlainLinkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    return ::linkat(fromDir, from, toDir, to, flags);
}

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool WriteAll(int fd, std::string_view bytes, int& error) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t put = SystemCalls().write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (put == 0) {
            error = EIO;
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// Where a write goes: the file a symbolic link points to, so the link stays a link.
bool ResolveTarget(const std::string& path, std::string& target, int& error) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr) {  // a dangling link: not ours to replace
            error = errno;
            return false;
        }
        target = real;
        std::free(real);
        return true;
    }
    target = path;
    return true;
}

}  // namespace

Calls& SystemCalls() {
    static Calls calls{PlainWrite, PlainFsync, PlainRead, PlainRenameat, PlainLinkat, true};
    return calls;
}

Status Look(const std::string& path, Stamp& stamp, int& error) {
    struct stat st;
    // lstat first: a link is followed by stat, anything else is judged by what it is.
    if (::lstat(path.c_str(), &st) != 0 || (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0)) {
        error = errno;
        return errno == ENOENT || errno == ENOTDIR ? Status::Missing : Status::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return Status::Failed;
    }
    stamp = StampOf(st);
    return Status::Ok;
}

Status Read(const std::string& path, std::size_t limit, std::string& bytes, Stamp& stamp, int& error) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        Stamp looked;
        if (const Status s = Look(path, looked, error); s != Status::Ok) return s;
        // O_NONBLOCK and O_NOCTTY: should a FIFO or a terminal take the file's place after
        // the look, the open neither hangs nor makes it our terminal.
        Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (fd.fd < 0) {
            error = errno;
            return errno == ENOENT ? Status::Missing : Status::Failed;
        }
        struct stat st;
        if (::fstat(fd.fd, &st) != 0) {
            error = errno;
            return Status::Failed;
        }
        if (!S_ISREG(st.st_mode)) {
            error = EINVAL;
            return Status::Failed;
        }
        if (static_cast<std::uintmax_t>(st.st_size) > limit) {
            error = EFBIG;
            return Status::Failed;
        }
        if (st.st_dev != looked.dev || st.st_ino != looked.ino) continue;  // replaced meanwhile
        // Room beyond the file that is never touched unless used: the one-line edit of a
        // later write fits in it, where growing the text would hold two copies at once.
        bytes.clear();
        bytes.reserve(static_cast<std::size_t>(st.st_size) + (std::size_t{64} << 10));
        bytes.assign(static_cast<std::size_t>(st.st_size) + 1, '\0');
        std::size_t have = 0;
        bool failed = false;
        for (;;) {
            if (have == bytes.size()) {
                if (bytes.size() > limit) {
                    error = EFBIG;
                    return Status::Failed;
                }
                bytes.resize(std::min(bytes.size() * 2, limit + 1));
            }
            const ssize_t got = SystemCalls().read(fd.fd, bytes.data() + have, bytes.size() - have);
            if (got < 0) {
                if (errno == EINTR) continue;
                error = errno;
                failed = true;
                break;
            }
            if (got == 0) break;
            have += static_cast<std::size_t>(got);
        }
        if (failed) return Status::Failed;
        bytes.resize(have);
        struct stat after;
        if (::fstat(fd.fd, &after) != 0) {
            error = errno;
            return Status::Failed;
        }
        // Written to while we read: what we hold may be half of each version.
        if (StampOf(after) != StampOf(st) || static_cast<std::uintmax_t>(after.st_size) != have) continue;
        stamp = StampOf(after);
        return Status::Ok;
    }
    error = EAGAIN;
    return Status::Failed;
}

bool Holds(const std::string& path, std::string_view bytes, const Stamp& stamp) {
    Stamp looked;
    int error = 0;
    if (Look(path, looked, error) != Status::Ok || looked != stamp) return false;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.fd < 0) return false;
    struct stat st;
    if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || StampOf(st) != stamp) return false;
    char chunk[64 << 10];
    std::size_t at = 0;
    for (;;) {
        const ssize_t got = ::read(fd.fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) break;
        const auto n = static_cast<std::size_t>(got);
        if (n > bytes.size() - at || std::memcmp(chunk, bytes.data() + at, n) != 0) return false;
        at += n;
    }
    return at == bytes.size() && ::fstat(fd.fd, &st) == 0 && StampOf(st) == stamp;
}

bool Recent(const Stamp& stamp, std::time_t since) {
    // Two seconds: the coarsest time stamps of the usual file systems (FAT) and a little
    // clock skew on a network file system. A later change has a later change time.
    constexpr std::time_t kTick = 2;
    const std::time_t last = std::max(stamp.sec, stamp.changeSec);
    return last + kTick >= since;
}

bool Readable(const std::string& path) {
    Stamp stamp;
    int error = 0;
    if (Look(path, stamp, error) != Status::Ok) return false;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.fd < 0) return false;
    struct stat st;
    return ::fstat(fd.fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool Replace(const std::string& path, std::string_view bytes, Stamp& stamp, int& error) {
    error = 0;
    std::string target;
    if (!ResolveTarget(path, target, error)) return false;
    if (target.empty() || target.back() == '/') {
        error = EISDIR;
        return false;
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string hidden = "." + base.substr(0, 200) + ".qlb-new";

    struct stat old;
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        error = errno;
        return false;
    }
    if (exists) {
        if (!S_ISREG(old.st_mode)) {
            error = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        // A file its owner may not write is read-only, for root as well: the Windows
        // functions cannot open such a file for writing either.
        if ((old.st_mode & S_IWUSR) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            error = (old.st_mode & S_IWUSR) == 0 ? EACCES : errno;
            return false;
        }
    }

    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) {
        error = errno;
        return false;
    }
    const mode_t mode = exists ? 0600 : 0666;
    bool named = false;  // whether the temporary file has the hidden name yet
    int tmp = -1;
    if (SystemCalls().unnamedTemporary) tmp = ::openat(dir.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (tmp < 0) {
        if (SystemCalls().unnamedTemporary && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL &&
            errno != ENOENT) {
            error = errno;
            return false;
        }
        // Left by a save that was killed: ours to take over.
        ::unlinkat(dir.fd, hidden.c_str(), 0);
        tmp = ::openat(dir.fd, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (tmp < 0) {
            error = errno;
            return false;
        }
        named = true;
    }
    Fd fd(tmp);
    auto fail = [&](int why) {
        error = why;
        if (named) ::unlinkat(dir.fd, hidden.c_str(), 0);
        return false;
    };

    if (exists) {
        // Owner first: a change of owner clears set-id bits, which fchmod then restores.
        struct stat mine;
        if (::fstat(fd.fd, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
            ::fchown(fd.fd, old.st_uid, old.st_gid) != 0) {
            // Not allowed to give the file away: keep at least its group where we may.
            if (::fchown(fd.fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
                // The new file stays ours; its permissions are still the old ones.
            }
        }
        if (::fchmod(fd.fd, old.st_mode & 07777) != 0) return fail(errno);
    }
    if (!WriteAll(fd.fd, bytes, error)) return fail(error);
    if (SystemCalls().fsync(fd.fd) != 0) return fail(errno);
    struct stat st;
    if (::fstat(fd.fd, &st) != 0) return fail(errno);

    if (!named) {
        char proc[64];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd.fd);
        // A new file takes its name in one step; an old one is renamed over.
        const char* name = exists ? hidden.c_str() : base.c_str();
        if (exists) ::unlinkat(dir.fd, hidden.c_str(), 0);
        if (SystemCalls().linkat(AT_FDCWD, proc, dir.fd, name, AT_SYMLINK_FOLLOW) != 0) return fail(errno);
        named = exists;
    }
    if (named && SystemCalls().renameat(dir.fd, hidden.c_str(), dir.fd, base.c_str()) != 0) return fail(errno);
    named = false;
    // The link and the rename set the change time: the stamp is the file's as it now stands
    // in place, or the next look would take our own file for someone else's. Should its
    // size or time have moved meanwhile, another program wrote it: no stamp matches then.
    struct stat placed;
    if (::fstat(fd.fd, &placed) == 0 && placed.st_size == st.st_size && placed.st_mtim.tv_sec == st.st_mtim.tv_sec &&
        placed.st_mtim.tv_nsec == st.st_mtim.tv_nsec)
        stamp = StampOf(placed);
    else
        stamp = Stamp{};
    // The rename is on the disk only once the folder is.
    if (SystemCalls().fsync(dir.fd) != 0) {
        // The new file is in place and complete; only its durability is in doubt.
        error = errno;
        return false;
    }
    return true;
}

}  // namespace ini::file
