// The five module settings, the cloud report, and how module commands share the line with
// each other and with the rest of the window, on the in-memory platform through the
// window's controls.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "ini/store.h"
#include "session/window.h"
#include "platform/platform.h"
#include "tests/support/fake_platform.h"
#include "tests/support/named_cases.h"
#include "ui/definition.h"

namespace {

using platform::ControlId;
using platform::kAnswerCancel;
using platform::kAnswerOk;
using platform::MessageButtons;

// The line that replaces a setting's or report's own log line when a write fails, and that a full
// log can push into a message box instead.
const std::string kNotAllSent = "\r\n串口写入失败，指令未全部发出！\r\n";
// Every module setting sends this frame first, with kEnd last, whether or not a value is chosen.
const std::string kBegin = "FD66666666AAAAAABF";
const std::string kEnd = "FD66666666AAAABBBF";

// Looks up a window control by its name as the definition lists it.
ControlId Button(const char* name) { return ui::Find(name); }

// The port-open window, with what the module commands' tests add.
class Bench : public fake::PortOpenBench {
public:
    // Empties the recorded writes, message boxes and receive log, so that a case in a loop on one
    // bench checks only what it caused itself.
    void Forget() {
        p().writes.clear();
        p().messageBoxes.clear();
        p().SetControlProperty(ui::ReceiveLog(), platform::Property::EditText, std::string());
    }
    // Chooses the report kind the way a user does: through its list, which refills the two others.
    void ReportKind(int kind) {
        p().Choose(ui::ReportKindChoice(), kind);
        p().CloseList(ui::ReportKindChoice());
    }
};

// ---- settings ----

struct Setting {
    // Labels the case for named_cases::ByName.
    const char* name;
    // The control name passed to ui::Find, not a caption.
    const char* button;
    ControlId choice;
    // Text of the OK/Cancel box shown before anything is sent; cancelling it ends the command.
    std::string explanation;
};

// One row per setting button, so each test in EachSetting runs once for each of the five settings.
const Setting kSettings[] = {
    {"ModuleBaud", "按钮005", ui::ModuleBaudChoice(), "设置后，断电重启生效"},
    {"BusMode", "按钮8", ui::BusModeChoice(), "手机控制后，总线上的数据由用户自定义或按固定格式透传"},
    {"BusInterval", "按钮006", ui::BusIntervalChoice(),
     "手机控制之后，总线需要发送多条数据时：数据之间的间隔时间（毫秒）"},
    {"CurtainCount", "按钮22", ui::CurtainCountChoice(), "设置配网时生成窗帘面板的数量"},
    {"SwitchCount", "按钮23", ui::SwitchCountChoice(), "设置配网时生成开关面板的数量"},
};

class EachSetting : public ::testing::TestWithParam<Setting> {};

TEST_P(EachSetting, ExplanationCancelledSendsNothing) {
    const Setting& s = GetParam();
    Bench b;
    // The single answer queued here goes to the explanation box; Cancel has to stop the command
    // before the begin frame.
    b.Click(Button(s.button), {kAnswerCancel});
    ASSERT_EQ(b.p().messageBoxes.size(), 1u);
    EXPECT_EQ(b.p().messageBoxes[0].text, s.explanation);
    EXPECT_EQ(b.p().messageBoxes[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(b.p().messageBoxes[0].caption, "");
    EXPECT_TRUE(b.p().writes.empty());
    EXPECT_EQ(b.Log(), "");
}

TEST_P(EachSetting, NoSelectionGivesOnlyTheBeginAndEndFrames) {
    const Setting& s = GetParam();  // an empty interval item would make a short frame
    Bench b;
    // Index -1 leaves the list with no selection.
    b.p().Choose(s.choice, -1);
    const long long t0 = b.Click(Button(s.button));
    EXPECT_EQ(b.Frames(), (std::vector<std::string>{kBegin, kEnd}));
    // Without a setting frame, the end frame comes 218 ms after the begin frame, not at the 236 ms
    // it takes when a setting frame sits between them.
    EXPECT_EQ(b.Times(), (std::vector<long long>{t0, t0 + 218}));
    EXPECT_EQ(b.Log(), "");
}

INSTANTIATE_TEST_SUITE_P(ModuleSetting, EachSetting, ::testing::ValuesIn(kSettings), named_cases::ByName());

// One value per case: the index chosen in the setting's list, the frame it must send, and the log
// line it must write.
struct SettingValue {
    const char* name;
    const char* button;
    ControlId choice;
    int index;
    std::string frame, line;
};

class SettingValues : public ::testing::TestWithParam<SettingValue> {};

TEST_P(SettingValues, SendsItsFrameBetweenBeginAndEndAndLogsTheValueAfterIt) {
    const SettingValue& c = GetParam();
    Bench b;
    // For the interval and panel counts, the index is the value itself; for example, 0x1E shows up
    // as "1E" before "BF" and as 30 in the log.
    b.p().Choose(c.choice, c.index);
    std::string logBeforeEndFrame = "?";
    // 168 ms from now falls after the setting frame at +118 and before the end frame at +236, so
    // the snapshot proves the value's line is logged before the end frame goes out.
    b.p().ScheduleAt(b.p().Now() + 118 + 50, [&] { logBeforeEndFrame = b.Log(); });
    const long long t0 = b.Click(Button(c.button));
    EXPECT_EQ(b.Frames(), (std::vector<std::string>{kBegin, c.frame, kEnd}));
    EXPECT_EQ(b.Times(), (std::vector<long long>{t0, t0 + 118, t0 + 236}));
    EXPECT_EQ(logBeforeEndFrame, c.line);
    EXPECT_EQ(b.Log(), c.line);
    // The click must not change the user's pick, and the button must be enabled again once the
    // command ends.
    EXPECT_EQ(b.p().Selection(c.choice), c.index);
    EXPECT_FALSE(b.p().Disabled(Button(c.button)));
}

INSTANTIATE_TEST_SUITE_P(
    ModuleSetting, SettingValues,
    ::testing::Values(SettingValue{"Baud9600", "按钮005", ui::ModuleBaudChoice(), 0, "FD66666666960000BF",
                                   "\r\n波特率设为9600，重启后生效\r\n"},
                      SettingValue{"Baud38400", "按钮005", ui::ModuleBaudChoice(), 1, "FD66666666384000BF",
                                   "\r\n波特率设为38400，重启后生效\r\n"},
                      SettingValue{"Baud115200", "按钮005", ui::ModuleBaudChoice(), 2, "FD66666666115200BF",
                                   "\r\n波特率设为115200，重启后生效\r\n"},
                      SettingValue{"BusModeCustom", "按钮8", ui::BusModeChoice(), 0, "FD66666699CCDD00BF",
                                   "\r\n总线设为 自定义 模式\r\n"},
                      SettingValue{"BusModePassThrough", "按钮8", ui::BusModeChoice(), 1, "FD66666699CCDD01BF",
                                   "\r\n总线设为 透传 模式\r\n"},
                      SettingValue{"Interval30", "按钮006", ui::BusIntervalChoice(), 0x1E, "FD66666688DDCC1EBF",
                                   "\r\n总线数据之间的间隔时间设为： 30 毫秒\r\n"},
                      SettingValue{"Interval254", "按钮006", ui::BusIntervalChoice(), 0xFE, "FD66666688DDCCFEBF",
                                   "\r\n总线数据之间的间隔时间设为： 254 毫秒\r\n"},
                      SettingValue{"Interval0", "按钮006", ui::BusIntervalChoice(), 0, "FD66666688DDCC00BF",
                                   "\r\n总线数据之间的间隔时间设为： 0 毫秒\r\n"},
                      SettingValue{"Curtains8", "按钮22", ui::CurtainCountChoice(), 8, "FD66666688EF0208BF",
                                   "\r\n设置添加 8 个窗帘面板\r\n"},
                      SettingValue{"Switches16", "按钮23", ui::SwitchCountChoice(), 0x10, "FD66666688EF0110BF",
                                   "\r\n设置添加 16 个开关面板\r\n"},
                      SettingValue{"Switches64", "按钮23", ui::SwitchCountChoice(), 0x40, "FD66666688EF0140BF",
                                   "\r\n设置添加 64 个开关面板\r\n"}),
    named_cases::ByName());

// With every write failing, the log gets only kNotAllSent and never the value's line.
TEST(ModuleSetting, FailedWritesLogTheFailureLineInsteadOfTheValue) {
    Bench b;
    b.p().writesFail = true;
    b.Click(Button("按钮23"));
    EXPECT_EQ(b.Log(), kNotAllSent);
    // Even without a setting frame, a failed begin or end frame is reported.
    b.Forget();
    // The second click has no selection, so only the begin and end frames are tried, and their
    // failure alone must still be logged.
    b.p().Choose(ui::BusModeChoice(), -1);
    b.Click(Button("按钮8"));
    EXPECT_EQ(b.Log(), kNotAllSent);
}

// ---- report to the cloud ----

std::vector<std::string> Channels(int last) {
    // Item 0 is "禁用" and item n is 第n路, so Channels(64) holds 65 items and an index equals its
    // channel number.
    std::vector<std::string> out = {"禁用"};
    for (int n = 1; n <= last; ++n) out.push_back("第" + std::to_string(n) + "路");
    return out;
}

// Each case closes the kind list and checks the refill of the channel and state lists. The last
// case returns from scenes, so the switch lists must be rebuilt and not kept.
TEST(ReportKind, ClosingItsListRefillsChannelAndStateEvenWithoutAChange) {
    std::vector<std::string> scenes;
    for (int s = 0; s <= 31; ++s) scenes.push_back(std::to_string(s) + "号");
    const struct {
        int kind;
        std::vector<std::string> channels;
        int channel;
        std::vector<std::string> states;
    } cases[] = {
        {0, Channels(64), -1, {"关", "开"}},
        {1, Channels(64), -1, {"开", "停", "关"}},
        {2, Channels(1), 1, scenes},
        {0, Channels(64), -1, {"关", "开"}},  // back from scenes
    };
    Bench b;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        b.ReportKind(c.kind);
        EXPECT_EQ(b.p().Items(ui::ReportChannelChoice()), c.channels);
        EXPECT_EQ(b.p().Selection(ui::ReportChannelChoice()), c.channel);
        EXPECT_EQ(b.p().Items(ui::ReportStateChoice()), c.states);
        EXPECT_EQ(b.p().Selection(ui::ReportStateChoice()), -1);
        // The user's picks go when the list closes again on the same kind.
        b.p().Choose(ui::ReportChannelChoice(), 1);
        b.p().Choose(ui::ReportStateChoice(), 1);
        // This close keeps the same kind, yet still resets both lists, to the case's channel and
        // to no state.
        b.p().CloseList(ui::ReportKindChoice());
        EXPECT_EQ(b.p().Selection(ui::ReportChannelChoice()), c.channel);
        EXPECT_EQ(b.p().Selection(ui::ReportStateChoice()), -1);
    }
    // Choosing a kind only fills lists; nothing goes to the port.
    EXPECT_TRUE(b.p().writes.empty());
}

// The frames follow the cases: after F1F2 come the kind plus one, then the channel and the state
// as two hex digits each. For example, kind 1, channel 64 and state 2 give 02, 40 and 02.
TEST(ReportToCloud, SendsTheKindChannelAndStateAndLogsWhatWasReported) {
    const struct {
        int kind, channel, state;
        std::string frame, line;
    } cases[] = {
        {0, 3, 1, "F1F2010301BF", "\r\n上报 第3路开关为 开 到云端\r\n"},
        {1, 2, 1, "F1F2020201BF", "\r\n上报 第2路窗帘为 停 到云端\r\n"},
        {2, 1, 5, "F1F2030105BF", "\r\n上报 第1路场景面板为 5号场景 到云端\r\n"},
        {0, 0, 0, "F1F2010000BF", "\r\n上报 禁用开关为 关 到云端\r\n"},  // a switch reports 禁用 too
        {1, 64, 2, "F1F2024002BF", "\r\n上报 第64路窗帘为 关 到云端\r\n"},
    };
    Bench b;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        // One bench serves every case, so each case starts from an empty log and no writes.
        b.Forget();
        b.ReportKind(c.kind);
        b.p().Choose(ui::ReportChannelChoice(), c.channel);
        b.p().Choose(ui::ReportStateChoice(), c.state);
        const long long t0 = b.Click(ui::Find("按钮7"));
        EXPECT_EQ(b.Frames(), std::vector<std::string>{c.frame});
        EXPECT_EQ(b.Times(), std::vector<long long>{t0});
        EXPECT_EQ(b.Log(), c.line);
        // A report asks nothing and sends one frame at the click time.
        EXPECT_TRUE(b.p().messageBoxes.empty());
    }
}

// Unlike a switch, a curtain or scene on 禁用 (index 0) is refused, as is a missing channel or
// state, and lists that were never filled.
TEST(ReportToCloud, WithoutAChannelOrStateNothingIsSentOrLogged) {
    const struct {
        const char* name;
        int kind;  // -1: the list was never closed
        int channel, state;
    } cases[] = {
        {"curtain 禁用", 1, 0, 1},
        {"scene 禁用", 2, 0, 1},
        {"no state after the refill", 0, 3, -1},
        {"no channel after the refill", 1, -1, 1},
        {"lists never filled", -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        // kind -1 skips the list entirely, so both report lists stay as the window started.
        if (c.kind >= 0) {
            b.ReportKind(c.kind);
            b.p().Choose(ui::ReportChannelChoice(), c.channel);
            b.p().Choose(ui::ReportStateChoice(), c.state);
        }
        b.Click(ui::Find("按钮7"));
        EXPECT_TRUE(b.p().writes.empty());
        EXPECT_EQ(b.Log(), "");
    }
}

TEST(ReportToCloud, TheSceneTestReadsTheChoicesAfterTheFirstReport) {
    Bench b;
    b.ReportKind(0);
    b.p().Choose(ui::ReportChannelChoice(), 1);
    b.p().Choose(ui::ReportStateChoice(), 1);
    // Changed from the keyboard during the first report's pause: no refill.
    b.p().ScheduleAt(b.p().Now() + 50, [&] { b.p().Choose(ui::ReportKindChoice(), 2); });
    const long long t0 = b.Click(ui::Find("按钮7"));
    // The second frame, 112 ms after the first, carries kind 3 with the same channel 1 and state
    // 1. Its log line takes state text 开 from the switch list, which gives 开场景.
    EXPECT_EQ(b.Frames(), (std::vector<std::string>{"F1F2010101BF", "F1F2030101BF"}));
    EXPECT_EQ(b.Times(), (std::vector<long long>{t0, t0 + 112}));
    EXPECT_EQ(b.Log(), "\r\n上报 第1路开关为 开 到云端\r\n\r\n上报 第1路场景面板为 开场景 到云端\r\n");
}

// A failed report frame logs the failure line in place of what was reported.
TEST(ReportToCloud, FailedWriteLogsTheFailureLine) {
    Bench b;
    b.ReportKind(1);
    b.p().Choose(ui::ReportChannelChoice(), 2);
    b.p().Choose(ui::ReportStateChoice(), 0);
    b.p().writesFail = true;
    b.Click(ui::Find("按钮7"));
    EXPECT_EQ(b.Log(), kNotAllSent);
}

// ---- a failure the full log cannot take ----

TEST(FailureLine, ShownInABoxWhenTheLogCannotTakeItWhole) {
    // Each case pairs a command button with how many failure boxes it must show.
    struct Case {
        const char* name;
        ControlId button;
        // Boxes carrying the failure line: with room in the log, and with a full one.
        int boxesWithRoom, boxesWhenFull;
    };
    const Case cases[] = {
        {"area write", ui::WriteButton(1), 0, 1},
        {"setting", Button("按钮23"), 0, 1},
        {"cloud report", Button("按钮7"), 0, 1},
        // The erase shows the line in its own box anyway, and only there.
        {"erase", ui::EraseButton(1), 1, 1},
    };
    for (const Case& c : cases) {
        for (const bool full : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (full ? ", full log" : ", log with room"));
            Bench b;
            // A switch report on channel 1 and state 1 is set up so that the cloud report case has
            // something to send; the other commands ignore it.
            b.ReportKind(0);
            b.p().Choose(ui::ReportChannelChoice(), 1);
            b.p().Choose(ui::ReportStateChoice(), 1);
            // Nearly full: the line would be cut, which hides what it says.
            const std::string before(full ? 20000 - kNotAllSent.size() + 1 : 100, 'x');
            b.p().SetControlProperty(ui::ReceiveLog(), platform::Property::EditText, before);
            b.p().writesFail = true;
            // Three OK answers cover the erase's confirmation, the area write's boxes and any
            // failure box, whichever the command asks for.
            b.Click(c.button, {kAnswerOk, kAnswerOk, kAnswerOk});

            int boxes = 0;
            for (const auto& box : b.p().messageBoxes) {
                // Only boxes carrying the failure line are counted; confirmation boxes are
                // skipped.
                if (box.text != kNotAllSent) continue;
                ++boxes;
                EXPECT_EQ(box.buttons, MessageButtons::Ok);
            }
            EXPECT_EQ(boxes, full ? c.boxesWhenFull : c.boxesWithRoom);
            // The log took what fitted, as every append does: all but the last CR LF.
            EXPECT_EQ(b.Log(), before + (full ? kNotAllSent.substr(0, kNotAllSent.size() - 2) : kNotAllSent));
            // Even after a failure, the button is enabled again once the command ends.
            EXPECT_FALSE(b.p().Disabled(c.button));
        }
    }
}

// ---- one module command at a time ----

TEST(CommandQueue, ASettingClickedDuringAWriteStartsAfterTheWritesLastFrame) {
    // A setting clicked during an area write is held until the write finishes, then run with its
    // own begin and end frames.
    Bench b;
    const long long t0 = b.p().Now();
    b.p().ClickAt(t0 + 50, Button("按钮005"));
    b.Click(ui::WriteButton(1), {kAnswerOk, kAnswerOk});
    EXPECT_EQ(b.Frames(), (std::vector<std::string>{kBegin, "FD66666666AAABA1BF", "FD66666666AAABB1BF", kEnd, kBegin,
                                                    "FD66666666960000BF", kEnd}));
    ASSERT_EQ(b.p().messageBoxes.size(), 2u);
    EXPECT_EQ(b.p().messageBoxes[1].text, "设置后，断电重启生效");
    // Box 0 belongs to the write; the setting's explanation appears only after the write's end
    // frame, writes[3].
    EXPECT_GT(b.p().messageBoxes[1].timeMs, b.p().writes[3].timeMs);
    EXPECT_EQ(b.Log(), "\r\n区块1发送完成！\r\n\r\n波特率设为9600，重启后生效\r\n");
}

TEST(CommandQueue, PortButtonAndOpeningAFileWaitForTheCommand) {
    Bench b;
    const long long t0 = b.p().Now();
    // Both the port button and the open-file button are clicked while area 2's write is running.
    b.p().ClickAt(t0 + 50, ui::PortButton());
    b.p().ClickAt(t0 + 60, Button("按钮003"));
    int attemptsDuringWrite = -1;
    b.p().ScheduleAt(t0 + 300, [&] { attemptsDuringWrite = b.p().openAttempts; });
    b.Click(ui::WriteButton(2), {kAnswerCancel});
    EXPECT_EQ(b.p().writes.size(), 4u);
    // At 300 ms the write still holds the line, so the port has been opened only once. The second
    // open comes after the write.
    EXPECT_EQ(attemptsDuringWrite, 1);
    EXPECT_EQ(b.p().openAttempts, 2);
    ASSERT_EQ(b.p().fileDialogs.size(), 1u);
    EXPECT_EQ(b.p().fileDialogs[0].kind, 0);
    // The open dialog (kind 0) appears only after the write's last frame.
    EXPECT_GT(b.p().fileDialogs[0].timeMs, b.p().writes.back().timeMs);
}

// Unlike port and file-open clicks, saving the log and clearing it run at their own click times
// during a write.
TEST(CommandQueue, SavingAndClearingTheLogActAtOnce) {
    Bench b;
    b.p().AppendEditText(ui::ReceiveLog(), "old");
    const long long t0 = b.p().Now();
    b.p().ClickAt(t0 + 50, Button("按钮004"));
    b.p().ClickAt(t0 + 60, ui::ClearLogButton());
    b.Click(ui::WriteButton(3), {kAnswerCancel});
    ASSERT_EQ(b.p().fileDialogs.size(), 1u);
    // The save-log dialog (kind 1) opens exactly at the 50 ms click, not after the write.
    EXPECT_EQ(b.p().fileDialogs[0].timeMs, t0 + 50);
    EXPECT_EQ(b.p().fileDialogs[0].kind, 1);
    EXPECT_EQ(b.Log(), "\r\n取消学习！\r\n");  // cleared before the cancel line, not after
}

// ---- the window closed under a command ----

TEST(WindowClosed, DuringASettingEraseOrReportNothingMoreIsSent) {
    const struct {
        const char* name;
        ControlId button;
        std::size_t framesBeforeClose;
        std::string log;
    } cases[] = {
        {"setting", ui::Find("按钮006"), 1, ""},
        {"erase", ui::EraseButton(5), 1, ""},
        {"report", ui::Find("按钮7"), 1, "\r\n上报 第1路开关为 开 到云端\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.ReportKind(0);
        b.p().Choose(ui::ReportChannelChoice(), 1);
        b.p().Choose(ui::ReportStateChoice(), 1);
        // The settings file path is taken before the port number is typed, so that the check below
        // shows the typed value was saved when the window closed.
        const std::string settings = session::DefaultConfigFile(b.p());
        b.p().Type(ui::PortNumberBox(), "7");
        // The close comes 50 ms into the command, after its first frame has gone out.
        b.p().CloseWindowAt(b.p().Now() + 50);
        b.Click(c.button);
        EXPECT_FALSE(b.p().WindowAlive());
        // Each command sends one frame before the close and nothing after it, and only the report
        // has logged its line by then.
        EXPECT_EQ(b.p().writes.size(), c.framesBeforeClose);
        EXPECT_EQ(b.Log(), c.log);
        EXPECT_TRUE(b.p().progressHistory.empty());
        EXPECT_EQ(ini::ReadConfigItem(settings, "串口配置", "端口号"), "7");
        // ~Harness fails the test should anything touch the window or the port afterwards.
    }
}

}  // namespace
