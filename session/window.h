// The main window's start-up and shut-down, the two global texts (the caption prefix and
// the current configuration file) and the device-button group.
//
// Under the logic: the commands of link/, programming/ and learning_files/ include it for the texts
// and the buttons, so it includes nothing of theirs, only platform/ and ui/. The wiring
// that binds the events to all of them sits above, in app/.
#pragma once

#include <string>

#include "platform/platform.h"

namespace session {

using platform::Platform;

// Set once at start-up; the window caption is TitlePrefix followed by CurrentConfigPath.
extern std::string TitlePrefix;
extern std::string CurrentConfigPath;

// The settings file beside the program, computed anew on every call.
std::string DefaultConfigFile(Platform& p);
// Makes `path` the current configuration file and shows it in the caption.
void SetCurrentConfigPath(Platform& p, const std::string& path);

void OnWindowCreated(Platform& p);
void OnWindowDestroying(Platform& p);
void OnHelpTimerTick(Platform& p);

// The device-button group follows the port: the serial panel enables it for a port it
// opened and disables it for a closed one. A command that disabled it for its own run gives
// it back with RestoreDeviceButtons.
void EnableDeviceButtons(Platform& p);
void DisableDeviceButtons(Platform& p);
// The port went away: the group is disabled now and stays so until the port button opens a
// port again (EnableDeviceButtons), whatever a command ending meanwhile would give back, so
// that clicks held off behind that command do nothing.
void DisableDeviceButtonsForLostPort(Platform& p);
// Enables the group at the end of a command, unless the port was lost meanwhile.
void RestoreDeviceButtons(Platform& p);

}  // namespace session
