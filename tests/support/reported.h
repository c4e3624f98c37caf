// The diagnostics a piece of a test reported, read through the capture instead of from
// standard error.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/diagnostics.h"

namespace fake {

// Runs `action` and answers the lines it reported, in order.
template <typename Action>
std::vector<std::string> Reported(Action&& action) {
    const diagnostics::Capture capture;
    std::forward<Action>(action)();
    return capture.lines();
}

// The logic's line for a file it could not read or write, as a user sees it.
inline std::string FileFailureLine(const std::string& what, const std::string& file, int error) {
    return what + " " + file + ": " + std::strerror(error);
}

}  // namespace fake
