// The serial panel: the port button, the topmost box and clearing the log.
#pragma once

#include "platform/platform.h"
#include "session/session.h"

namespace serial_link {

void OnPortButtonClicked(session::Session& s);
// The device went away while the port was open (the platform closed it on the hang-up):
// shown as a failed open at once, and the device buttons stay disabled, past the end of a
// running command too, until the port button opens a port again.
void OnPortLost(session::Session& s);
void OnTopmostClicked(platform::Platform& p);
void OnClearLogClicked(platform::Platform& p);

}  // namespace serial_link
