#include "diagnostics/diagnostics.h"

#include <cstdio>
#include <mutex>

namespace diagnostics {

namespace {

// The sink is the process's own, as standard error is: a capture in place, or none.
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}
Capture*& Current() {
    static Capture* current = nullptr;
    return current;
}

}  // namespace

void Report(std::string_view line) {
    const std::lock_guard<std::mutex> lock(SinkMutex());
    if (Capture* capture = Current()) {
        capture->lines_.emplace_back(line);
        return;
    }
    // One write for the whole line, so that lines from two threads never mix.
    std::string out(line);
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

Capture::Capture() {
    const std::lock_guard<std::mutex> lock(SinkMutex());
    previous_ = Current();
    Current() = this;
}

Capture::~Capture() {
    const std::lock_guard<std::mutex> lock(SinkMutex());
    // Normally the latest one; one that goes out of turn leaves the others in place.
    for (Capture** at = &Current(); *at; at = &(*at)->previous_) {
        if (*at == this) {
            *at = previous_;
            break;
        }
    }
}

std::vector<std::string> Capture::lines() const {
    const std::lock_guard<std::mutex> lock(SinkMutex());
    return lines_;
}

}  // namespace diagnostics
