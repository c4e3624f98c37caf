#include "app/wiring.h"

#include <optional>
#include <type_traits>

#include "session/commands.h"
#include "session/window.h"
#include "learning_files/learning_files.h"
#include "link/reply_monitor.h"
#include "link/serial_panel.h"
#include "programming/programming.h"
#include "ui/definition.h"

namespace app {

using platform::Event;
using platform::EventKind;
using platform::Platform;
using session::Session;

namespace {

struct Handler {
    // Module commands, the port button and opening a file: one at a time (see session/commands.h).
    bool exclusive;
    void (*run)(Session&, const Event&);
};

template <int Area>
void WriteArea(Session& s, const Event&) {
    programming::WriteLearningArea(s, Area);
}
template <int Area>
void EraseArea(Session& s, const Event&) {
    programming::EraseLearningArea(s.platform(), Area);
}

// A handler of the session's state gets the session; one of the window alone, its platform.
template <auto F>
void Plain(Session& s, const Event&) {
    if constexpr (std::is_invocable_v<decltype(F), Session&>)
        F(s);
    else
        F(s.platform());
}

void ByteReceived(Session& s, const Event& e) { serial_link::OnByteReceived(s.platform(), e.byte); }

// No default: a handler of the definition without its procedure here does not build.
Handler Procedure(ui::Handler h) {
    using H = ui::Handler;
    switch (h) {
        case H::OnWriteArea1Clicked:
            return {true, WriteArea<1>};
        case H::OnWriteArea2Clicked:
            return {true, WriteArea<2>};
        case H::OnWriteArea3Clicked:
            return {true, WriteArea<3>};
        case H::OnWriteArea4Clicked:
            return {true, WriteArea<4>};
        case H::OnWriteArea5Clicked:
            return {true, WriteArea<5>};
        case H::OnWriteArea6Clicked:
            return {true, WriteArea<6>};
        case H::OnWriteArea7Clicked:
            return {true, WriteArea<7>};
        case H::OnEraseArea1Clicked:
            return {true, EraseArea<1>};
        case H::OnEraseArea2Clicked:
            return {true, EraseArea<2>};
        case H::OnEraseArea3Clicked:
            return {true, EraseArea<3>};
        case H::OnEraseArea4Clicked:
            return {true, EraseArea<4>};
        case H::OnEraseArea5Clicked:
            return {true, EraseArea<5>};
        case H::OnEraseArea6Clicked:
            return {true, EraseArea<6>};
        case H::OnEraseArea7Clicked:
            return {true, EraseArea<7>};
        case H::OnSetBaudRateClicked:
            return {true, Plain<programming::OnSetBaudRateClicked>};
        case H::OnSetBusModeClicked:
            return {true, Plain<programming::OnSetBusModeClicked>};
        case H::OnSetBusIntervalClicked:
            return {true, Plain<programming::OnSetBusIntervalClicked>};
        case H::OnSetCurtainPanelCountClicked:
            return {true, Plain<programming::OnSetCurtainPanelCountClicked>};
        case H::OnSetSwitchPanelCountClicked:
            return {true, Plain<programming::OnSetSwitchPanelCountClicked>};
        case H::OnReportToCloudClicked:
            return {true, Plain<programming::OnReportToCloudClicked>};
        case H::OnPortButtonClicked:
            return {true, Plain<serial_link::OnPortButtonClicked>};
        case H::OnOpenFileClicked:
            return {true, Plain<learning_files::OnOpenFileClicked>};

        case H::OnClearLogClicked:
            return {false, Plain<serial_link::OnClearLogClicked>};
        case H::OnTopmostClicked:
            return {false, Plain<serial_link::OnTopmostClicked>};
        case H::OnByteReceived:
            return {false, ByteReceived};
        case H::OnReplyTimerTick:
            return {false, Plain<serial_link::OnReplyTimerTick>};
        case H::OnHelpTimerTick:
            return {false, Plain<session::OnHelpTimerTick>};
        case H::OnReportKindListClosed:
            return {false, Plain<programming::OnReportKindListClosed>};
        case H::OnSaveFileAsClicked:
            return {false, Plain<learning_files::OnSaveFileAsClicked>};
        case H::OnWindowCreated:
            return {false, Plain<session::OnWindowCreated>};
        case H::OnWindowDestroying:
            return {false, Plain<session::OnWindowDestroying>};
    }
    return {false, nullptr};  // a value outside the enumeration
}

std::optional<Handler> Find(const Event& e) {
    const ui::Definition& def = ui::MainWindow();
    if (e.control < 0 || e.control >= static_cast<int>(def.controls.size())) return std::nullopt;
    for (const ui::EventBinding& b : def.controls[static_cast<std::size_t>(e.control)].events) {
        if (b.kind != e.kind) continue;
        const Handler h = Procedure(b.handler);
        if (!h.run) return std::nullopt;
        return h;
    }
    return std::nullopt;
}

}  // namespace

void Wiring::Dispatch(const Event& e) {
    if (e.kind == EventKind::WindowCreated)
        windowGone_ = false;
    else if (windowGone_)
        return;

    if (e.kind == EventKind::PortLost) {
        // Not an event of the window definition: the platform tells it of whichever port
        // it had to close, and the panel shows it as a failed open, now, even in the
        // middle of a command.
        serial_link::OnPortLost(session_);
        return;
    }

    const std::optional<Handler> h = Find(e);
    if (e.kind == EventKind::WindowDestroying) {
        // The shut-down never waits for a command: it runs now, inside whatever pause the
        // close arrived in, and the held-off clicks die with the window. The interrupted
        // command learns of it when its pause answers false.
        windowGone_ = true;
        session_.commands.Reset();
    }
    if (!h) return;

    // Every Dispatch is entered from the platform's event loop, so a session::WindowClosed must stop
    // here: it may not travel through the platform. The handler that owns an interrupted
    // command further down the stack is not cut short by this: its own pause answers
    // false too and throws its own session::WindowClosed up to its own Dispatch.
    try {
        if (h->exclusive) {
            session_.commands.RunExclusive([this, run = h->run, e] {
                // A held-off click runs as if it were made now: not on a button that was
                // disabled meanwhile (the port failed to open, say), as a real click
                // on it would not be delivered either.
                if (e.kind == EventKind::ButtonClicked &&
                    platform::GetInt(session_.platform(), e.control, platform::Property::Disabled) != 0)
                    return;
                run(session_, e);
            });
        } else {
            h->run(session_, e);
        }
    } catch (const session::WindowClosed&) {
        // The command stopped at the pause in which the window went away.
    }
}

bool HandlerKnown(ui::Handler h) { return Procedure(h).run != nullptr; }

}  // namespace app
