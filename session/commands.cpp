#include "session/commands.h"

#include <utility>

#include "ui/definition.h"

namespace session {

void Pause(platform::Platform& p, int ms) {
    if (!p.WaitWithMessages(ms)) throw WindowClosed{};
}

int Ask(platform::Platform& p, const std::string& text, platform::MessageButtons buttons, const std::string& caption) {
    const int answer = p.ShowMessageBox(text, buttons, caption);
    // A pause of 0 returns at once; its answer tells whether the window is still there.
    Pause(p, 0);
    return answer;
}

void ReportFailure(platform::Platform& p, const std::string& line) {
    // The log takes what fits and drops the rest; what it actually took tells.
    const auto log = ui::ReceiveLog();
    const std::size_t before = platform::GetText(p, log, platform::Property::EditText).size();
    p.AppendEditText(log, line);
    const std::size_t after = platform::GetText(p, log, platform::Property::EditText).size();
    if (after >= before + line.size()) return;
    Ask(p, line, platform::MessageButtons::Ok, "");
}

void Runner::RunExclusive(std::function<void()> command) {
    if (running_) {
        waiting_.push_back(std::move(command));
        return;
    }
    running_ = true;
    const unsigned long long mine = epoch_;
    try {
        command();
        // Commands clicked meanwhile run here, one after another, in click order; each may
        // queue further ones.
        while (epoch_ == mine && !waiting_.empty()) {
            std::function<void()> next = std::move(waiting_.front());
            waiting_.pop_front();
            next();
        }
    } catch (...) {
        // A command that did not end normally (the window closed under it) takes the held-off
        // clicks with it: they were meant for a window that is gone.
        if (epoch_ == mine) {
            waiting_.clear();
            running_ = false;
        }
        throw;
    }
    if (epoch_ == mine) running_ = false;
}

void Runner::Reset() {
    waiting_.clear();
    running_ = false;
    ++epoch_;
}

}  // namespace session
