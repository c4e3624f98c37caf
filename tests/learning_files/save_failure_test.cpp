// A save whose document cannot take the 820 writes: the log must not claim the save, and
// the old file stays as it was. The document's size limit is lowered for the test, so no
// file of hundreds of megabytes is needed to reach it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ini/document.h"
#include "ini/store.h"
#include "platform/platform.h"
#include "text/gbk.h"
#include "text/text.h"
#include "tests/support/fake_platform.h"
#include "tests/support/ini_files.h"
#include "tests/support/named_cases.h"
#include "tests/support/reported.h"
#include "ui/definition.h"

namespace {

using inifiles::ReadFile;
using inifiles::WriteFile;
using text::ToText;

struct LimitCase {
    const char* name;
    std::size_t limit;  // the document's size limit during the save
    bool opened;        // whether the old file is kept in memory, as after opening it
};
std::ostream& operator<<(std::ostream& os, const LimitCase& c) { return os << c.name; }

// A configuration file of another section, with the bytes a reader would not expect.
const std::string kOld = "; kept\n[串口配置]\r\n端口号=3\r\n\r\n[其他]\rx=1";

class SaveOverTheLimit : public ::testing::TestWithParam<LimitCase> {
protected:
    void SetUp() override { ini::ForgetCachedFiles(); }
    void TearDown() override { ini::ForgetCachedFiles(); }
    fake::Harness h;
    fake::FakePlatform& p = h.p();
};

TEST_P(SaveOverTheLimit, IsReportedAsFailedAndLeavesTheFile) {
    const std::string file = h.dir() + "/limit.zxqlb";
    WriteFile(file, kOld);
    for (int row = 1; row <= ui::kRows; ++row)
        p.SetControlProperty(ui::CodeBox(row), platform::Property::EditText, "C0 DE " + ToText(row));
    int error = 0;
    if (GetParam().opened) {
        ASSERT_NE(ini::LoadDocument(file, false, error), nullptr);
    }

    const std::vector<std::string> reported = fake::Reported([&] {
        const ini::Document::LimitForTesting limit(GetParam().limit);
        p.fileDialogAnswers.push_back(file);
        p.Click(ui::Find("按钮004"));
    });

    const std::string log = p.Text(ui::ReceiveLog());
    std::string progress;
    for (int k = 1; k <= 9; ++k) progress += "\r\n保存" + ToText(k * 10) + "%\r\n";
    EXPECT_EQ(log, progress + "\r\n保存失败：文件未能写入！\r\n");
    EXPECT_EQ(log.find("完成"), std::string::npos);
    EXPECT_TRUE(ReadFile(file) == kOld) << ReadFile(file).size() << " bytes";
    EXPECT_EQ(reported,
              std::vector<std::string>{fake::FileFailureLine("cannot save the configuration file", file, EFBIG)});

    // With the limit back, the same save goes through.
    p.SetControlProperty(ui::ReceiveLog(), platform::Property::EditText, std::string());
    p.fileDialogAnswers.push_back(file);
    p.Click(ui::Find("按钮004"));
    EXPECT_NE(p.Text(ui::ReceiveLog()).find("\r\n保存100%  完成\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(file).find("数据1=C0 DE 1\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Limits, SaveOverTheLimit,
                         // Room for the old file but not for the writes, the save starting from
                         // the kept copy or from the disk; no room even for the old file.
                         ::testing::Values(LimitCase{"WritesDoNotFitKept", 4096, true},
                                           LimitCase{"WritesDoNotFit", 4096, false},
                                           LimitCase{"OldFileDoesNotFit", 16, false}),
                         named_cases::ByName());

}  // namespace
