// The receive side: every received byte as hex text in the log and the reply buffer, and
// the reply timer that ends a burst and decodes the module's panel replies.
#pragma once

#include "platform/platform.h"

namespace serial_link {

void OnByteReceived(platform::Platform& p, int byte);
void OnReplyTimerTick(platform::Platform& p);

}  // namespace serial_link
