// The main window's start-up and shut-down, the session's two texts (the caption prefix and
// the current configuration file) and the device-button group.
//
// Under the logic: the commands of link/, programming/ and learning_files/ include it for the texts
// and the buttons, so it includes nothing of theirs, only platform/ and ui/ (and ini/ and
// diagnostics/ for the settings file). The wiring
// that binds the events to all of them sits above, in app/.
#pragma once

#include <string>

#include "platform/platform.h"
#include "session/session.h"

namespace session {

using platform::Platform;

// The settings file beside the program, computed anew on every call.
std::string DefaultConfigFile(Platform& p);
// Makes `path` the session's current configuration file and shows it in the caption.
void SetCurrentConfigPath(Session& s, const std::string& path);

void OnWindowCreated(Session& s);
void OnWindowDestroying(Session& s);
void OnHelpTimerTick(Platform& p);

// The device-button group follows the port: the serial panel enables it for a port it
// opened and disables it for a closed one. A command that disabled it for its own run gives
// it back with RestoreDeviceButtons.
void EnableDeviceButtons(Session& s);
void DisableDeviceButtons(Platform& p);
// The port went away: the group is disabled now and stays so until the port button opens a
// port again (EnableDeviceButtons), whatever a command ending meanwhile would give back, so
// that clicks held off behind that command do nothing.
void DisableDeviceButtonsForLostPort(Session& s);
// Enables the group at the end of a command, unless the port was lost meanwhile.
void RestoreDeviceButtons(Session& s);

// One line on the diagnostics (diagnostics/diagnostics.h) for a file the tool could not
// read or write: `what` (plain ASCII, such as "cannot save the settings file"), the file's
// name and the reason for `error` (an errno; 0 when unknown). The screen keeps its fixed
// texts; this is for whoever looks.
void ReportFileFailure(const char* what, const std::string& file, int error);

}  // namespace session
