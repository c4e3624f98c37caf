// The one way out for what the tool has to tell whoever looks rather than the screen:
// a file it could not read or write, which device a port number stands for, why a port
// did not open or went away. One line each, on standard error, unless a test captures them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace diagnostics {

// One line (without its line break). Bytes as given: the logic passes native file names,
// the Qt platform UTF-8.
void Report(std::string_view line);

// While one lives, every line reported (from any thread) is kept here instead of being
// written; the latest one made takes them while it lives, and hands back to the one
// before it when it goes.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // The lines so far, in the order they were reported.
    std::vector<std::string> lines() const;

private:
    friend void Report(std::string_view line);
    Capture* previous_;
    std::vector<std::string> lines_;
};

}  // namespace diagnostics
