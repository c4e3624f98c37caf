#include "devices/serial_ports.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The three families in the order their ports are counted.
constexpr std::string_view kFamilies[] = {"ttyS", "ttyUSB", "ttyACM"};

struct Candidate {
    std::string name;
    std::string digits;  // the number as written, leading zeros removed ("0" stays "0")
};

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string WithoutLeadingZeros(std::string_view digits) {
    const auto first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string("0") : std::string(digits.substr(first));
}

// Numeric order on digit strings of any length, so ttyS10 follows ttyS9 and a name with
// an absurdly long number can neither overflow nor be mistaken for a small one.
bool NumberLess(const Candidate& a, const Candidate& b) {
    if (a.digits.size() != b.digits.size()) return a.digits.size() < b.digits.size();
    if (a.digits != b.digits) return a.digits < b.digits;
    return a.name < b.name;  // ttyS1 and ttyS01 both exist: keep the order stable
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// A ttyS node is only a port when a UART answers behind it; the kernel creates the
// nodes regardless and reports type 0 (PORT_UNKNOWN) for the empty ones. Whatever we
// cannot read we keep: better a port that fails to open than a hidden one.
bool HasNoUart(const SerialDeviceDirs& dirs, const std::string& name) {
    std::ifstream in(Join(Join(dirs.sysDir, name), "type"));
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return false;
    const auto last = text.find_last_not_of(" \t\r\n");
    const std::string value = text.substr(first, last - first + 1);
    return AllDigits(value) && WithoutLeadingZeros(value) == "0";
}

}  // namespace

std::vector<std::string> ListSerialDevices(const SerialDeviceDirs& dirs) {
    std::vector<std::vector<Candidate>> families(std::size(kFamilies));

    std::error_code ec;
    fs::directory_iterator it(dirs.devDir, ec);
    if (ec) return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        for (std::size_t f = 0; f < std::size(kFamilies); ++f) {
            const std::string_view prefix = kFamilies[f];
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string_view digits = std::string_view(name).substr(prefix.size());
            if (!AllDigits(digits)) continue;
            // A symlink counts like the node it names (even a dangling one: opening it
            // is what tells); only a real directory of that name is no device.
            std::error_code typeEc;
            if (it->is_directory(typeEc) && !it->is_symlink(typeEc)) continue;
            if (f == 0 && HasNoUart(dirs, name)) continue;
            families[f].push_back({name, WithoutLeadingZeros(digits)});
        }
    }

    std::vector<std::string> devices;
    for (auto& family : families) {
        std::sort(family.begin(), family.end(), NumberLess);
        for (const auto& c : family) devices.push_back(Join(dirs.devDir, c.name));
    }
    return devices;
}

std::string ResolveSerialDevice(int number, const SerialDeviceDirs& dirs) {
    if (number < 1) return {};
    const auto devices = ListSerialDevices(dirs);
    if (static_cast<std::size_t>(number) > devices.size()) return {};
    return devices[static_cast<std::size_t>(number) - 1];
}

}  // namespace platform
