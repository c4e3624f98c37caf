// Files for the INI tests: a temporary folder of their own and whole-file reads and writes.
#pragma once

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"
#include "text/gbk.h"

namespace inifiles {

inline void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline std::optional<std::string> GetFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The same for the logic's GBK paths (the file system takes UTF-8 names); a file that
// cannot be read reads as nothing.
inline std::string ReadFile(const std::string& gbkPath) {
    return GetFile(gbk::ToNativePath(gbkPath)).value_or(std::string());
}
inline void WriteFile(const std::string& gbkPath, const std::string& bytes) {
    PutFile(gbk::ToNativePath(gbkPath), bytes);
}

inline std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

inline struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

class TempFolder {
public:
    TempFolder() {
        path_ = testfs::MakeTempFolder("ini_test");
        EXPECT_FALSE(path_.empty());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A folder with room for `bytes` only: a small tmpfs of the test's own where it may mount
// one (as root, as CI runs), else the file-size limit while armed, which binds root too.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, std::size_t bytes) : folder_(folder), bytes_(bytes) {
        EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder;
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
    }
    ~SmallDisk() {
        Disarm();
        if (mounted_) ::umount(folder_.c_str());
    }
    // From now on a write past the room fails.
    void Arm() {
        if (mounted_ || armed_) return;
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        struct rlimit small = saved_;
        small.rlim_cur = bytes_;
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        armed_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
        EXPECT_TRUE(armed_);
    }
    void Disarm() {
        if (!armed_) return;
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
        armed_ = false;
    }
    // The errno of a write that finds no room.
    int FullError() const { return mounted_ ? ENOSPC : EFBIG; }

private:
    std::string folder_;
    std::size_t bytes_;
    bool mounted_ = false;
    bool armed_ = false;
    struct rlimit saved_ {};
    void (*handler_)(int) = SIG_DFL;
};

}  // namespace inifiles
