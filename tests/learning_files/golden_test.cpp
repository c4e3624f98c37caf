// The file format as files: each golden file under tests/golden/ is what the tool writes
// (or, for the odd ones, what another program left), byte for byte. Reading them is the
// quickest way to learn the format; a change that alters one byte of a save shows here.
//
// QLB_GOLDEN_UPDATE=1 in the environment writes the saves anew instead of comparing
// (the odd inputs are hand-made and never rewritten); review the difference before
// committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "session/window.h"
#include "link/hex.h"
#include "ini/store.h"
#include "text/gbk.h"
#include "text/text.h"
#include "tests/support/ini_files.h"
#include "tests/support/fake_platform.h"
#include "ui/definition.h"

namespace {

using text::ToText;

const std::string kGolden = QLB_GOLDEN_DIR;

bool Updating() {
    const char* v = std::getenv("QLB_GOLDEN_UPDATE");
    return v != nullptr && std::string(v) == "1";
}

// The first line where two files part, for a readable failure.
std::string FirstDifference(const std::string& want, const std::string& got) {
    std::size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
    const std::size_t line =
        static_cast<std::size_t>(std::count(want.begin(), want.begin() + static_cast<long>(at), '\n'));
    return "first difference at byte " + std::to_string(at) + " (line " + std::to_string(line + 1) + ")";
}

void ExpectGolden(const std::string& name, const std::string& got) {
    const std::string path = kGolden + "/" + name;
    if (Updating()) {
        inifiles::WriteFile(path, got);
        return;
    }
    const std::string want = inifiles::ReadFile(path);
    ASSERT_FALSE(want.empty()) << path;
    EXPECT_TRUE(want == got) << name << ": " << FirstDifference(want, got);
}

struct Row {
    std::string code;
    int circuit, state;  // state -1 where the row has none
};

// Every row different, every kind of choice at several of its items, a few codes empty.
Row FullRow(int row) {
    const int area = (row - 1) / ui::kEntriesPerArea + 1;
    std::string code;
    if (row % 10 != 0) {
        code = serial_link::ByteToHexPair(row >> 8) + serial_link::ByteToHexPair(row & 0xFF);
        for (int k = 0; k < row % 4; ++k) code += "A5";
    }
    const int circuit = area == 7 ? row % 33 : row % 65;
    int state = -1;
    if (area == 2)
        state = row % 5;
    else if (area == 5 || area == 6)
        state = row % 3;
    else if (area != 7)
        state = row % 2;
    return {code, circuit, state};
}

class GoldenFiles : public ::testing::Test {
protected:
    fake::Harness h;
    fake::FakePlatform& p = h.p();

    std::string Path(const std::string& name) { return h.dir() + "/" + name; }
    void Save(const std::string& path) {
        p.fileDialogAnswers.push_back(path);
        p.Click(ui::Find("按钮004"));
    }
    void Open(const std::string& path) {
        p.fileDialogAnswers.push_back(path);
        p.Click(ui::Find("按钮003"));
    }
    void Fill() {
        for (int row = 1; row <= ui::kRows; ++row) {
            const Row r = FullRow(row);
            p.SetControlProperty(ui::CodeBox(row), platform::Property::EditText, r.code);
            p.Choose(ui::CircuitChoice(row), r.circuit);
            if (r.state >= 0) p.Choose(ui::StateChoice(row), r.state);
        }
    }
};

void ExpectFullRows(fake::FakePlatform& p) {
    for (int row = 1; row <= ui::kRows; ++row) {
        const Row r = FullRow(row);
        SCOPED_TRACE("row " + ToText(row));
        EXPECT_EQ(p.Text(ui::CodeBox(row)), r.code);
        EXPECT_EQ(p.Selection(ui::CircuitChoice(row)), r.circuit);
        if (r.state >= 0) {
            EXPECT_EQ(p.Selection(ui::StateChoice(row)), r.state);
        }
    }
}

TEST_F(GoldenFiles, AFreshSaveOfTheInitialWindow) {
    Save(Path("fresh.zxqlb"));
    ExpectGolden("fresh-save.zxqlb", inifiles::ReadFile(Path("fresh.zxqlb")));
}

TEST_F(GoldenFiles, AFullConfigurationSavedAndOpenedAgain) {
    Fill();
    Save(Path("full.zxqlb"));
    ExpectGolden("full-configuration.zxqlb", inifiles::ReadFile(Path("full.zxqlb")));
    if (Updating()) return;

    // The golden file opened into a fresh window gives every row back, and saving it over
    // a copy of itself changes no byte.
    fake::Harness other;
    fake::FakePlatform& q = other.p();
    const std::string copy = other.dir() + "/copy.zxqlb";
    const std::string golden = inifiles::ReadFile(kGolden + "/full-configuration.zxqlb");
    inifiles::WriteFile(copy, golden);
    q.fileDialogAnswers.push_back(copy);
    q.Click(ui::Find("按钮003"));
    ExpectFullRows(q);
    q.fileDialogAnswers.push_back(copy);
    q.Click(ui::Find("按钮004"));
    EXPECT_TRUE(inifiles::ReadFile(copy) == golden);
}

// A file that other hands have been at: comments, blanks, quotes, mixed line ends, a
// duplicate key and section, a header with text after it, an entry without "=", a
// double-byte character whose second byte is "]". Opening it reads what the Windows
// functions read; saving over it keeps every line it does not rewrite, byte for byte.
TEST_F(GoldenFiles, AnOddFileOpenedAndSavedOver) {
    const std::string file = Path("odd.zxqlb");
    inifiles::WriteFile(file, inifiles::ReadFile(kGolden + "/odd-input.zxqlb"));
    Open(file);
    struct Expected {
        int row;
        std::string code;
        int circuit, state;
    };
    const Expected rows[] = {
        {1, "0102", 7, 0},      // blanks around name and value, a duplicate later ignored
        {2, "AB", 0, 1},        // single quotes go; no "=" reads as nothing, so circuit 0
        {3, "\"x\"", 64, 0},    // one pair of quotes only; a circuit beyond the list is clamped
        {4, "", 0, 0},          // only in the duplicate section, which is never read
        {5, "\x81\x5D", 0, 0},  // the trail byte "]" is no syntax
        {6, "C0 FF", 2, 0},     // a line ended by a lone LF; a header by a lone CR
        {42, "", 0, 0},         // a section that is missing altogether
    };
    for (const Expected& e : rows) {
        SCOPED_TRACE("row " + ToText(e.row));
        EXPECT_EQ(p.Text(ui::CodeBox(e.row)), e.code);
        EXPECT_EQ(p.Selection(ui::CircuitChoice(e.row)), e.circuit);
        EXPECT_EQ(p.Selection(ui::StateChoice(e.row)), e.state);
    }
    Save(file);
    ExpectGolden("odd-after-save.zxqlb", inifiles::ReadFile(file));
}

}  // namespace
