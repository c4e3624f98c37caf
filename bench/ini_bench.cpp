// The 820 learning items of a configuration file, one INI call each: writes into a new
// file, writes over an existing file, reads. Prints milliseconds; the target is at most
// 50 ms for each. Usage: ini_bench [folder] (default: a new folder under /tmp).
// The Chinese literals are compiled to GBK bytes (execution character set GB18030).
#include <chrono>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ini.h"

namespace {

using platform::ini::ForgetCachedFiles;
using platform::ini::ReadConfigItem;
using platform::ini::WriteConfigItem;

double Milliseconds() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Item {
    std::string section, key, value;
};

// Sections 区块指令1..7 (数据1..287), 区块1回路..区块7回路 (回路1..287), 区块1状态..区块6状态
// (状态1..246, with 状态206 and 状态207 in 区块5状态), 41 keys a section, numbered through.
std::vector<Item> Items(int variant) {
    std::vector<Item> items;
    auto area = [](int row) { return (row - 1) / 41 + 1; };
    char code[64];
    for (int row = 1; row <= 287; ++row) {
        std::snprintf(code, sizeof code, "FA %02X %02X 11 22 33 44 55 66 77 88 99 AA BB CC", row & 0xFF,
                      (row * 7 + variant) & 0xFF);
        items.push_back({"区块指令" + std::to_string(area(row)), "数据" + std::to_string(row), code});
    }
    for (int row = 1; row <= 287; ++row)
        items.push_back({"区块" + std::to_string(area(row)) + "回路", "回路" + std::to_string(row),
                         std::to_string((row + variant) % 65)});
    for (int row = 1; row <= 246; ++row) {
        const int a = (row == 206 || row == 207) ? 5 : area(row);
        items.push_back(
            {"区块" + std::to_string(a) + "状态", "状态" + std::to_string(row), std::to_string((row + variant) % 3)});
    }
    return items;
}

double WriteAll(const std::string& file, const std::vector<Item>& items, bool& ok) {
    const double start = Milliseconds();
    for (const Item& item : items) ok = WriteConfigItem(file, item.section, item.key, item.value) && ok;
    return Milliseconds() - start;
}

double ReadAll(const std::string& file, const std::vector<Item>& items, bool& ok) {
    const double start = Milliseconds();
    for (const Item& item : items) ok = ReadConfigItem(file, item.section, item.key) == item.value && ok;
    return Milliseconds() - start;
}

struct Figures {
    std::vector<double> runs;
    void Print(const char* what) {
        std::sort(runs.begin(), runs.end());
        std::printf("%-52s %8.2f ms  (median of %zu; min %.2f, max %.2f)%s\n", what, runs[runs.size() / 2], runs.size(),
                    runs.front(), runs.back(), runs[runs.size() / 2] <= 50.0 ? "" : "  ABOVE 50 ms");
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    if (argc > 1) {
        folder = argv[1];
    } else {
        char name[] = "/tmp/ini_bench.XXXXXX";
        if (::mkdtemp(name) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = name;
    }
    const std::string file = folder + "/bench.zxqlb";
    const std::vector<Item> first = Items(0);
    const std::vector<Item> second = Items(1);
    constexpr int kRuns = 7;

    Figures newFile, overExisting, unchanged, reads, coldReads;
    bool ok = true;
    for (int run = 0; run < kRuns; ++run) {
        ::unlink(file.c_str());
        ForgetCachedFiles();
        newFile.runs.push_back(WriteAll(file, first, ok));
        overExisting.runs.push_back(WriteAll(file, second, ok));
        unchanged.runs.push_back(WriteAll(file, second, ok));
        reads.runs.push_back(ReadAll(file, second, ok));
        ForgetCachedFiles();
        coldReads.runs.push_back(ReadAll(file, second, ok));
    }
    struct stat st {};
    ::stat(file.c_str(), &st);
    std::printf("ini_bench: %zu items, file %s, %lld bytes\n", first.size(), file.c_str(),
                static_cast<long long>(st.st_size));
    newFile.Print("820 writes into a new file");
    overExisting.Print("820 writes over an existing file (values change)");
    reads.Print("820 reads");
    unchanged.Print("820 writes of the values already there");
    coldReads.Print("820 reads, the first one parsing the file");
    if (!ok) std::printf("ERROR: a write failed or a value did not read back\n");
    ::unlink(file.c_str());
    if (argc <= 1) ::rmdir(folder.c_str());
    return ok ? 0 : 1;
}
