// Start-up and shut-down: what the window shows after start, and the port settings'
// round trip through the settings file beside the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "session/window.h"
#include "ini/file.h"
#include "tests/support/fake_platform.h"
#include "tests/support/reported.h"
#include "ui/definition.h"

namespace {

namespace fs = std::filesystem;
using platform::Property;

// The settings file's name on disk (this machine's file names are UTF-8).
std::string SettingsFile(const std::string& dir) { return dir + "/" + reinterpret_cast<const char*>(u8"配置.qlb"); }

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

void ExpectStartedState(fake::Harness& h) {
    fake::FakePlatform& p = h.p();
    const std::string& dir = h.dir();
    EXPECT_EQ(p.Text(ui::MainWindowId()), "QLB控制中心配置程序_V1.3   " + dir + "/配置.qlb");
    EXPECT_EQ(h.session().currentConfigPath, dir + "/配置.qlb");
    EXPECT_EQ(p.TabPage(ui::Tabs()), 7);
    EXPECT_EQ(p.StatusText(), "状态：串口未打开...");
    EXPECT_EQ(p.VisualStyle(), 2);
    EXPECT_FALSE(p.PortOpen());
    const auto& buttons = ui::DeviceButtons();
    ASSERT_EQ(buttons.size(), 20u);
    for (std::size_t id = 0; id < ui::MainWindow().controls.size(); ++id) {
        const bool device = std::find(buttons.begin(), buttons.end(), static_cast<int>(id)) != buttons.end();
        EXPECT_EQ(p.Disabled(static_cast<int>(id)), device) << ui::MainWindow().controls[id].name;
    }
}

TEST(StartUp, FirstRunInAFreshFolder) {
    fake::Harness h;
    auto& p = h.p();
    ExpectStartedState(h);
    EXPECT_EQ(p.Text(ui::PortNumberBox()), "");
    EXPECT_EQ(p.Text(ui::BaudRateBox()), "");
    EXPECT_FALSE(fs::exists(SettingsFile(h.dir()))) << "start-up wrote the settings file";

    p.CloseWindow();
    EXPECT_EQ(ReadBytes(SettingsFile(h.dir())), "[串口配置]\r\n端口号=\r\n波特率=\r\n");
    EXPECT_EQ(Entries(h.dir()).size(), 1u);
    EXPECT_FALSE(p.PortOpen());
    EXPECT_EQ(p.openAttempts, 0);
}

TEST(StartUp, PortSettingsComeBackAtTheNextStartAsTyped) {
    struct Case {
        std::string port, baud;
    };
    const Case cases[] = {{"3", "115200"}, {"COM3", "abc"}, {"端口", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port + "/" + c.baud);
        fake::Harness h;
        h.p().Type(ui::PortNumberBox(), c.port);
        h.p().Type(ui::BaudRateBox(), c.baud);
        // Leave the window in a state the next start must not inherit.
        platform::SetInt(h.p(), ui::Tabs(), Property::TabCurrentPage, 0);
        session::EnableDeviceButtons(h.session());
        h.p().SetStatusPartText(ui::StatusBar(), 0, "x");
        h.Restart();

        ExpectStartedState(h);
        EXPECT_EQ(h.p().Text(ui::PortNumberBox()), c.port);
        EXPECT_EQ(h.p().Text(ui::BaudRateBox()), c.baud);
    }
}

TEST(StartUp, ClosingWithThePortOpenClosesItAndKeepsTheSettings) {
    fake::Harness h;
    auto& p = h.p();
    p.Type(ui::PortNumberBox(), "3");
    p.Type(ui::BaudRateBox(), "115200");
    p.Click(ui::PortButton());
    ASSERT_TRUE(p.PortOpen());
    ASSERT_EQ(p.openHistory.size(), 1u);
    EXPECT_EQ(p.openHistory[0].portNumber, 3);
    EXPECT_EQ(p.openHistory[0].baudRate, 115200);

    p.CloseWindow();
    EXPECT_FALSE(p.PortOpen());
    EXPECT_EQ(ReadBytes(SettingsFile(h.dir())), "[串口配置]\r\n端口号=3\r\n波特率=115200\r\n");

    h.Restart();
    EXPECT_FALSE(h.p().PortOpen()) << "the port opens only on a click";
    EXPECT_EQ(h.p().openAttempts, 0);
    EXPECT_EQ(h.p().Text(ui::PortNumberBox()), "3");
}

TEST(StartUp, ShutDownWritesTheSettingsFileEvenAfterAnotherFileWasOpenedOrSaved) {
    fake::Harness h;
    auto& p = h.p();
    const std::string opened = h.dir() + "/a.zxqlb";
    const std::string openedBytes = "[串口配置]\r\n端口号=8\r\n波特率=1200\r\n";
    WriteBytes(opened, openedBytes);

    p.fileDialogAnswers = {opened};
    p.Click(ui::Find("按钮003"));  // 打开文件
    ASSERT_EQ(p.Text(ui::MainWindowId()), "QLB控制中心配置程序_V1.3   " + opened);
    EXPECT_EQ(p.Text(ui::PortNumberBox()), "") << "opening a file must not load the port settings";

    const std::string saved = h.dir() + "/b";
    p.fileDialogAnswers = {saved};
    p.Click(ui::Find("按钮004"));  // 另存文件
    ASSERT_EQ(h.session().currentConfigPath, saved + ".zxqlb");
    const std::string savedBytes = ReadBytes(saved + ".zxqlb");
    ASSERT_FALSE(savedBytes.empty());

    p.Type(ui::PortNumberBox(), "4");
    p.CloseWindow();
    EXPECT_EQ(h.session().currentConfigPath, h.dir() + "/配置.qlb");
    EXPECT_EQ(ReadBytes(SettingsFile(h.dir())), "[串口配置]\r\n端口号=4\r\n波特率=\r\n");
    EXPECT_EQ(ReadBytes(opened), openedBytes);
    EXPECT_EQ(ReadBytes(saved + ".zxqlb"), savedBytes);
    // The title keeps the file last used: shut-down does not touch it.
    EXPECT_EQ(p.Text(ui::MainWindowId()), "QLB控制中心配置程序_V1.3   " + saved + ".zxqlb");
}

TEST(StartUp, ShutDownChangesOnlyThePortKeysOfAnExistingSettingsFile) {
    const std::string before =
        "[开关学习区1]\r\n学习码1=A1B2\r\n\r\n[串口配置]\r\n端口号=5\r\n波特率=38400\r\n; note\r\n[x]\r\ny=1";
    fake::Harness h([&](const std::string& dir) { WriteBytes(SettingsFile(dir), before); });
    EXPECT_EQ(h.p().Text(ui::PortNumberBox()), "5");
    EXPECT_EQ(h.p().Text(ui::BaudRateBox()), "38400");
    EXPECT_EQ(h.p().Text(ui::CodeBox(1)), "") << "start-up loads no learning data";

    h.p().Type(ui::PortNumberBox(), "6");
    h.p().CloseWindow();
    std::string after = before;
    after.replace(after.find("端口号=5"), std::string("端口号=5").size(), "端口号=6");
    EXPECT_EQ(ReadBytes(SettingsFile(h.dir())), after);
}

TEST(StartUp, OddSettingsFilesStillLetTheToolStart) {
    std::string binary(
        "\x00\x01\x02\x7f\xff\xfe\xfe"
        "A=\x80\x80\r\n",
        13);
    binary += "[串口配置]\r\n端口号=7\r\n波特率=\x01\x02\r\n";
    binary += std::string("\x00\x00\xff", 3);
    std::string huge;
    for (int i = 0; i < 100000; ++i) huge += "[s" + std::to_string(i) + "]\r\nk=v\r\n";
    huge += "[串口配置]\r\n端口号=" + std::string(20000, '9') + "\r\n波特率=9600\r\n";

    struct Case {
        std::string name;
        std::string content;  // written as the settings file
        std::string port, baud;
    };
    const Case cases[] = {
        {"empty", "", "", ""},
        {"no section", "[other]\r\n端口号=3\r\n", "", ""},
        {"no keys", "[串口配置]\r\n", "", ""},
        {"binary", binary, "7", "\x01\x02"},
        {"huge", huge, std::string(10239, '9'), "9600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Harness h([&](const std::string& dir) { WriteBytes(SettingsFile(dir), c.content); });
        ExpectStartedState(h);
        EXPECT_EQ(h.p().Text(ui::PortNumberBox()), c.port);
        EXPECT_EQ(h.p().Text(ui::BaudRateBox()), c.baud);
    }
}

TEST(StartUp, ASettingsFileThatCannotBeReadOrWrittenIsNoObstacle) {
    // A folder where the file should be: it can be neither read nor replaced.
    fake::Harness h([](const std::string& dir) { fs::create_directory(SettingsFile(dir)); });
    ExpectStartedState(h);
    EXPECT_EQ(h.p().Text(ui::PortNumberBox()), "");

    h.p().Type(ui::PortNumberBox(), "3");
    const std::vector<std::string> reported = fake::Reported([&] { h.p().CloseWindow(); });
    EXPECT_FALSE(h.p().WindowAlive());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].rfind("cannot save the settings file " + SettingsFile(h.dir()) + ": ", 0), 0u) << reported[0];
    EXPECT_TRUE(fs::is_directory(SettingsFile(h.dir())));
    EXPECT_EQ(Entries(h.dir()).size(), 1u) << "a failed write left a file behind";
    h.Restart();
    EXPECT_EQ(h.p().Text(ui::PortNumberBox()), "");
}

// The typed port settings lost at shut-down are not lost silently: the diagnostics name the
// settings file and the reason, in one line for both keys; the file stays as it was.
TEST(StartUp, ASettingsFileThatCannotBeWrittenAtShutDownIsNamedWithTheReason) {
    fake::Harness h([](const std::string& dir) { WriteBytes(SettingsFile(dir), "[串口配置]\r\n端口号=1\r\n"); });
    h.p().Type(ui::PortNumberBox(), "3");
    h.p().Type(ui::BaudRateBox(), "9600");
    ini::file::Calls& calls = ini::file::SystemCalls();
    const ini::file::Calls saved = calls;
    calls.renameat = [](int, const char*, int, const char*) {
        errno = EACCES;
        return -1;
    };
    calls.linkat = [](int, const char*, int, const char*, int) {
        errno = EACCES;
        return -1;
    };
    const std::vector<std::string> reported = fake::Reported([&] { h.p().CloseWindow(); });
    calls = saved;
    EXPECT_EQ(reported, std::vector<std::string>{
                            fake::FileFailureLine("cannot save the settings file", SettingsFile(h.dir()), EACCES)});
    EXPECT_EQ(ReadBytes(SettingsFile(h.dir())), "[串口配置]\r\n端口号=1\r\n");
}

TEST(StartUp, HelpTimerTickStopsTheTimer) {
    fake::Harness h;
    auto& p = h.p();
    platform::SetInt(p, ui::HelpTimer(), Property::TimerInterval, 5);
    p.RunFor(20);
    EXPECT_EQ(p.TimerInterval(ui::HelpTimer()), 0);
}

}  // namespace
