// The commands that program the module: writing and erasing learning areas, the five
// module settings and the report to the cloud.
#pragma once

#include <string>

#include "platform/platform.h"
#include "session/session.h"

namespace programming {

using platform::Platform;

// Area 7 holds scenes: its entries carry a scene number instead of a circuit and a state.
inline constexpr int kSceneArea = 7;

std::string SequenceBeginFrame();
std::string SequenceEndFrame();
std::string AreaBeginFrame(int area);
std::string AreaEndFrame(int area);
std::string AreaEraseFrame(int area);
// Areas 1-6: entry, circuit, state, code; area 7 (scenes): entry, 01, circuit - 1, code.
std::string EntryFrame(int area, int entry, int circuit, int state, const std::string& codeWithoutBlanks);

// The progress bar's position after entry i (1..41) of a write.
int WriteProgress(int entry);

// The write gives the device buttons back at its end unless the port was lost meanwhile:
// it needs the session.
void WriteLearningArea(session::Session& s, int area);
void EraseLearningArea(Platform& p, int area);

void OnSetBaudRateClicked(Platform& p);
void OnSetBusModeClicked(Platform& p);
void OnSetBusIntervalClicked(Platform& p);
void OnSetCurtainPanelCountClicked(Platform& p);
void OnSetSwitchPanelCountClicked(Platform& p);

void OnReportKindListClosed(Platform& p);
void OnReportToCloudClicked(Platform& p);

}  // namespace programming
