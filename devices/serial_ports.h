// Serial port numbers on this machine: port N is the N-th serial device, counting
// ttyS*, then ttyUSB*, then ttyACM*, each in ascending number, and skipping ttyS nodes
// with no UART behind them (their <sysDir>/ttySN/type reads 0).
#pragma once

#include <string>
#include <vector>

namespace platform {

struct SerialDeviceDirs {
    std::string devDir = "/dev";
    std::string sysDir = "/sys/class/tty";
};

// The devices in port-number order (full paths).
std::vector<std::string> ListSerialDevices(const SerialDeviceDirs& dirs = {});
// The device of port `number` (1-based), or the empty text when there is none.
std::string ResolveSerialDevice(int number, const SerialDeviceDirs& dirs = {});

}  // namespace platform
