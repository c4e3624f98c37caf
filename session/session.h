// One window's session: the platform it runs on and the state its handlers share from the
// window's creation to its end (the caption's texts, the lost port, the command runner).
//
// The wiring owns one for its window and hands it to the handlers that need that state;
// handlers that need only the platform take the platform. Nothing of it lives anywhere
// else, so a second window, or the next test, starts from a fresh one and inherits nothing.
#pragma once

#include <string>

#include "platform/platform.h"
#include "session/commands.h"

namespace session {

class Session {
public:
    explicit Session(platform::Platform& p) : platform_(p) {}
    // Handlers and queued commands hold on to it: neither copied nor moved.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Session(Session&&) = delete;
    Session& operator=(Session&&) = delete;
    ~Session() = default;

    platform::Platform& platform() const { return platform_; }

    // Set at start-up; the window caption is titlePrefix followed by currentConfigPath
    // (session/window.h sets both).
    std::string titlePrefix;
    std::string currentConfigPath;
    // Set when the port went away, cleared when the port button opens one (window.h).
    bool portLost = false;
    // One module command at a time (commands.h).
    Runner commands;

private:
    platform::Platform& platform_;
};

}  // namespace session
