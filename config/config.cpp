#include "config/config.h"

#include "app/app.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "ui/definition.h"

namespace config {

using platform::Platform;
using platform::Property;

namespace {

int AreaOfRow(int row) { return (row - 1) / ui::kEntriesPerArea + 1; }

// The state keys of the first two rows of area 6 have always lived in area 5's section;
// files in the field rely on it, so both directions keep that placement.
int StateSectionArea(int row) { return (row == 206 || row == 207) ? 5 : AreaOfRow(row); }

std::vector<ConfigItem> BuildSequence() {
    std::vector<ConfigItem> items;
    items.reserve(ui::kRows * 2 + ui::kStateRows);
    for (int row = 1; row <= ui::kRows; ++row)
        items.push_back({ItemKind::Code, row, "区块指令" + platform::ToText(AreaOfRow(row)),
                         "数据" + platform::ToText(row), ui::CodeBox(row)});
    for (int row = 1; row <= ui::kRows; ++row)
        items.push_back({ItemKind::Circuit, row, "区块" + platform::ToText(AreaOfRow(row)) + "回路",
                         "回路" + platform::ToText(row), ui::CircuitChoice(row)});
    for (int row = 1; row <= ui::kStateRows; ++row)
        items.push_back({ItemKind::State, row, "区块" + platform::ToText(StateSectionArea(row)) + "状态",
                         "状态" + platform::ToText(row), ui::StateChoice(row)});
    return items;
}

// The progress line logged after item `number`, or nullptr when it is no checkpoint.
const char* CheckpointSuffix(int number) {
    static const char* const kPercent[10] = {"10%", "20%", "30%", "40%", "50%",
                                             "60%", "70%", "80%", "90%", "100%  完成"};
    for (int k = 0; k < 10; ++k)
        if (kCheckpoints[k] == number) return kPercent[k];
    return nullptr;
}

constexpr int kItemCount = 820;

}  // namespace

const std::vector<ConfigItem>& ItemSequence() {
    static const std::vector<ConfigItem> items = BuildSequence();
    return items;
}

void LoadLearningItems(Platform& p) {
    const std::string file = app::CurrentConfigPath;
    // Reading a file that is gone or locked would empty every row for nothing: the user
    // would lose the rows on screen without getting anything in return.
    if (!platform::ini::FileReadable(file)) {
        p.AppendEditText(ui::ReceiveLog(), "\r\n载入失败：文件未能读取！\r\n");
        return;
    }
    int number = 0;
    for (const ConfigItem& item : ItemSequence()) {
        ++number;
        std::string value = p.ReadConfigItem(file, item.section, item.key);
        if (item.kind == ItemKind::Code)
            platform::SetText(p, item.control, Property::EditText, std::move(value));
        else
            platform::SetInt(p, item.control, Property::ComboSelection, platform::ToInteger(value));
        if (const char* suffix = CheckpointSuffix(number))
            p.AppendEditText(ui::ReceiveLog(), std::string("\r\n载入") + suffix + "\r\n");
    }
}

void SaveLearningItems(Platform& p) {
    const std::string file = app::CurrentConfigPath;
    bool allWritten = true;
    int number = 0;
    for (const ConfigItem& item : ItemSequence()) {
        ++number;
        std::string value = item.kind == ItemKind::Code
                                ? platform::GetText(p, item.control, Property::EditText)
                                : platform::ToText(platform::GetInt(p, item.control, Property::ComboSelection));
        allWritten = p.WriteConfigItem(file, item.section, item.key, value) && allWritten;
        // The save is one act for the user: it is on the disk before it is called done.
        if (number == kItemCount) allWritten = platform::ini::FlushWrittenFiles() && allWritten;
        if (const char* suffix = CheckpointSuffix(number)) {
            // The last line must not claim a save that did not happen.
            if (number == kItemCount && !allWritten)
                p.AppendEditText(ui::ReceiveLog(), "\r\n保存失败：文件未能写入！\r\n");
            else
                p.AppendEditText(ui::ReceiveLog(), std::string("\r\n保存") + suffix + "\r\n");
        }
    }
}

void OnOpenFileClicked(Platform& p) {
    const auto dialog = ui::FileDialog();
    platform::SetInt(p, dialog, Property::DialogKind, 0);
    if (p.ShowFileDialog(dialog) != 1) return;
    app::SetCurrentConfigPath(p, platform::GetText(p, dialog, Property::DialogFileName));
    LoadLearningItems(p);
}

void OnSaveFileAsClicked(Platform& p) {
    const auto dialog = ui::FileDialog();
    platform::SetInt(p, dialog, Property::DialogKind, 1);
    platform::SetText(p, dialog, Property::DialogDefaultExtension, ".zxqlb");
    if (p.ShowFileDialog(dialog) != 1) return;
    app::SetCurrentConfigPath(p, platform::GetText(p, dialog, Property::DialogFileName));
    SaveLearningItems(p);
}

}  // namespace config
