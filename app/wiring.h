// Event wiring: control + event -> handler, as the window definition binds them.
//
// Over the logic: it names the handlers of link/, programming/, config/ and app/core/, so
// none of them may include it; main() hands it to the platform as the event sink.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace app {

// The platform's event sink: finds the handler bound to the event's control and runs it
// (module commands through RunExclusive). Events after the window was destroyed are
// ignored.
void Dispatch(platform::Platform& p, const platform::Event& e);

// Whether a handler name of the window definition is known to the wiring.
bool HandlerKnown(std::string_view name);

}  // namespace app
