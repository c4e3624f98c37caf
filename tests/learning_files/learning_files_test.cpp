/*
 * Tests saving and opening configuration files through a fake platform: a file-dialog answer is
 * queued, the save or open button is clicked, and then the file bytes, control values, receive
 * log, caption and reported diagnostics are checked. A save writes the 820 items of
 * learning_files::ItemSequence into twenty sections. An open reads them back and applies the
 * selection rules. The failure tests either swap entries in the shared ini::file::SystemCalls
 * table and restore them after the save, or use a small disk, and they check that the old file
 * survives and that exactly one diagnostic line is reported.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "session/window.h"
#include "learning_files/learning_files.h"
#include "ini/file.h"
#include "ini/store.h"
#include "text/gbk.h"
#include "text/text.h"
#include "tests/support/ini_files.h"
#include "tests/support/fake_platform.h"
#include "tests/support/reported.h"
#include "ui/definition.h"
#include "tests/support/named_cases.h"

namespace {

using fake::FileFailureLine;
using fake::Reported;
using inifiles::ReadFile;
using inifiles::WriteFile;
using text::ToText;

// Each test gets a fresh Harness with its own directory; p is bound to h in its initializer, so h
// must stay declared first.
class ConfigFiles : public ::testing::Test {
protected:
    fake::Harness h;
    fake::FakePlatform& p = h.p();

    std::string Path(const std::string& name) { return h.dir() + "/" + name; }
    // The receive log is where every progress and failure line of a save or load appears.
    std::string Log() { return p.Text(ui::ReceiveLog()); }

    // The answer is queued before the click, since the click opens the dialog that takes it. A
    // name without an extension, as in the first test, ends up saved as .zxqlb.
    void Save(const std::string& typedName) {
        p.fileDialogAnswers.push_back(typedName);
        p.Click(ui::Find("按钮004"));
    }
    void Open(const std::string& path) {
        p.fileDialogAnswers.push_back(path);
        p.Click(ui::Find("按钮003"));
    }
};

// Ten lines, each framed by CRLF: for the save verb the first is "\r\n保存10%\r\n" and the last
// "\r\n保存100%  完成\r\n". One successful save or load logs exactly this.
std::string ProgressLines(const std::string& verb) {
    std::string out;
    for (int k = 1; k <= 9; ++k) out += "\r\n" + verb + ToText(k * 10) + "%\r\n";
    return out + "\r\n" + verb + "100%  完成\r\n";
}

// The file a window in its initial state gives, spelled out section by section.
std::string InitialStateFile() {
    // Seven code sections of 41 empty keys and seven circuit sections of 41 keys set to 0 give 287
    // keys each; key numbers run on across areas, so area 2 starts at 41*1+1 = 42.
    std::string f;
    for (int area = 1; area <= 7; ++area) {
        f += "[区块指令" + ToText(area) + "]\r\n";
        for (int e = 1; e <= 41; ++e) f += "数据" + ToText(41 * (area - 1) + e) + "=\r\n";
    }
    for (int area = 1; area <= 7; ++area) {
        f += "[区块" + ToText(area) + "回路]\r\n";
        for (int e = 1; e <= 41; ++e) f += "回路" + ToText(41 * (area - 1) + e) + "=0\r\n";
    }
    // The state ranges are uneven: areas 1 to 4 hold 41 keys, area 5 holds 43 (165 to 207) and
    // area 6 holds 39 (208 to 246), giving 287 + 287 + 246 = 820 items.
    const int first[] = {1, 42, 83, 124, 165, 208};
    const int last[] = {41, 82, 123, 164, 207, 246};
    for (int area = 1; area <= 6; ++area) {
        f += "[区块" + ToText(area) + "状态]\r\n";
        for (int n = first[area - 1]; n <= last[area - 1]; ++n) f += "状态" + ToText(n) + "=1\r\n";
    }
    return f;
}

// The save dialog is recorded with kind 1, and a successful save sets both the caption and
// currentConfigPath to the full saved path.
TEST_F(ConfigFiles, InitialWindowSavesTheTwentySectionsByteExact) {
    Save(Path("new"));
    const std::string saved = Path("new.zxqlb");
    const std::string bytes = ReadFile(saved);
    EXPECT_TRUE(bytes == InitialStateFile()) << "saved " << bytes.size() << " bytes";
    EXPECT_EQ(p.Text(ui::MainWindowId()), h.session().titlePrefix + saved);
    EXPECT_EQ(h.session().currentConfigPath, saved);
    EXPECT_EQ(Log(), ProgressLines("保存"));
    ASSERT_EQ(p.fileDialogs.size(), 1u);
    EXPECT_EQ(p.fileDialogs[0].kind, 1);
    EXPECT_EQ(p.fileDialogs[0].defaultExtension, ".zxqlb");
}

// States follow the 574 code and circuit items, so 状态206 is item 574 + 206 = 780, at index 779.
// The checkpoints are 1-based: 回路38 is item 287 + 38 = 325, and the last, 状态246, is item 820.
TEST_F(ConfigFiles, ItemSequenceKeepsRows206And207InArea5AndChecksAtTheTenPoints) {
    const auto& items = learning_files::ItemSequence();
    ASSERT_EQ(items.size(), 820u);
    EXPECT_EQ(items[779].key, "状态206");
    EXPECT_EQ(items[779].section, "区块5状态");
    EXPECT_EQ(items[780].section, "区块5状态");
    EXPECT_EQ(items[781].key, "状态208");
    EXPECT_EQ(items[781].section, "区块6状态");
    const char* keysAtCheckpoints[] = {"数据82",  "数据163", "数据244", "回路38",  "回路119",
                                       "回路200", "回路281", "状态75",  "状态156", "状态246"};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(items[learning_files::kCheckpoints[k] - 1].key, keysAtCheckpoints[k]);
}

// Every third row has an empty code and every fifth gets Chinese text; every seventh circuit and
// every fourth state are left with no selection (-1), so a shifted or dropped key changes the
// snapshot.
TEST_F(ConfigFiles, SaveThenOpenGivesEveryControlItsValueBack) {
    // Values that differ from row to row, so a shifted key shows.
    for (int row = 1; row <= ui::kRows; ++row) {
        std::string code = row % 3 == 0 ? "" : "ab " + ToText(row) + (row % 5 == 0 ? " 中文" : "");
        p.SetControlProperty(ui::CodeBox(row), platform::Property::EditText, code);
        p.Choose(ui::CircuitChoice(row), row % 7 == 0 ? -1 : row % 33);
        if (row <= ui::kStateRows) p.Choose(ui::StateChoice(row), row % 4 == 0 ? -1 : row % 2);
    }
    auto snapshot = [&] {
        std::vector<std::string> v;
        for (int row = 1; row <= ui::kRows; ++row) {
            v.push_back(p.Text(ui::CodeBox(row)));
            v.push_back(ToText(p.Selection(ui::CircuitChoice(row))));
            if (row <= ui::kStateRows) v.push_back(ToText(p.Selection(ui::StateChoice(row))));
        }
        return v;
    };
    const auto before = snapshot();
    Save(Path("round.zxqlb"));
    // Every control is overwritten before the open, so a value the load failed to set shows as
    // "x", 1 or 0.
    for (int row = 1; row <= ui::kRows; ++row) {
        p.SetControlProperty(ui::CodeBox(row), platform::Property::EditText, std::string("x"));
        p.Choose(ui::CircuitChoice(row), 1);
        if (row <= ui::kStateRows) p.Choose(ui::StateChoice(row), 0);
    }
    Open(Path("round.zxqlb"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(p.Text(ui::CodeBox(5)), "ab 5 中文");  // blanks, lower case and Chinese unchanged
    EXPECT_EQ(Log(), ProgressLines("保存") + ProgressLines("载入"));
}

// Out-of-range circuits clamp to the last entry (64, or 32 in area 7); negative values give -1;
// text without leading digits gives 0; "12abc" keeps its leading 12. State values clamp to the
// row's own list, whose length depends on the area.
TEST_F(ConfigFiles, OpeningAppliesTheSelectionRules) {
    struct Case {
        int row;
        bool state;
        std::string value;
        int expected;
    } cases[] = {
        {42, true, "4", 4},      // area 2: 场景
        {1, true, "4", 1},       // two items: the last
        {165, true, "4", 2},     // curtain: the last, 关
        {1, false, "70", 64},    // 第64路
        {247, false, "70", 32},  // 31号
        {2, false, "-1", -1},   {3, false, "-7", -1},    {4, false, "abc", 0},
        {5, false, "", 0},      {6, false, "12abc", 12}, {206, true, "0", 0},  // read from 区块5状态
    };
    std::string file;
    auto section = [&](const std::string& name, const std::string& body) { file += "[" + name + "]\r\n" + body; };
    section("区块1回路", "回路1=70\r\n回路2=-1\r\n回路3=-7\r\n回路4=abc\r\n回路5=\r\n回路6=12abc\r\n");
    section("区块7回路", "回路247=70\r\n");
    section("区块1状态", "状态1=4\r\n");
    section("区块2状态", "状态42=4\r\n");
    section("区块5状态", "状态165=4\r\n状态206=0\r\n");
    section("区块6状态", "状态206=2\r\n");  // not where the tool keeps it: never read
    WriteFile(Path("rules.zxqlb"), file);
    // Every circuit starts at 3, so row 100 reading 0 proves a missing key resets the control
    // instead of leaving it.
    for (int row = 1; row <= ui::kRows; ++row) p.Choose(ui::CircuitChoice(row), 3);
    Open(Path("rules.zxqlb"));
    for (const Case& c : cases) {
        auto id = c.state ? ui::StateChoice(c.row) : ui::CircuitChoice(c.row);
        EXPECT_EQ(p.Selection(id), c.expected) << "row " << c.row << " value '" << c.value << "'";
    }
    EXPECT_EQ(p.Selection(ui::CircuitChoice(100)), 0);  // missing key
}

// A file without any row sections still counts as a successful load: every row is emptied, the
// full progress is logged and the caption names the file. Opening never rewrites it.
TEST_F(ConfigFiles, AFileWithOnlyThePortSectionEmptiesEveryRow) {
    for (int row = 1; row <= ui::kRows; ++row) {
        p.Type(ui::CodeBox(row), "AB");
        p.Choose(ui::CircuitChoice(row), 2);
    }
    WriteFile(Path("port.qlb"), "[串口配置]\r\n端口号=3\r\n波特率=9600\r\n");
    Open(Path("port.qlb"));
    for (int row = 1; row <= ui::kRows; ++row) {
        EXPECT_EQ(p.Text(ui::CodeBox(row)), "");
        EXPECT_EQ(p.Selection(ui::CircuitChoice(row)), 0);
        if (row <= ui::kStateRows) {
            EXPECT_EQ(p.Selection(ui::StateChoice(row)), 0);
        }
    }
    EXPECT_EQ(Log(), ProgressLines("载入"));
    EXPECT_EQ(p.Text(ui::MainWindowId()), h.session().titlePrefix + Path("port.qlb"));
    EXPECT_EQ(ReadFile(Path("port.qlb")), "[串口配置]\r\n端口号=3\r\n波特率=9600\r\n");
}

// A value of 12000 characters comes back as its first 10239.
TEST_F(ConfigFiles, ALongCodeComesBackCutAtTheReadLimit) {
    WriteFile(Path("long.zxqlb"), "[区块指令1]\r\n数据1=" + std::string(12000, 'A') + "\r\n");
    Open(Path("long.zxqlb"));
    EXPECT_EQ(p.Text(ui::CodeBox(1)), std::string(10239, 'A'));
}

// The existing text, with its comment, LF-only lines and blanks around "=", stays as the file's
// head. The twenty sections, none of which existed, are appended after it, and a name that already
// has an extension (.qlb) keeps it.
TEST_F(ConfigFiles, SavingOverAFileKeepsEverythingElseByteForByte) {
    const std::string head = "; kept\r\n[串口配置]\r\n端口号=3\r\n波特率=9600\r\n\r\n[其他]\n键 = 值 \n";
    WriteFile(Path("配置.qlb"), head);
    Save(Path("配置.qlb"));
    const std::string saved = ReadFile(Path("配置.qlb"));
    ASSERT_EQ(saved.substr(0, head.size()), head);
    EXPECT_TRUE(saved.substr(head.size()) == InitialStateFile()) << "saved " << saved.size() << " bytes";
}

// A std::nullopt answer stands for a cancelled dialog: nothing is logged and the caption stays.
// The open dialog, kind 0, still carries the extension the save dialog set.
TEST_F(ConfigFiles, CancelledDialogsChangeNothing) {
    const std::string title = p.Text(ui::MainWindowId());
    p.fileDialogAnswers.push_back(std::nullopt);
    p.Click(ui::Find("按钮004"));
    p.fileDialogAnswers.push_back(std::nullopt);
    p.Click(ui::Find("按钮003"));
    EXPECT_EQ(p.Text(ui::MainWindowId()), title);
    EXPECT_EQ(Log(), "");
    ASSERT_EQ(p.fileDialogs.size(), 2u);
    // The save dialog's extension stays set for the open dialog after it.
    EXPECT_EQ(p.fileDialogs[1].kind, 0);
    EXPECT_EQ(p.fileDialogs[1].defaultExtension, ".zxqlb");
}

// The caption names the file whose rows are shown: a load that fails keeps it, and the
// current file, as they were before the dialog.
TEST_F(ConfigFiles, AFileThatCannotBeReadLeavesTheRowsAndTheCaptionAndSaysSo) {
    // Saving and then opening makes the caption name shown.zxqlb before the failing open.
    p.Type(ui::CodeBox(1), "12");
    p.Choose(ui::CircuitChoice(1), 5);
    Save(Path("shown.zxqlb"));
    Open(Path("shown.zxqlb"));
    const std::string title = p.Text(ui::MainWindowId());
    ASSERT_EQ(title, h.session().titlePrefix + Path("shown.zxqlb"));
    const std::string log = Log();
    // Confirmed, then gone before it is read.
    EXPECT_EQ(
        Reported([&] { Open(Path("gone.zxqlb")); }),
        std::vector<std::string>{FileFailureLine("cannot read the configuration file", Path("gone.zxqlb"), ENOENT)});
    EXPECT_EQ(p.Text(ui::CodeBox(1)), "12");
    EXPECT_EQ(p.Selection(ui::CircuitChoice(1)), 5);
    // A failed load logs only its failure line, with no progress lines before it.
    EXPECT_EQ(Log(), log + "\r\n载入失败：文件未能读取！\r\n");
    EXPECT_EQ(p.Text(ui::MainWindowId()), title);
    EXPECT_EQ(h.session().currentConfigPath, Path("shown.zxqlb"));
}

// The failure comes after the nine progress lines; the failure line takes the place of the 100%
// line.
TEST_F(ConfigFiles, ASaveThatCannotBeWrittenIsNotReportedAsDone) {
    EXPECT_EQ(Reported([&] { Save(Path("missing-folder/x.zxqlb")); }),
              std::vector<std::string>{
                  FileFailureLine("cannot save the configuration file", Path("missing-folder/x.zxqlb"), ENOENT)});
    std::string expected = ProgressLines("保存");
    expected = expected.substr(0, expected.rfind("\r\n保存100%")) + "\r\n保存失败：文件未能写入！\r\n";
    EXPECT_EQ(Log(), expected);
}

// What a save logs when it fails: the nine lines, then the failure line in place of the tenth.
std::string FailedSaveLog() {
    std::string expected = ProgressLines("保存");
    return expected.substr(0, expected.rfind("\r\n保存100%")) + "\r\n保存失败：文件未能写入！\r\n";
}

// Rows that differ from the initial window, so that a save changes every section.
void FillRows(fake::FakePlatform& p) {
    // Each code differs by row ("C0 DE 1", "C0 DE 2", ...), so any item written under the wrong
    // key shows.
    for (int row = 1; row <= ui::kRows; ++row) {
        p.SetControlProperty(ui::CodeBox(row), platform::Property::EditText, "C0 DE " + ToText(row));
        p.Choose(ui::CircuitChoice(row), row % 65);
    }
}

// The same 820 writes, one WriteConfigItem each, as the Windows functions make them: a
// save must give this file byte for byte, whatever the file held before.
TEST_F(ConfigFiles, ASaveIsByteForByteWhatSeparateWritesGive) {
    // The old file has mixed line ends, a second 区块指令1 whose 数据1 is shadowed by the first, 状态206
    // in both area 5 and area 6, and no final line end.
    const std::string before =
        "; kept\n[区块指令1]\n数据2=old\n\n[区块1回路]\r回路1=9\r[其他]\r\nx=1\r\n"
        "[区块指令1]\r\n数据1=shadowed\r\n[区块5状态]\r\n状态206=2\r\n[区块6状态]\r\n状态206=7";
    FillRows(p);
    // Row 3's code is emptied so that an empty value is among the writes.
    p.SetControlProperty(ui::CodeBox(3), platform::Property::EditText, std::string(""));
    WriteFile(Path("one.zxqlb"), before);
    WriteFile(Path("many.zxqlb"), before);
    // many.zxqlb gets one WriteConfigItem per item in ItemSequence order. Codes take the box text;
    // circuits and states take the combo selection as decimal text.
    for (const learning_files::ConfigItem& item : learning_files::ItemSequence()) {
        const std::string value = item.kind == learning_files::ItemKind::Code
                                      ? p.Text(item.control)
                                      : ToText(platform::GetInt(p, item.control, platform::Property::ComboSelection));
        ASSERT_TRUE(ini::WriteConfigItem(Path("many.zxqlb"), item.section, item.key, value));
    }
    Save(Path("one.zxqlb"));
    EXPECT_EQ(Log(), ProgressLines("保存"));
    const std::string one = ReadFile(Path("one.zxqlb")), many = ReadFile(Path("many.zxqlb"));
    EXPECT_TRUE(one == many) << one.size() << " bytes against " << many.size();
    // rfind(..., 0) == 0 tests for a prefix: the existing 数据2 line is rewritten in place, keeping
    // its lone-LF ending.
    EXPECT_EQ(one.rfind("; kept\n[区块指令1]\n数据2=C0 DE 2\n", 0), 0u);
}

// Whatever a code box holds, its key stays one line: a pasted line break and what follows
// it never become lines of the file.
TEST_F(ConfigFiles, ALineBreakInACodeNeverBecomesALineOfTheFile) {
    // Each paste breaks the line at CRLF, LF or CR. The saved key holds only "12", with 数据2 right
    // after it, and the reopened circuit is still 7, so the pasted "回路1=5" was never read back.
    const char* pasted[] = {"12\r\n[区块1回路]\r\n34", "12\n回路1=5", "12\r34"};
    for (const char* text : pasted) {
        p.SetControlProperty(ui::CodeBox(1), platform::Property::EditText, std::string(text));
        p.Choose(ui::CircuitChoice(1), 7);
        Save(Path("pasted.zxqlb"));
        const std::string saved = ReadFile(Path("pasted.zxqlb"));
        EXPECT_EQ(saved.rfind("[区块指令1]\r\n数据1=12\r\n数据2=\r\n", 0), 0u) << text;
        p.SetControlProperty(ui::CodeBox(1), platform::Property::EditText, std::string("x"));
        Open(Path("pasted.zxqlb"));
        EXPECT_EQ(p.Text(ui::CodeBox(1)), "12") << text;
        EXPECT_EQ(p.Selection(ui::CircuitChoice(1)), 7) << text;
    }
}

// A save that fails at any step leaves the file as it was, says so in the log, and names
// the file and the reason in the diagnostics.
struct SaveFailure {
    // A null call pointer leaves the real system call in place. oldFileKept is false where the
    // failure comes after the rename.
    const char* name;
    int (*fsync)(int);
    int (*renameat)(int, const char*, int, const char*);
    bool oldFileKept;
};
std::ostream& operator<<(std::ostream& os, const SaveFailure& f) { return os << f.name; }

// Counts fsync calls within one save; it is reset before each save.
int gSyncs = 0;
int FailEveryFsync(int) {
    errno = EIO;
    return -1;
}
// The file's own fsync goes through; the folder's fails (the rename is done by then).
int FailSecondFsync(int fd) {
    if (++gSyncs == 2) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}
int FailRename(int, const char*, int, const char*) {
    errno = EACCES;
    return -1;
}

class ConfigSaveFailure : public ConfigFiles, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(ConfigSaveFailure, LeavesTheOldFileAndSaysSo) {
    const SaveFailure& failure = GetParam();
    WriteFile(Path("kept.zxqlb"), "[串口配置]\r\n端口号=3\r\n");
    FillRows(p);
    // SystemCalls() is shared by every test, so the real calls are copied here and put back
    // straight after the save, before any expectation runs.
    ini::file::Calls& calls = ini::file::SystemCalls();
    const ini::file::Calls saved = calls;
    if (failure.fsync) calls.fsync = failure.fsync;
    if (failure.renameat) calls.renameat = failure.renameat;
    gSyncs = 0;
    const std::vector<std::string> reported = Reported([&] { Save(Path("kept.zxqlb")); });
    calls = saved;
    EXPECT_EQ(Log(), FailedSaveLog());
    if (failure.oldFileKept) {
        EXPECT_EQ(ReadFile(Path("kept.zxqlb")), "[串口配置]\r\n端口号=3\r\n");
    }
    // The expected error is EACCES for the failing rename and EIO for the failing fsyncs.
    EXPECT_EQ(reported, std::vector<std::string>{FileFailureLine("cannot save the configuration file",
                                                                 Path("kept.zxqlb"), failure.renameat ? EACCES : EIO)});
}

INSTANTIATE_TEST_SUITE_P(Steps, ConfigSaveFailure,
                         ::testing::Values(SaveFailure{"FileSync", FailEveryFsync, nullptr, true},
                                           SaveFailure{"Rename", nullptr, FailRename, true},
                                           SaveFailure{"FolderSync", FailSecondFsync, nullptr, false}),
                         named_cases::ByName());

// The file system full: a small tmpfs of the test's own (root), else the file-size limit.
TEST_F(ConfigFiles, ASaveOnAFullFileSystemLeavesTheOldFile) {
    // An 8192-byte disk is armed only for the save and disarmed before the checks read the file
    // back.
    const std::string disk = Path("disk");
    inifiles::SmallDisk small(disk, 8192);
    const std::string file = disk + "/full.zxqlb";
    WriteFile(file, "[其他]\r\nx=1\r\n");
    FillRows(p);
    small.Arm();
    const std::vector<std::string> reported = Reported([&] { Save(file); });
    small.Disarm();
    EXPECT_EQ(Log(), FailedSaveLog());
    EXPECT_TRUE(ReadFile(file) == "[其他]\r\nx=1\r\n") << ReadFile(file).size() << " bytes";
    EXPECT_EQ(reported,
              std::vector<std::string>{FileFailureLine("cannot save the configuration file", file, small.FullError())});
}

// Whatever cannot be read as a regular file leaves the rows and logs the failure line.
TEST_F(ConfigFiles, WhatCannotBeReadLeavesTheRows) {
    // A directory, a FIFO and a symbolic link to /dev/null each carry the .zxqlb name. None of
    // them may be read as a configuration.
    ASSERT_EQ(::mkdir(Path("folder.zxqlb").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(Path("fifo.zxqlb").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/null", Path("device.zxqlb").c_str()), 0);
    p.Type(ui::CodeBox(1), "12");
    std::string log;
    for (const char* name : {"folder.zxqlb", "fifo.zxqlb", "device.zxqlb"}) {
        const std::vector<std::string> reported = Reported([&] { Open(Path(name)); });
        // Each failed open adds only its failure line, so the expected log grows by one line per
        // name.
        log += "\r\n载入失败：文件未能读取！\r\n";
        EXPECT_EQ(p.Text(ui::CodeBox(1)), "12") << name;
        EXPECT_EQ(Log(), log) << name;
        // The reason is the file system's; the file is named.
        ASSERT_EQ(reported.size(), 1u) << name;
        // Only the prefix up to ": " is fixed; the reason after it comes from the file system.
        EXPECT_EQ(reported[0].rfind("cannot read the configuration file " + Path(name) + ": ", 0), 0u) << reported[0];
    }
}

// A failure line the full log cannot take whole is shown in a box as well, for a save and
// for a load alike; a box the window goes away under ends the command quietly.
TEST_F(ConfigFiles, AFailureLineAFullLogCannotTakeIsShownInABox) {
    const std::string kSaveFailed = "\r\n保存失败：文件未能写入！\r\n";
    const std::string kLoadFailed = "\r\n载入失败：文件未能读取！\r\n";
    struct Case {
        const char* name;
        bool save;
        const std::string& line;
    };
    const Case cases[] = {{"save", true, kSaveFailed}, {"load", false, kLoadFailed}};
    for (const Case& c : cases) {
        for (const bool full : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (full ? ", full log" : ", log with room"));
            p.messageBoxes.clear();
            // Nearly full: the line would be cut, which hides what it says. A failed save
            // logs its nine progress lines first.
            const std::size_t progress = c.save ? FailedSaveLog().size() - kSaveFailed.size() : 0;
            // For a load, progress is 0, so the log holds 20000 - line.size() + 1 bytes and the
            // failure line would take it to 20001, one over. The other case leaves plenty of room.
            const std::string before(full ? 20000 - progress - c.line.size() + 1 : 100, 'x');
            p.SetControlProperty(ui::ReceiveLog(), platform::Property::EditText, before);
            const std::vector<std::string> reported = Reported([&] {
                if (c.save)
                    Save(Path("missing-folder/x.zxqlb"));
                else
                    Open(Path("gone.zxqlb"));
            });
            EXPECT_EQ(reported.size(), 1u);

            const std::string logged = Log().substr(before.size() + progress);
            if (!full) {
                EXPECT_EQ(logged, c.line);
                EXPECT_TRUE(p.messageBoxes.empty());
                continue;
            }
            // With the log one byte over, it keeps the line without its final CRLF, and a box with
            // only an OK button shows the whole line.
            EXPECT_EQ(logged, c.line.substr(0, c.line.size() - 2));
            ASSERT_EQ(p.messageBoxes.size(), 1u);
            EXPECT_EQ(p.messageBoxes[0].text, c.line);
            EXPECT_EQ(p.messageBoxes[0].buttons, platform::MessageButtons::Ok);
        }
    }
}

// The box handler closes the window and answers OK. The command must stop there after its one
// report and one box.
TEST(ConfigFailureBox, TheWindowClosedUnderTheBoxEndsTheSaveOrTheLoad) {
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "load");
        fake::Harness h;
        fake::FakePlatform& p = h.p();
        p.SetControlProperty(ui::ReceiveLog(), platform::Property::EditText, std::string(20000, 'x'));
        p.onMessageBox = [&](const fake::MessageBoxCall&) {
            p.CloseWindow();
            return platform::kAnswerOk;
        };
        p.fileDialogAnswers.push_back(h.dir() + (save ? "/missing-folder/x.zxqlb" : "/gone.zxqlb"));
        EXPECT_EQ(Reported([&] { p.Click(ui::Find(save ? "按钮004" : "按钮003")); }).size(), 1u);
        EXPECT_EQ(p.messageBoxes.size(), 1u);
        EXPECT_FALSE(p.WindowAlive());
        // The Harness fails the test on any touch after the window went away.
    }
}

}  // namespace
