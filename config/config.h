// Configuration files: the 820 learning items and where each lives in the file.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace config {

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

void LoadLearningItems(platform::Platform& p);
void SaveLearningItems(platform::Platform& p);

void OnOpenFileClicked(platform::Platform& p);
void OnSaveFileAsClicked(platform::Platform& p);

}  // namespace config
