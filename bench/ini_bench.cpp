// The 820 learning items of a configuration file: a save and an open, against the way a
// save went before (one atomic replace of the whole file per key) measured in the same
// run; then files of hostile shapes. Prints milliseconds and ratios; targets: a save at
// most 5 ms and an open at most 3 ms with the fsyncs counted apart, and for the hostile
// files an open, a save or the write of one key of at most 2 s and at most 3 times the
// file's size in memory, a second large file opened after a first included.
// Usage: ini_bench [megabytes of the hostile files, default 100] [folder]
// The Chinese literals are compiled to GBK bytes (execution character set GB18030).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ini/document.h"
#include "ini/file.h"
#include "ini/store.h"

namespace {

using ini::Document;
namespace file = ini::file;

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
    char code[160];
    for (int row = 1; row <= 287; ++row) {
        std::snprintf(code, sizeof code,
                      "FA %02X %02X 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 10 20 30 40 50 60 70 80 90 A0 B0 C0",
                      row & 0xFF, (row * 7 + variant) & 0xFF);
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

std::vector<Document::Entry> Entries(const std::vector<Item>& items) {
    std::vector<Document::Entry> entries;
    for (const Item& i : items) entries.push_back({i.section, i.key, i.value});
    return entries;
}

std::vector<Document::Key> Keys(const std::vector<Item>& items) {
    std::vector<Document::Key> keys;
    for (const Item& i : items) keys.push_back({i.section, i.key});
    return keys;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// How a save went before: every key applied and the whole file replaced on its own
// (written to a temporary file in the folder, renamed over the file), no fsync.
double PerKeyReplace(const std::string& path, const std::vector<Item>& items) {
    const double start = Milliseconds();
    Document doc = Document::Parse(Slurp(path));
    const std::string temp = path + ".tmp";
    for (const Item& i : items) {
        doc.Write(i.section, std::string_view(i.key), std::string_view(i.value));
        const std::string bytes = doc.Bytes();
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
        ::close(fd);
        if (::rename(temp.c_str(), path.c_str()) != 0) std::abort();
    }
    return Milliseconds() - start;
}

// Time spent in fsync, kept apart from the rest of a save.
double gSyncMs = 0;
bool gSync = true;
int TimedFsync(int fd) {
    if (!gSync) return 0;
    const double start = Milliseconds();
    const int r = ::fsync(fd);
    gSyncMs += Milliseconds() - start;
    return r;
}

// A save as SaveLearningItems makes it: the file's document, the 820 writes, one replace.
double Save(const std::string& path, const std::vector<Item>& items, bool& ok) {
    gSyncMs = 0;
    const double start = Milliseconds();
    int error = 0;
    std::optional<Document> doc = ini::EditDocument(path, error);
    ok = doc && doc->Write(Entries(items)) && ini::SaveDocument(path, std::move(*doc), error) && ok;
    return Milliseconds() - start - gSyncMs;
}

// An open as LoadLearningItems makes it: one reading of the file, the 820 reads.
double Open(const std::string& path, const std::vector<Item>& items, bool& ok) {
    ini::ForgetCachedFiles();
    const double start = Milliseconds();
    int error = 0;
    const auto doc = ini::LoadDocument(path, false, error);
    if (!doc) {
        ok = false;
        return 0;
    }
    const std::vector<std::string> values = doc->Read(Keys(items));
    const double ms = Milliseconds() - start;
    for (std::size_t i = 0; i < items.size(); ++i) ok = ok && (items[i].value.empty() || values[i] == items[i].value);
    return ms;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
    return 0;
}

// Runs `work` in a child process, so that its memory is its own; waits for it.
void InChild(const std::function<void()>& work) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

struct Shape {
    const char* name;
    std::function<void(std::string&, std::size_t)> fill;  // appends one piece
};

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    std::string folder;
    if (argc > 2) {
        folder = argv[2];
    } else {
        char name[] = "/tmp/ini_bench.XXXXXX";
        if (::mkdtemp(name) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = name;
    }
    const std::string path = folder + "/bench.zxqlb";
    const std::vector<Item> first = Items(0), second = Items(1);
    file::SystemCalls().fsync = TimedFsync;
    bool ok = true;

    // The file a save of the 820 items gives, then saves over it that change every value.
    constexpr int kRuns = 9;
    std::vector<double> anchor, save, sync, open;
    for (int run = 0; run < kRuns; ++run) {
        ::unlink(path.c_str());
        ini::ForgetCachedFiles();
        Save(path, first, ok);
        anchor.push_back(PerKeyReplace(path, run % 2 ? first : second));
        ini::ForgetCachedFiles();
        save.push_back(Save(path, run % 2 ? second : first, ok));
        sync.push_back(gSyncMs);
        open.push_back(Open(path, run % 2 ? second : first, ok));
    }
    struct stat st {};
    ::stat(path.c_str(), &st);
    const double a = Median(anchor);
    std::printf("ini_bench: 820 items, a file of %lld bytes, median of %d runs\n", static_cast<long long>(st.st_size),
                kRuns);
    std::printf("  %-58s %9.2f ms  (anchor, 1.000)\n", "save, one replace of the file per key (as before)", a);
    std::printf("  %-58s %9.2f ms  (%.4f of the anchor; target 5 ms)\n", "save, one document and one replace",
                Median(save), Median(save) / a);
    std::printf("  %-58s %9.2f ms  (%.4f of the anchor)\n", "  its fsyncs of the file and the folder, apart",
                Median(sync), Median(sync) / a);
    std::printf("  %-58s %9.2f ms  (%.4f of the anchor; target 3 ms)\n", "open, one reading and 820 reads",
                Median(open), Median(open) / a);

    // Hostile shapes: an open and a save of the 820 items, each in a process of its own.
    const std::size_t size = megabytes << 20;
    const Shape shapes[] = {
        {"section lines", [](std::string& s, std::size_t i) { s += "[s" + std::to_string(i) + "]\r\n"; }},
        {"one section name again and again", [](std::string& s, std::size_t) { s += "[a]\r\n"; }},
        {"keys in a learning section",
         [](std::string& s, std::size_t i) { s += i == 0 ? "[区块指令1]\r\n" : "k" + std::to_string(i) + "=v\r\n"; }},
        {"two-byte entries", [](std::string& s, std::size_t) { s += "k\n"; }},
        {"blank lines", [](std::string& s, std::size_t) { s += "\r\n"; }},
        {"lone CRs", [](std::string& s, std::size_t) { s += '\r'; }},
        {"entries ended by lone CRs", [](std::string& s, std::size_t) { s += "x\r"; }},
        {"one line", [](std::string& s, std::size_t) { s += std::string(4096, 'x'); }},
        {"lead bytes before line ends", [](std::string& s, std::size_t) { s += "\x81\n"; }},
        {"a configuration and comments",
         [](std::string& s, std::size_t i) { s += "; comment line " + std::to_string(i) + "\r\n"; }},
    };
    std::printf(
        "ini_bench: hostile files of %zu MB, time and peak memory as a multiple of the size\n"
        "  (targets: 2000 ms, 3.0 x)\n",
        megabytes);
    for (const Shape& shape : shapes) {
        const std::string hostile = folder + "/hostile.ini";
        InChild([&] {
            std::string bytes;
            bytes.reserve(size + 4096);
            for (std::size_t i = 0; bytes.size() < size; ++i) shape.fill(bytes, i);
            Put(hostile, bytes);
        });
        InChild([&] {
            const long before = StatusKb("VmRSS:");
            bool fine = true, none = true;
            const double openMs = Open(hostile, second, none);  // no learning items there yet
            const double openPeak =
                static_cast<double>(StatusKb("VmHWM:") - before) * 1024.0 / static_cast<double>(size);
            ini::ForgetCachedFiles();
            const double saveMs = Save(hostile, second, fine);
            const double syncMs = gSyncMs;
            const double peak = static_cast<double>(StatusKb("VmHWM:") - before) * 1024.0 / static_cast<double>(size);
            Open(hostile, second, fine);
            std::printf("  %-34s open %7.1f ms %5.2f x   save %7.1f ms %5.2f x  (+ fsync %5.1f ms)%s\n", shape.name,
                        openMs, openPeak, saveMs, peak, syncMs, fine ? "" : "  (a value did not read back)");
        });
        // One key, as the port settings are written at shut-down: a reading and one replace.
        InChild([&] {
            const long before = StatusKb("VmRSS:");
            ini::ForgetCachedFiles();
            gSyncMs = 0;
            const double start = Milliseconds();
            const bool written = ini::WriteConfigItem(hostile, "串口配置", "端口号", "3");
            const double ms = Milliseconds() - start - gSyncMs;
            const double peak = static_cast<double>(StatusKb("VmHWM:") - before) * 1024.0 / static_cast<double>(size);
            std::printf("  %-34s one key %7.1f ms %5.2f x%s\n", "", ms, peak, written ? "" : "  (the write failed)");
        });
        ::unlink(hostile.c_str());
    }
    // A second large file opened after a first, in one process: the first file's document
    // is still kept when the second is read.
    std::printf("ini_bench: a second file of %zu MB opened after a first (peak as a multiple of one file)\n",
                megabytes);
    for (const Shape* shape : {&shapes[1], &shapes[3]}) {
        const std::string one = folder + "/first.ini", two = folder + "/second.ini";
        InChild([&] {
            std::string bytes;
            bytes.reserve(size + 4096);
            for (std::size_t i = 0; bytes.size() < size; ++i) shape->fill(bytes, i);
            Put(one, bytes);
            Put(two, bytes);
        });
        InChild([&] {
            const long before = StatusKb("VmRSS:");
            ini::ForgetCachedFiles();
            int error = 0;
            const bool readOne = ini::LoadDocument(one, false, error) != nullptr;
            const double firstPeak =
                static_cast<double>(StatusKb("VmHWM:") - before) * 1024.0 / static_cast<double>(size);
            const double start = Milliseconds();
            const bool readTwo = ini::LoadDocument(two, false, error) != nullptr;
            const double ms = Milliseconds() - start;
            const double peak = static_cast<double>(StatusKb("VmHWM:") - before) * 1024.0 / static_cast<double>(size);
            std::printf("  %-34s first %5.2f x   second %7.1f ms %5.2f x%s\n", shape->name, firstPeak, ms, peak,
                        readOne && readTwo ? "" : "  (a file could not be read)");
        });
        ::unlink(one.c_str());
        ::unlink(two.c_str());
    }

    if (!ok) std::printf("ERROR: a save failed or a value did not read back\n");
    ::unlink(path.c_str());
    if (argc <= 2) ::rmdir(folder.c_str());
    return ok ? 0 : 1;
}
