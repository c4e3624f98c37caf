// Event wiring: control + event -> handler, as the window definition binds them.
//
// Over the logic: it names the handlers of link/, programming/, learning_files/ and session/, so
// none of them may include it; main() hands it to the platform as the event sink.
#pragma once

#include "platform/platform.h"
#include "session/session.h"
#include "ui/definition.h"

namespace app {

// One window's wiring: it owns the window's session and hands it, or its platform, to the
// handlers. Made before the window is started, on the platform it then serves:
//   app::Wiring wiring(platform);
//   platform.SetEventSink([&](const platform::Event& e) { wiring.Dispatch(e); });
// It must outlive every event the platform raises.
class Wiring {
public:
    explicit Wiring(platform::Platform& p) : session_(p) {}
    Wiring(const Wiring&) = delete;
    Wiring& operator=(const Wiring&) = delete;

    // The platform's event sink: finds the handler bound to the event's control and runs it
    // (module commands through the session's runner). Events after the window was
    // destroyed are ignored.
    void Dispatch(const platform::Event& e);

    session::Session& session() { return session_; }

private:
    session::Session session_;
    // Set once the shut-down ran: from then on nothing may act on the window. A new
    // window clears it.
    bool windowGone_ = false;
};

// Whether the wiring gives the handler a procedure (the compiler sees to it for every
// handler of the enumeration).
bool HandlerKnown(ui::Handler h);

}  // namespace app
