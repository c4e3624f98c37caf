// The file system under the INI documents: a checked read of a whole file and the atomic,
// durable replace of one. Paths are native (UTF-8) here.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace ini::file {

// What identifies one version of a file on the disk. The modification time alone does not:
// `cp -p`, `rsync -t`, `touch -r` and checkouts put it back after a rewrite of the same size.
// The change time cannot be put back by any program (the kernel sets it on every write,
// rename, link or change of permissions), so it is what tells a rewrite in place.
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::time_t sec = 0;  // modification time
    long nsec = 0;
    std::time_t changeSec = 0;  // change time
    long changeNsec = 0;
    bool operator==(const Stamp&) const = default;
};

enum class Status { Ok, Missing, Failed };

// The file's stamp, found without opening it: Missing when there is nothing at the path,
// Failed when something else than a regular file is there (a folder, a device, a FIFO)
// or it cannot be looked at. `error` is the errno of a failure (EINVAL for a wrong type).
Status Look(const std::string& path, Stamp& stamp, int& error);

// The whole of a regular file of at most `limit` bytes, as one version of it: a file
// changed while it is read is read again. A device or a FIFO is never opened.
Status Read(const std::string& path, std::size_t limit, std::string& bytes, Stamp& stamp, int& error);

// Whether the file holds exactly `bytes` and still has `stamp` (device, inode, size and
// times) after they are compared. Reads through plain read(2), never through Calls.
bool Holds(const std::string& path, std::string_view bytes, const Stamp& stamp);

// Whether a change of the file made at or after `since` (seconds of the system clock) could
// leave its stamp as `stamp`: the file system's clock ticks coarsely (a few milliseconds,
// whole seconds on some), so a rewrite of the same size in the same tick as the last change
// keeps both times.
bool Recent(const Stamp& stamp, std::time_t since);

// Whether the file is a regular file that this process may open for reading.
bool Readable(const std::string& path);

// Puts `bytes` in the file's place so that at every moment the path holds the old file or
// the new one, and the new one is on the disk (file and folder entry) when this answers
// true. A symbolic link stays a link (its target is replaced); the old file's permissions
// and, where allowed, its owner are kept. A file whose owner may not write it is left
// alone, as is anything but a regular file. On failure the file is as it was and nothing
// is left beside it. `stamp` is the new file's as it stands in place (its change time is
// the rename's), or one that matches no file when the file changed while it was renamed.
bool Replace(const std::string& path, std::string_view bytes, Stamp& stamp, int& error);

// The system calls a replace makes, so that tests can make any of them fail.
struct Calls {
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    // Also the reads of Read, so that tests can count them.
    ssize_t (*read)(int fd, void* data, std::size_t size);
    int (*renameat)(int fromDir, const char* from, int toDir, const char* to);
    int (*linkat)(int fromDir, const char* from, int toDir, const char* to, int flags);
    // Whether to use an unnamed temporary file where the file system has them.
    bool unnamedTemporary;
};
Calls& SystemCalls();

}  // namespace ini::file
