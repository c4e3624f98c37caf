// One module command at a time. A command (a write, an erase, a setting, a cloud report),
// the port button and opening a file run through RunExclusive: when another one is in
// one of its pauses, the new one is queued in click order and runs after it has ended.
// Two sequences interleaved on the wire, a port reopened under a command, or a file
// loaded in the middle of a write would each corrupt what the module stores.
//
// Under the logic: link/, programming/ and learning_files/ pause, ask and queue through it, so it
// includes nothing of theirs, only platform/ and ui/. The wiring, above them all, runs each command through
// it.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace session {

// Thrown by Pause and Ask when the main window was destroyed while the command waited:
// the command stops there, touching no control and sending nothing more. Caught where
// events enter.
struct WindowClosed {};

// A pause with message dispatch; throws WindowClosed when the window is gone.
void Pause(platform::Platform& p, int ms);

// The message box of a command, answering its button (platform::kAnswerOk, ...). A box
// dispatches events as a pause does, so the window may go away while it is open; then this
// throws WindowClosed rather than answer.
int Ask(platform::Platform& p, const std::string& text, platform::MessageButtons buttons, const std::string& caption);

// Ends something that failed with its failure line in the receive log; when the log is too
// full to take the line whole, the line is shown in a box as well, so that the user learns
// of the failure either way. Throws WindowClosed as Ask does.
void ReportFailure(platform::Platform& p, const std::string& line);

// The runner of one session (session.h holds it).
class Runner {
public:
    // Runs the command now, or queues it when a command is running.
    void RunExclusive(std::function<void()> command);
    bool CommandRunning() const { return running_; }
    // Forgets queued commands and the running mark (the window closed).
    void Reset();

private:
    bool running_ = false;
    std::deque<std::function<void()>> waiting_;
    // Bumped by Reset, so a runner that outlives a reset (the window closed under its
    // command) leaves the new state alone when it unwinds.
    unsigned long long epoch_ = 0;
};

}  // namespace session
