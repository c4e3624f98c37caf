#include "app/wiring.h"

#include <map>
#include <string>

#include "app/core/commands.h"
#include "app/core/window.h"
#include "config/config.h"
#include "link/serial.h"
#include "programming/programming.h"
#include "ui/definition.h"

namespace app {

using platform::Event;
using platform::EventKind;
using platform::Platform;

namespace {

struct Handler {
    // Module commands, the port button and opening a file: one at a time (see app/core/commands.h).
    bool exclusive;
    void (*run)(Platform&, const Event&);
};

template <int Area>
void WriteArea(Platform& p, const Event&) {
    programming::WriteLearningArea(p, Area);
}
template <int Area>
void EraseArea(Platform& p, const Event&) {
    programming::EraseLearningArea(p, Area);
}

template <void (*F)(Platform&)>
void Plain(Platform& p, const Event&) {
    F(p);
}

void ByteReceived(Platform& p, const Event& e) { serial_link::OnByteReceived(p, e.byte); }

const std::map<std::string, Handler, std::less<>>& Handlers() {
    static const std::map<std::string, Handler, std::less<>> table = {
        {"OnWriteArea1Clicked", {true, WriteArea<1>}},
        {"OnWriteArea2Clicked", {true, WriteArea<2>}},
        {"OnWriteArea3Clicked", {true, WriteArea<3>}},
        {"OnWriteArea4Clicked", {true, WriteArea<4>}},
        {"OnWriteArea5Clicked", {true, WriteArea<5>}},
        {"OnWriteArea6Clicked", {true, WriteArea<6>}},
        {"OnWriteArea7Clicked", {true, WriteArea<7>}},
        {"OnEraseArea1Clicked", {true, EraseArea<1>}},
        {"OnEraseArea2Clicked", {true, EraseArea<2>}},
        {"OnEraseArea3Clicked", {true, EraseArea<3>}},
        {"OnEraseArea4Clicked", {true, EraseArea<4>}},
        {"OnEraseArea5Clicked", {true, EraseArea<5>}},
        {"OnEraseArea6Clicked", {true, EraseArea<6>}},
        {"OnEraseArea7Clicked", {true, EraseArea<7>}},
        {"OnSetBaudRateClicked", {true, Plain<programming::OnSetBaudRateClicked>}},
        {"OnSetBusModeClicked", {true, Plain<programming::OnSetBusModeClicked>}},
        {"OnSetBusIntervalClicked", {true, Plain<programming::OnSetBusIntervalClicked>}},
        {"OnSetCurtainPanelCountClicked", {true, Plain<programming::OnSetCurtainPanelCountClicked>}},
        {"OnSetSwitchPanelCountClicked", {true, Plain<programming::OnSetSwitchPanelCountClicked>}},
        {"OnReportToCloudClicked", {true, Plain<programming::OnReportToCloudClicked>}},
        {"OnPortButtonClicked", {true, Plain<serial_link::OnPortButtonClicked>}},
        {"OnOpenFileClicked", {true, Plain<config::OnOpenFileClicked>}},

        {"OnClearLogClicked", {false, Plain<serial_link::OnClearLogClicked>}},
        {"OnTopmostClicked", {false, Plain<serial_link::OnTopmostClicked>}},
        {"OnByteReceived", {false, ByteReceived}},
        {"OnReplyTimerTick", {false, Plain<serial_link::OnReplyTimerTick>}},
        {"OnHelpTimerTick", {false, Plain<OnHelpTimerTick>}},
        {"OnReportKindListClosed", {false, Plain<programming::OnReportKindListClosed>}},
        {"OnSaveFileAsClicked", {false, Plain<config::OnSaveFileAsClicked>}},
        {"OnWindowCreated", {false, Plain<OnWindowCreated>}},
        {"OnWindowDestroying", {false, Plain<OnWindowDestroying>}},
    };
    return table;
}

// Set once the shut-down ran: from then on nothing may act on the window. A new window
// (a new run) clears it.
bool windowGone = false;

const Handler* Find(const Event& e) {
    const ui::Definition& def = ui::MainWindow();
    if (e.control < 0 || e.control >= static_cast<int>(def.controls.size())) return nullptr;
    for (const ui::EventBinding& b : def.controls[static_cast<std::size_t>(e.control)].events) {
        if (b.kind != e.kind) continue;
        auto it = Handlers().find(b.handler);
        if (it == Handlers().end()) return nullptr;
        return &it->second;
    }
    return nullptr;
}

}  // namespace

void Dispatch(Platform& p, const Event& e) {
    if (e.kind == EventKind::WindowCreated)
        windowGone = false;
    else if (windowGone)
        return;

    if (e.kind == EventKind::PortLost) {
        // Not an event of the window definition: the platform tells it of whichever port
        // it had to close, and the panel shows it as a failed open, now, even in the
        // middle of a command.
        serial_link::OnPortLost(p);
        return;
    }

    const Handler* h = Find(e);
    if (e.kind == EventKind::WindowDestroying) {
        // The shut-down never waits for a command: it runs now, inside whatever pause the
        // close arrived in, and the held-off clicks die with the window. The interrupted
        // command learns of it when its pause answers false.
        windowGone = true;
        ResetCommands();
    }
    if (!h) return;

    // Every Dispatch is entered from the platform's event loop, so a WindowClosed must stop
    // here: it may not travel through the platform. The handler that owns an interrupted
    // command further down the stack is not cut short by this: its own pause answers
    // false too and throws its own WindowClosed up to its own Dispatch.
    try {
        if (h->exclusive) {
            RunExclusive([&p, run = h->run, e] {
                // A held-off click runs as if it were made now: not on a button that was
                // disabled meanwhile (the port failed to open, say), as a real click
                // on it would not be delivered either.
                if (e.kind == EventKind::ButtonClicked &&
                    platform::GetInt(p, e.control, platform::Property::Disabled) != 0)
                    return;
                run(p, e);
            });
        } else {
            h->run(p, e);
        }
    } catch (const WindowClosed&) {
        // The command stopped at the pause in which the window went away.
    }
}

bool HandlerKnown(std::string_view name) { return Handlers().find(name) != Handlers().end(); }

}  // namespace app
