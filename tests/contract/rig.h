// What the contract tests need of a platform besides the seam itself: a user at the
// window, a module at the far side of port number 1, and a main loop between actions.
// One rig drives the in-memory platform on its virtual clock, the other the Qt platform
// offscreen with a pseudo-terminal, so the same tests hold both to the same rules.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace contract {

struct Seen {
    platform::EventKind kind;
    platform::ControlId control;
    int byte;
    long long atMs;  // rig time when it reached the sink
};

// How the user answers a message box.
enum class BoxAction { PressOk, PressCancel, PressEscape, CloseBox };

class Rig {
public:
    virtual ~Rig() = default;

    virtual platform::Platform& p() = 0;

    // Creates the window (MainWindow.Created reaches the sink first) with a sink that
    // records every event and then calls onEvent.
    virtual void Start() = 0;

    // Milliseconds since the rig was made: virtual on one side, real on the other.
    virtual long long Now() = 0;
    // The allowance for late timers on this side (0 where time is virtual).
    virtual long long Slack() const = 0;
    // The main loop between user actions, for ms milliseconds.
    virtual void Idle(int ms) = 0;
    // Runs the action from the event loop afterMs from now (inside whatever pause runs then).
    virtual void After(int afterMs, std::function<void()> action) = 0;

    // The user's mouse on a button or check box, now.
    virtual void Click(platform::ControlId control) = 0;
    // The user's keys in an edit box, now: its whole text selected, then ASCII typed over it.
    virtual void Type(platform::ControlId box, const std::string& ascii) = 0;
    // The window's close box, now.
    virtual void CloseWindow() = 0;
    // The next message box shown is answered so; whileOpen runs first, while it is up.
    virtual void AnswerNextBox(BoxAction action, std::function<void()> whileOpen = {}) = 0;

    // A folder of the rig's own, there for the test's files (an ASCII path, so its GBK and
    // native forms are the same).
    virtual std::string Folder() = 0;
    // The next file dialog shown is answered so: typedName (GBK, a path) typed into its name
    // field and confirmed with its Open or Save button; nullopt: its Cancel button.
    virtual void AnswerNextFileDialog(std::optional<std::string> typedName) = 0;

    // The module on port number 1: bytes towards the tool, and what the tool has sent
    // (waiting a few seconds for at least n bytes; each byte is returned once).
    virtual void ModuleSends(const std::string& bytes) = 0;
    virtual std::string ModuleReceived(std::size_t n) = 0;
    // Port number 1 has no device any more, as when its adapter is unplugged.
    virtual void UnplugPort() = 0;
    // The device goes away under an open port: the far side hangs up, then unplugged.
    virtual void PullDevice() = 0;

    std::vector<Seen> seen;
    std::function<void(const platform::Event&)> onEvent;

    std::vector<long long> TimesOf(platform::EventKind kind) const {
        std::vector<long long> out;
        for (const Seen& s : seen)
            if (s.kind == kind) out.push_back(s.atMs);
        return out;
    }
};

// Defined once per side.
std::unique_ptr<Rig> MakeRig();

}  // namespace contract
