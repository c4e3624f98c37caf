// Whole saves: a replace that fails at any step, a process killed in the middle of saves,
// a full file system, and files replaced while they are read.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ini/document.h"
#include "ini/file.h"
#include "ini/store.h"
#include "tests/support/ini_files.h"
#include "tests/support/named_cases.h"

namespace {

using namespace inifiles;
using ini::Document;
namespace file = ini::file;

// A configuration of 820 keys in twenty sections; `variant` changes every value.
Document Learning(int variant) {
    Document doc;
    for (int row = 1; row <= 287; ++row) {
        const std::string area = std::to_string((row - 1) / 41 + 1);
        doc.Write("codes" + area, std::string_view("data" + std::to_string(row)),
                  std::string_view("FA " + std::to_string(variant) + " " + std::to_string(row) + " 12 34 56 78"));
        doc.Write("circuits" + area, std::string_view("circuit" + std::to_string(row)),
                  std::string_view(std::to_string((row + variant) % 65)));
        if (row <= 246)
            doc.Write("states" + area, std::string_view("state" + std::to_string(row)),
                      std::string_view(std::to_string((row + variant) % 3)));
    }
    return doc;
}

// The system calls of a replace, one of them failing at its n-th use.
struct Fault {
    const char* name;
    enum Call { Write, FileSync, Link, Rename } call;
    int when;  // 1: the first use; -1: the last one
    bool unnamed;
};

std::ostream& operator<<(std::ostream& os, const Fault& f) { return os << f.name; }

// Writes go out 4096 bytes at a time, so a save makes several of them.
constexpr std::size_t kWriteChunk = 4096;
std::atomic<int> gCalls{0};
int gFailAt = 0;

ssize_t ChunkedWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, std::min(size, kWriteChunk));
}
ssize_t FailingWrite(int fd, const void* data, std::size_t size) {
    if (++gCalls == gFailAt) {
        errno = ENOSPC;
        return -1;
    }
    return ChunkedWrite(fd, data, size);
}
int FailingFsync(int fd) {
    if (++gCalls == gFailAt) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}
int FailingLinkat(int a, const char* b, int c, const char* d, int e) {
    errno = EIO;
    (void)a, (void)b, (void)c, (void)d, (void)e;
    return -1;
}
int FailingRenameat(int a, const char* b, int c, const char* d) {
    errno = EIO;
    (void)a, (void)b, (void)c, (void)d;
    return -1;
}

class SaveFault : public ::testing::TestWithParam<Fault> {
protected:
    void SetUp() override {
        saved_ = file::SystemCalls();
        ini::ForgetCachedFiles();
    }
    void TearDown() override { file::SystemCalls() = saved_; }
    file::Calls saved_;
    TempFolder folder_;
};

TEST_P(SaveFault, LeavesTheOldFileAndNothingElse) {
    const Fault& fault = GetParam();
    const std::string path = folder_ / "saved.ini";
    const std::string old = Learning(0).Bytes();
    PutFile(path, old);
    Document next = Learning(1);
    const std::string bytes = next.Bytes();
    const int writes = static_cast<int>((bytes.size() + kWriteChunk - 1) / kWriteChunk);
    ASSERT_GE(writes, 3);

    file::Calls& calls = file::SystemCalls();
    calls.unnamedTemporary = fault.unnamed;
    calls.write = ChunkedWrite;
    gCalls = 0;
    gFailAt = fault.when > 0 ? fault.when : fault.when == -1 ? writes : writes / 2;
    switch (fault.call) {
        case Fault::Write:
            calls.write = FailingWrite;
            break;
        case Fault::FileSync:
            calls.fsync = FailingFsync;
            gFailAt = 1;
            break;
        case Fault::Link:
            calls.linkat = FailingLinkat;
            break;
        case Fault::Rename:
            calls.renameat = FailingRenameat;
            break;
    }
    int error = 0;
    EXPECT_FALSE(ini::SaveDocument(path, next, error));
    EXPECT_NE(error, 0);
    EXPECT_TRUE(*GetFile(path) == old);
    EXPECT_EQ(Names(folder_.path()), std::set<std::string>{"saved.ini"});
    EXPECT_EQ(ini::ReadConfigItem(path, "codes1", "data1"), "FA 0 1 12 34 56 78");

    // Once the fault is gone the same save goes through.
    file::SystemCalls() = saved_;
    EXPECT_TRUE(ini::SaveDocument(path, next, error));
    EXPECT_TRUE(*GetFile(path) == bytes);
    EXPECT_EQ(Names(folder_.path()), std::set<std::string>{"saved.ini"});
}

// -2 stands for a write in the middle.
const Fault kFaults[] = {
    {"FirstWrite", Fault::Write, 1, true},
    {"MiddleWrite", Fault::Write, -2, true},
    {"LastWrite", Fault::Write, -1, true},
    {"FileSync", Fault::FileSync, 1, true},
    {"Link", Fault::Link, 1, true},
    {"Rename", Fault::Rename, 1, true},
    {"NamedFirstWrite", Fault::Write, 1, false},
    {"NamedMiddleWrite", Fault::Write, -2, false},
    {"NamedLastWrite", Fault::Write, -1, false},
    {"NamedFileSync", Fault::FileSync, 1, false},
    {"NamedRename", Fault::Rename, 1, false},
};

INSTANTIATE_TEST_SUITE_P(Steps, SaveFault, ::testing::ValuesIn(kFaults), named_cases::ByName());

// A new file is created in one step too: a failure leaves no file at all.
TEST(Save, NewFileFailingLeavesNothing) {
    TempFolder folder;
    const file::Calls saved = file::SystemCalls();
    file::SystemCalls().write = FailingWrite;
    gCalls = 0;
    gFailAt = 2;
    int error = 0;
    EXPECT_FALSE(ini::SaveDocument(folder / "new.ini", Learning(0), error));
    file::SystemCalls() = saved;
    EXPECT_TRUE(Names(folder.path()).empty());
}

// Killed at random moments of a stream of saves: the file is always one whole version.
TEST(Save, KilledAtAnyMomentLeavesOneWholeVersion) {
    TempFolder folder;
    const std::string path = folder / "killed.ini";
    const std::string first = Learning(0).Bytes();
    PutFile(path, first);
    const Document a = Learning(1), b = Learning(2);
    const std::set<std::string> versions{first, a.Bytes(), b.Bytes()};
    std::mt19937 random(20261215);
    int leftBehind = 0;
    for (int run = 0; run < 40; ++run) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                int error = 0;
                ini::SaveDocument(path, i % 2 ? a : b, error);
                ini::ForgetCachedFiles();
            }
        }
        ::usleep(static_cast<useconds_t>(random() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const auto bytes = GetFile(path);
        ASSERT_TRUE(bytes.has_value()) << "run " << run;
        ASSERT_TRUE(versions.count(*bytes)) << "run " << run << ": a mix of " << bytes->size() << " bytes";
        // Only a kill between naming the new file and renaming it can leave that name.
        std::set<std::string> names = Names(folder.path());
        leftBehind += static_cast<int>(names.erase(".killed.ini.qlb-new"));
        ASSERT_EQ(names, std::set<std::string>{"killed.ini"}) << "run " << run;
    }
    int error = 0;
    ASSERT_TRUE(ini::SaveDocument(path, Learning(3), error));
    EXPECT_EQ(Names(folder.path()), std::set<std::string>{"killed.ini"}) << leftBehind << " left behind";
}

// The file system full: a small tmpfs of the test's own where it may mount one, else the
// file-size limit, which binds root as well.
TEST(Save, FullFileSystemLeavesTheOldFile) {
    TempFolder folder;
    const std::string disk = folder / "disk";
    SmallDisk small(disk, 65536);
    const std::string path = disk + "/full.ini";
    const std::string old = "[codes1]\r\ndata1=1\r\n";
    PutFile(path, old);
    Document big = Learning(0);
    for (int i = 0; i < 100; ++i) big.Write("padding", std::string_view(std::to_string(i)), std::string(1000, 'x'));
    small.Arm();
    int error = 0;
    const bool written = ini::SaveDocument(path, big, error);
    small.Disarm();
    EXPECT_FALSE(written);
    EXPECT_EQ(error, small.FullError());
    EXPECT_EQ(*GetFile(path), old);
    EXPECT_EQ(Names(disk), std::set<std::string>{"full.ini"});
}

// Another program replaces the file again and again while it is read: every reading is one
// whole version.
TEST(Read, FileReplacedWhileReadGivesOneVersion) {
    TempFolder folder;
    const std::string path = folder / "busy.ini";
    const std::string a = Learning(1).Bytes(), b = Learning(2).Bytes();
    PutFile(path, a);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            const std::string next = folder / ("next" + std::to_string(i % 2));
            PutFile(next, i % 2 ? a : b);
            ::rename(next.c_str(), path.c_str());
        }
    });
    int mixed = 0;
    for (int i = 0; i < 300; ++i) {
        std::string bytes;
        file::Stamp stamp;
        int error = 0;
        if (file::Read(path, 1 << 20, bytes, stamp, error) == file::Status::Ok && bytes != a && bytes != b) ++mixed;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(mixed, 0);
}

// Nothing but a regular file is read, and the type is known before anything is opened.
TEST(Read, OnlyRegularFiles) {
    TempFolder folder;
    const std::string fifo = folder / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string device = folder / "device.ini";
    ASSERT_EQ(::symlink("/dev/null", device.c_str()), 0);
    for (const std::string& path : {fifo, device, folder.path()}) {
        std::string bytes;
        file::Stamp stamp;
        int error = 0;
        EXPECT_EQ(file::Read(path, 1 << 20, bytes, stamp, error), file::Status::Failed) << path;
        EXPECT_FALSE(file::Readable(path)) << path;
        int saveError = 0;
        EXPECT_FALSE(file::Replace(path, "x", stamp, saveError)) << path;
    }
    std::string bytes;
    file::Stamp stamp;
    int error = 0;
    EXPECT_EQ(file::Read(folder / "none.ini", 1 << 20, bytes, stamp, error), file::Status::Missing);
}

}  // namespace
