// The file system under the INI documents: a checked read of a whole file and the atomic,
// durable replace of one. Paths are native (UTF-8) here.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace platform::ini::file {

// What identifies one version of a file on the disk.
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::time_t sec = 0;
    long nsec = 0;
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

// Whether the file is a regular file that this process may open for reading.
bool Readable(const std::string& path);

// Puts `bytes` in the file's place so that at every moment the path holds the old file or
// the new one, and the new one is on the disk (file and folder entry) when this answers
// true. A symbolic link stays a link (its target is replaced); the old file's permissions
// and, where allowed, its owner are kept. A file whose owner may not write it is left
// alone, as is anything but a regular file. On failure the file is as it was and nothing
// is left beside it. `stamp` is the new file's.
bool Replace(const std::string& path, std::string_view bytes, Stamp& stamp, int& error);

// The system calls a replace makes, so that tests can make any of them fail.
struct Calls {
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*renameat)(int fromDir, const char* from, int toDir, const char* to);
    int (*linkat)(int fromDir, const char* from, int toDir, const char* to, int flags);
    // Whether to use an unnamed temporary file where the file system has them.
    bool unnamedTemporary;
};
Calls& SystemCalls();

}  // namespace platform::ini::file
