// Files for the INI tests: a temporary folder of their own and whole-file reads and writes.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace inifiles {

// Writes the bytes unchanged: binary mode stops any line-break translation and trunc drops
// whatever the file held before. The ASSERT only returns from PutFile, so a caller that must stop
// on a failed write has to check for the fatal failure itself.
inline void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Gives nullopt only when the file cannot be opened, so an existing empty file reads as an empty
// string, not as missing.
inline std::optional<std::string> GetFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Only direct entries, by bare file name; a set, so the result is sorted and comparisons ignore
// listing order.
inline std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// A failed stat records a non-fatal failure and returns the zeroed struct.
inline struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

class TempFolder {
public:
    // mkdtemp fills in the six X's in place, which is why name is a writable array, not a literal.
    TempFolder() {
        char name[] = "/tmp/ini_test.XXXXXX";
        const char* made = ::mkdtemp(name);
        EXPECT_NE(made, nullptr);
        path_ = made ? made : "/tmp";
    }
    // The error_code overload keeps the destructor from throwing; remove_all takes the folder
    // along with everything a test left in it.
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace inifiles
