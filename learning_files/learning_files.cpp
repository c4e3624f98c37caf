#include "learning_files/learning_files.h"

#include <cerrno>
#include <optional>

#include "session/commands.h"
#include "session/window.h"
#include "ini/store.h"
#include "text/text.h"
#include "ui/definition.h"

namespace learning_files {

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
        items.push_back({ItemKind::Code, row, "区块指令" + text::ToText(AreaOfRow(row)), "数据" + text::ToText(row),
                         ui::CodeBox(row)});
    for (int row = 1; row <= ui::kRows; ++row)
        items.push_back({ItemKind::Circuit, row, "区块" + text::ToText(AreaOfRow(row)) + "回路",
                         "回路" + text::ToText(row), ui::CircuitChoice(row)});
    for (int row = 1; row <= ui::kStateRows; ++row)
        items.push_back({ItemKind::State, row, "区块" + text::ToText(StateSectionArea(row)) + "状态",
                         "状态" + text::ToText(row), ui::StateChoice(row)});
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

// Fills the rows from `file` and makes it the current file. A file that cannot be read at
// all leaves the rows, and the caption keeps naming the file they came from: emptying
// every row would lose the rows on screen without giving anything in return.
void Load(session::Session& s, const std::string& file) {
    Platform& p = s.platform();
    // One reading of the whole file: a file replaced or written while the rows fill cannot
    // give rows from two files.
    int error = 0;
    const auto doc = ini::LoadDocument(file, false, error);
    if (!doc) {
        session::ReportFileFailure("cannot read the configuration file", file, error);
        session::ReportFailure(p, "\r\n载入失败：文件未能读取！\r\n");
        return;
    }
    session::SetCurrentConfigPath(s, file);
    std::vector<ini::Document::Key> keys;
    for (const ConfigItem& item : ItemSequence()) keys.push_back({item.section, item.key});
    std::vector<std::string> values = doc->Read(keys);
    int number = 0;
    for (const ConfigItem& item : ItemSequence()) {
        std::string& value = values[static_cast<std::size_t>(number)];
        ++number;
        if (item.kind == ItemKind::Code)
            platform::SetText(p, item.control, Property::EditText, std::move(value));
        else
            platform::SetInt(p, item.control, Property::ComboSelection, text::ToInteger(value));
        if (const char* suffix = CheckpointSuffix(number))
            p.AppendEditText(ui::ReceiveLog(), std::string("\r\n载入") + suffix + "\r\n");
    }
}

}  // namespace

const std::vector<ConfigItem>& ItemSequence() {
    static const std::vector<ConfigItem> items = BuildSequence();
    return items;
}

void LoadLearningItems(session::Session& s) { Load(s, s.currentConfigPath); }

void SaveLearningItems(session::Session& s) {
    Platform& p = s.platform();
    const std::string file = s.currentConfigPath;
    // The save is one act for the user: its 820 writes go into one document, by the same
    // rules and in the same order as 820 separate writes, and the file is replaced once,
    // so a failure or a kill at any moment leaves the old file or the whole new one.
    int error = 0;
    std::optional<ini::Document> doc = ini::EditDocument(file, error);
    bool allWritten = doc.has_value();
    std::vector<std::string> values;
    values.reserve(kItemCount);
    int number = 0;
    for (const ConfigItem& item : ItemSequence()) {
        ++number;
        values.push_back(item.kind == ItemKind::Code
                             ? platform::GetText(p, item.control, Property::EditText)
                             : text::ToText(platform::GetInt(p, item.control, Property::ComboSelection)));
        if (number == kItemCount && allWritten) {
            std::vector<ini::Document::Entry> entries;
            entries.reserve(values.size());
            for (std::size_t i = 0; i < values.size(); ++i)
                entries.push_back({ItemSequence()[i].section, ItemSequence()[i].key, values[i]});
            if (!doc->Write(entries)) {
                allWritten = false;
                error = EFBIG;
            } else {
                allWritten = ini::SaveDocument(file, std::move(*doc), error);
            }
        }
        // The last line must not claim a save that did not happen.
        if (number == kItemCount && !allWritten) break;
        if (const char* suffix = CheckpointSuffix(number))
            p.AppendEditText(ui::ReceiveLog(), std::string("\r\n保存") + suffix + "\r\n");
    }
    if (!allWritten) {
        session::ReportFileFailure("cannot save the configuration file", file, error);
        session::ReportFailure(p, "\r\n保存失败：文件未能写入！\r\n");
    }
}

void OnOpenFileClicked(session::Session& s) {
    Platform& p = s.platform();
    const auto dialog = ui::FileDialog();
    platform::SetInt(p, dialog, Property::DialogKind, 0);
    if (p.ShowFileDialog(dialog) != 1) return;
    Load(s, platform::GetText(p, dialog, Property::DialogFileName));
}

void OnSaveFileAsClicked(session::Session& s) {
    Platform& p = s.platform();
    const auto dialog = ui::FileDialog();
    platform::SetInt(p, dialog, Property::DialogKind, 1);
    platform::SetText(p, dialog, Property::DialogDefaultExtension, ".zxqlb");
    if (p.ShowFileDialog(dialog) != 1) return;
    session::SetCurrentConfigPath(s, platform::GetText(p, dialog, Property::DialogFileName));
    SaveLearningItems(s);
}

}  // namespace learning_files
