// Configuration files: the 820 learning items and where each lives in the file.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "session/session.h"

namespace learning_files {

enum class ItemKind { Code, Circuit, State };

struct ConfigItem {
    ItemKind kind;
    int row;              // 1..287 (1..246 for states)
    std::string section;  // GBK
    std::string key;      // GBK
    platform::ControlId control;
};

// The 820 items in the one order both loading and saving use.
const std::vector<ConfigItem>& ItemSequence();
// 1-based item numbers after which a progress line is logged, and the percentages.
inline constexpr int kCheckpoints[10] = {82, 163, 244, 325, 406, 487, 568, 649, 730, 820};

// Both work on the session's current file (Session::currentConfigPath). A failure is logged
// in place of the last line, and shown in a box too when the log is too full to take it;
// the file and the reason go to the diagnostics. A file that cannot be read leaves the rows.
void LoadLearningItems(session::Session& s);
void SaveLearningItems(session::Session& s);

// Opening: the chosen file becomes the current one (and the caption names it) only when it
// could be read, so the caption always names the file the rows came from.
void OnOpenFileClicked(session::Session& s);
void OnSaveFileAsClicked(session::Session& s);

}  // namespace learning_files
