// Event wiring: control + event -> handler, as the window definition binds them.
//
// Over the logic: it names the handlers of link/, programming/, learning_files/ and session/, so
// none of them may include it; main() hands it to the platform as the event sink.
#pragma once

#include "platform/platform.h"
#include "ui/definition.h"

namespace app {

// The platform's event sink: finds the handler bound to the event's control and runs it
// (module commands through RunExclusive). Events after the window was destroyed are
// ignored.
void Dispatch(platform::Platform& p, const platform::Event& e);

// Whether the wiring gives the handler a procedure (the compiler sees to it for every
// handler of the enumeration).
bool HandlerKnown(ui::Handler h);

}  // namespace app
