// Writing and erasing learning areas, on the in-memory platform through the window's
// buttons, so the wiring and the device-button group take part as they do for a user.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ini/store.h"
#include "session/window.h"
#include "platform/platform.h"
#include "programming/programming.h"
#include "tests/support/fake_platform.h"
#include "ui/definition.h"

namespace {

using platform::kAnswerCancel;
using platform::kAnswerOk;
using platform::MessageButtons;

// The log line for a failed port write; write tests expect it in the log, and erase tests expect
// it in the done box as well.
const std::string kNotAllSent = "\r\n串口写入失败，指令未全部发出！\r\n";

// ---- progress ----

TEST(WriteProgress, PositionsOfTheFortyOneEntries) {
    // The table equals 100*i/41 rounded down, e.g. entry 9 gives 900/41 = 21.95, so 21, and entry
    // 41 gives exactly 100.
    const int expected[41] = {2,  4,  7,  9,  12, 14, 17, 19, 21, 24, 26, 29, 31, 34, 36, 39, 41, 43, 46, 48, 51,
                              53, 56, 58, 60, 63, 65, 68, 70, 73, 75, 78, 80, 82, 85, 87, 90, 92, 95, 97, 100};
    for (int i = 1; i <= 41; ++i) EXPECT_EQ(programming::WriteProgress(i), expected[i - 1]) << "entry " << i;
}

// ---- the commands, through the window's buttons ----

// The port-open window, with the rows and clicks the area commands take.
class Bench : public fake::PortOpenBench {
public:
    // Area 7 rows have no state choice, so only areas 1 to 6 get one; circuit and state are choice
    // indexes, -1 meaning nothing selected.
    void Row(int area, int entry, int circuit, int state, const std::string& code) {
        const int row = ui::RowOf(area, entry);
        p().Choose(ui::CircuitChoice(row), circuit);
        if (area != 7) p().Choose(ui::StateChoice(row), state);
        p().Type(ui::CodeBox(row), code);
    }

    // The first box answered as given.
    long long Write(int area, int answer = kAnswerOk) { return Click(ui::WriteButton(area), {answer}); }
    // The returned time is what the tests take as t0, the time of the first frame.
    long long Erase(int area, int answer = kAnswerOk) { return Click(ui::EraseButton(area), {answer}); }

    // Keeps only the positions from progressHistory and drops the times at which they were set.
    std::vector<int> Progress() {
        std::vector<int> out;
        for (const auto& entry : p().progressHistory) out.push_back(entry.second);
        return out;
    }
    // True only when every device button has the given disabled state.
    bool AllDeviceButtonsDisabled(bool disabled) {
        for (platform::ControlId b : ui::DeviceButtons())
            if (p().Disabled(b) != disabled) return false;
        return true;
    }
};

// The frames a write sends: begin, area begin, the entries, area end, end. For area 5 the area
// frames are FD66666666AAABA5BF before the entries and FD66666666AAABB5BF after them.
std::vector<std::string> Bracket(int area, const std::vector<std::string>& entries) {
    const std::string n = std::to_string(area);
    std::vector<std::string> out = {"FD66666666AAAAAABF", "FD66666666AAABA" + n + "BF"};
    out.insert(out.end(), entries.begin(), entries.end());
    out.push_back("FD66666666AAABB" + n + "BF");
    out.push_back("FD66666666AAAABBBF");
    return out;
}

// A write that gets past its confirmation steps through all 41 positions, then through tail, e.g.
// {100, 0}: a full bar, then reset.
std::vector<int> AllPositionsThen(std::vector<int> tail) {
    std::vector<int> out;
    for (int i = 1; i <= 41; ++i) out.push_back(programming::WriteProgress(i));
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

std::string Done(int area) { return "\r\n区块" + std::to_string(area) + "发送完成！\r\n"; }

// An entry frame is F7F4, the entry number, circuit byte, state byte, then the code with blanks
// removed. For area 1, entry 3, circuit 12, state 1 and "12 AB 34", that gives F7F4 03 0C 01
// 12AB34. An odd digit count is padded with 0 ("ABC" gives ABC0). In area 7 the last byte before
// the code is the circuit choice minus one, so choice 32 gives 1F.
TEST(WriteArea, SendsEachEntryInUseAsItsFrame) {
    const struct {
        int area, entry, circuit, state;
        std::string typed, frame;
        int bar;  // position right after the entry, -1: not looked at
    } cases[] = {
        {1, 3, 12, 1, "12 AB 34", "F7F4030C0112AB34", 7},
        {2, 1, 64, 3, "A1B2", "F7F4014003A1B2", -1},
        {7, 41, 32, 0, "A5", "F7F429011FA5", 100},
        {2, 5, 1, 4, "01", "F7F405010401", -1},  // 场景 is state byte 04
        {5, 2, 2, 2, "FF", "F7F4020202FF", -1},  // curtain 关 is 02
        {1, 4, 1, 0, "00", "F7F404010000", -1},  // switch 关 is 00
        {6, 1, 9, 0, "C3", "F7F4010900C3", -1},  // row 206, first of area 6
        {7, 1, 1, 0, "AA", "F7F4010100AA", -1},  // scene 0号
        {3, 7, 5, 1, "ABC", "F7F4070501ABC0", -1},
        {4, 9, 5, 1, " \xA1\xA1 ", "F7F4090501", -1},  // blanks only: no code bytes
        {1, 10, 1, 1, std::string(98, 'E'), "F7F40A0101" + std::string(98, 'E'), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        Bench b;
        b.Row(c.area, c.entry, c.circuit, c.state, c.typed);
        b.Write(c.area);
        ASSERT_EQ(b.Frames(), Bracket(c.area, {c.frame}));
        EXPECT_EQ(b.Progress(), AllPositionsThen({100, 0}));
        // progressHistory[entry - 1] holds the position set for that entry.
        if (c.bar >= 0) {
            EXPECT_EQ(b.p().progressHistory[c.entry - 1].second, c.bar);
        }
        EXPECT_EQ(b.Log(), Done(c.area));
        EXPECT_TRUE(b.AllDeviceButtonsDisabled(false));
    }
}

TEST(WriteArea, FramesLeaveInOrderWithTheirPausesAndTheButtonsAreHeldMeanwhile) {
    Bench b;
    b.Row(5, 1, 3, 0, "A5");
    b.Row(5, 3, 4, 1, "12 34");
    bool disabledDuringEntries = false;
    // Runs 300 ms in, inside entry 1's pause: entry 1 leaves at t0+236, its pause ends at t0+348,
    // and the buttons must be disabled then.
    b.p().ScheduleAt(b.p().Now() + 300, [&] { disabledDuringEntries = b.AllDeviceButtonsDisabled(true); });
    const long long t0 = b.Write(5);

    EXPECT_EQ(b.Frames(), Bracket(5, {"F7F4010300A5", "F7F40304011234"}));
    // Sender's pause (1 ms a digit) on top of the command's own pauses.
    const long long e1 = t0 + 18 + 100 + 18 + 100, e3 = e1 + 12 + 100, areaEnd = e3 + 14 + 100 + 100,
                    seqEnd = areaEnd + 18 + 200;
    // Each frame costs one ms per hex digit plus its pause. Entry 1 has 12 digits and a 100 ms
    // pause, so entry 3 leaves at e1+112. Entry 3 has 14 digits, and there are two 100 ms pauses
    // before area end. The area-end frame then takes 18 ms plus 200 ms.
    EXPECT_EQ(b.Times(), (std::vector<long long>{t0, t0 + 118, e1, e3, areaEnd, seqEnd}));
    // A skipped entry costs no time: entry 2's position is set with entry 1's.
    ASSERT_EQ(b.p().progressHistory.size(), 43u);
    // Entry 1's position is set as its pause ends, at e1+112, which is when entry 3 leaves.
    EXPECT_EQ(b.p().progressHistory[0].first, e1 + 112);
    EXPECT_EQ(b.p().progressHistory[1].first, e1 + 112);
    EXPECT_EQ(b.p().progressHistory[2].first, e3 + 114);
    // The final 100 and reset to 0 come after the end frame's 18 digits and 100 ms pause.
    EXPECT_EQ(b.p().progressHistory[41], std::make_pair(seqEnd + 118, 100));
    EXPECT_EQ(b.p().progressHistory[42], std::make_pair(seqEnd + 118, 0));
    EXPECT_TRUE(disabledDuringEntries);
    EXPECT_TRUE(b.AllDeviceButtonsDisabled(false));
    // The only box is the confirmation, with no caption, shown after both begin frames and their
    // pauses, at the same time entry 1 then leaves.
    ASSERT_EQ(b.p().messageBoxes.size(), 1u);
    EXPECT_EQ(b.p().messageBoxes[0].text, "确认写入");
    EXPECT_EQ(b.p().messageBoxes[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(b.p().messageBoxes[0].caption, "");
    EXPECT_EQ(b.p().messageBoxes[0].timeMs, t0 + 236);
}

TEST(WriteArea, AnAreaWithoutEntriesSendsOnlyItsFourFrames) {
    Bench b;
    const long long t0 = b.Write(4);
    EXPECT_EQ(b.Frames(), Bracket(4, {}));
    // Four frames of 18 hex digits make 9 bytes each, 36 in all.
    EXPECT_EQ(b.p().SentBytes().size(), 36u);
    // After the confirmation at t0+236 there is a 100 ms pause before area end (t0+336), then
    // 18+200 before the end frame.
    EXPECT_EQ(b.Times(), (std::vector<long long>{t0, t0 + 118, t0 + 336, t0 + 554}));
    EXPECT_EQ(b.Progress(), AllPositionsThen({100, 0}));
    EXPECT_EQ(b.Log(), Done(4));
}

// Unlike erasing, a cancelled write still closes the sequence: area end follows at t0+266, 30 ms
// after the confirmation, and end follows 118 ms after that.
TEST(WriteArea, CancelClosesTheSequenceWithoutEntries) {
    Bench b;
    b.Row(1, 1, 1, 1, "AA");
    // Held off meanwhile by something else: the cancel path still ends enabled.
    b.p().ScheduleAt(b.p().Now() + 300, [&] { session::DisableDeviceButtons(b.p()); });
    const long long t0 = b.Write(1, kAnswerCancel);
    EXPECT_EQ(b.Frames(), Bracket(1, {}));
    EXPECT_EQ(b.Times(), (std::vector<long long>{t0, t0 + 118, t0 + 266, t0 + 384}));
    EXPECT_TRUE(b.p().progressHistory.empty());
    EXPECT_EQ(b.Log(), "\r\n取消学习！\r\n");
    EXPECT_TRUE(b.AllDeviceButtonsDisabled(false));
}

// Every code is checked before anything is sent, even with the circuit at 禁用. The box shows the
// check's message and the code as typed, and only the lowest-numbered bad entry is reported.
// Length is measured in bytes: 98 digits pass, while 99 digits, 100 bytes of Chinese, or 97 digits
// plus 中 fail. The box offers OK and Cancel, yet either answer ends the write with no frames, no
// progress and the log unchanged.
TEST(WriteArea, TheFirstBadCodeStopsEverythingBeforeTheFirstFrame) {
    const std::string chinese50 = [] {
        std::string s;
        for (int i = 0; i < 50; ++i) s += "中";
        return s;
    }();
    const struct {
        const char* name;
        int area;
        std::vector<std::pair<int, std::string>> codes;  // entry, code (circuit left at 禁用)
        int answer;
        std::string message;
    } cases[] = {
        {"not hex, as typed", 1, {{5, "12 G4"}}, kAnswerOk, "请检查输入的数据是否为十六进制\r\n12 G4"},
        {"99 digits", 2, {{1, std::string(99, '1')}}, kAnswerCancel, "请检查数据长度\r\n" + std::string(99, '1')},
        {"50 Chinese characters", 3, {{2, chinese50}}, kAnswerOk, "请检查数据长度\r\n" + chinese50},
        {"97 digits and one character",
         5,
         {{3, std::string(97, 'A') + "中"}},
         kAnswerOk,
         "请检查数据长度\r\n" + std::string(97, 'A') + "中"},
        {"lowest bad entry only",
         6,
         {{9, "ZZ"}, {4, "1 X"}, {2, "12"}},
         kAnswerOk,
         "请检查输入的数据是否为十六进制\r\n1 X"},
        {"long before not hex",
         4,
         {{1, std::string(100, 'F')}, {2, "Q"}},
         kAnswerOk,
         "请检查数据长度\r\n" + std::string(100, 'F')},
        {"the last entry too", 7, {{41, "A-1"}}, kAnswerOk, "请检查输入的数据是否为十六进制\r\nA-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        for (const auto& [entry, code] : c.codes) b.p().Type(ui::CodeBox(ui::RowOf(c.area, entry)), code);
        // A marker that must survive, showing the failed check writes nothing to the log.
        b.p().AppendEditText(ui::ReceiveLog(), "x");
        b.Write(c.area, c.answer);
        ASSERT_EQ(b.p().messageBoxes.size(), 1u);
        EXPECT_EQ(b.p().messageBoxes[0].text, c.message);
        EXPECT_EQ(b.p().messageBoxes[0].buttons, MessageButtons::OkCancel);
        EXPECT_EQ(b.p().messageBoxes[0].caption, "");
        EXPECT_TRUE(b.p().writes.empty());
        EXPECT_TRUE(b.p().progressHistory.empty());
        EXPECT_EQ(b.Log(), "x");
        EXPECT_TRUE(b.AllDeviceButtonsDisabled(false));
    }
}

// Entries are skipped for circuit 禁用 (choice 0), an empty code, no circuit selected or no state
// selected; the write still steps all positions and ends with the done line.
TEST(WriteArea, EntriesNotInUseOrWithoutAChoiceAreNotSent) {
    {
        Bench b;
        b.Row(1, 1, 0, 1, "12");   // code with 禁用
        b.Row(1, 2, 5, 1, "");     // circuit with an empty code
        b.Row(1, 3, -1, 1, "12");  // no circuit selected (only a file brings that about)
        b.Row(1, 4, 5, -1, "12");  // no state selected
        b.Write(1);
        EXPECT_EQ(b.Frames(), Bracket(1, {}));
        EXPECT_EQ(b.Progress(), AllPositionsThen({100, 0}));
        EXPECT_EQ(b.Log(), Done(1));
    }
    {
        // In area 7, choices -1 and 0 are both skipped, since the scene number would come out
        // negative.
        Bench b;
        b.Row(7, 1, -1, 0, "AA");  // would be scene -2
        b.Row(7, 2, 0, 0, "BB");
        b.Write(7);
        EXPECT_EQ(b.Frames(), Bracket(7, {}));
    }
}

// Each row is read again when its turn comes, so edits made 50 ms in, while the confirmation
// waits, decide what is sent. Entry 1, no longer hex, is skipped; entry 2 sends 33; entry 3, now
// with circuit 7, sends 44.
TEST(WriteArea, EachRowIsReadAndTestedAgainWhenItsTurnComes) {
    Bench b;
    b.Row(1, 1, 1, 1, "11");
    b.Row(1, 2, 2, 1, "22");
    b.Row(1, 3, 0, 1, "44");
    // Edited while the begin frames wait for the confirmation.
    b.p().ScheduleAt(b.p().Now() + 50, [&] {
        b.p().Type(ui::CodeBox(1), "1G");  // no longer hex: never sent with its bad digit as 0
        b.p().Type(ui::CodeBox(2), "33");
        b.p().Choose(ui::CircuitChoice(3), 7);
    });
    b.Write(1);
    EXPECT_EQ(b.Frames(), Bracket(1, {"F7F402020133", "F7F403070144"}));
    EXPECT_EQ(b.Log(), Done(1));
}

// With every port write failing, a confirmed write still steps all positions, but ends with the
// failure line instead of the done line; after a cancel, the cancel line stays.
TEST(WriteArea, FailedWritesEndWithTheFailureLineButCancelKeepsItsOwn) {
    {
        Bench b;
        b.Row(1, 1, 1, 1, "11");
        b.p().writesFail = true;
        b.Write(1);
        EXPECT_EQ(b.Progress(), AllPositionsThen({100, 0}));
        EXPECT_EQ(b.Log(), kNotAllSent);
        EXPECT_TRUE(b.AllDeviceButtonsDisabled(false));
    }
    {
        Bench b;
        b.p().writesFail = true;
        b.Write(1, kAnswerCancel);
        EXPECT_EQ(b.Log(), "\r\n取消学习！\r\n");
        EXPECT_TRUE(b.AllDeviceButtonsDisabled(false));
    }
}

// The window closes at t0+286, after entry 1 left at t0+236 and before its pause ends. Only three
// frames get out, no position is set from then on, nothing is logged, and the buttons stay
// disabled.
TEST(WriteArea, WindowClosedDuringAPauseStopsTheWriteThere) {
    Bench b;
    b.Row(2, 1, 1, 1, "11");
    b.Row(2, 2, 1, 1, "22");
    // The settings path is taken before the close, so the port number typed as 5 can be checked in
    // the saved file afterwards.
    const std::string settings = session::DefaultConfigFile(b.p());
    b.p().Type(ui::PortNumberBox(), "5");
    const long long t0 = b.p().Now();
    const long long closeAt = t0 + 236 + 50;  // inside entry 1's pause
    b.p().CloseWindowAt(closeAt);
    b.Write(2);

    EXPECT_FALSE(b.p().WindowAlive());
    EXPECT_EQ(b.Frames(), (std::vector<std::string>{"FD66666666AAAAAABF", "FD66666666AAABA2BF",
                                                    "F7F4010101"
                                                    "11"}));
    for (const auto& entry : b.p().progressHistory) EXPECT_LT(entry.first, closeAt);
    EXPECT_EQ(b.Log(), "");
    EXPECT_TRUE(b.AllDeviceButtonsDisabled(true));  // never enabled again
    // The shut-down ran inside the pause and kept the port settings.
    EXPECT_EQ(ini::ReadConfigItem(settings, "串口配置", "端口号"), "5");
    // ~Harness fails the test should anything touch the window or the port afterwards.
}

// Closing from inside the confirmation overrides its OK: only the two begin frames have gone, and
// no progress is set.
TEST(WriteArea, WindowClosedWhileTheConfirmationIsOpenSendsNothingMore) {
    Bench b;
    b.p().onMessageBox = [&](const fake::MessageBoxCall&) {
        b.p().CloseWindow();
        return kAnswerOk;
    };
    b.Write(3);
    EXPECT_EQ(b.Frames(), (std::vector<std::string>{"FD66666666AAAAAABF", "FD66666666AAABA3BF"}));
    EXPECT_TRUE(b.p().progressHistory.empty());
}

// ---- erasing ----

TEST(EraseArea, CancelSendsNothing) {
    // Unlike a write, a cancelled erase sends nothing at all, not even the begin frame.
    Bench b;
    b.Erase(3, kAnswerCancel);
    ASSERT_EQ(b.p().messageBoxes.size(), 1u);
    EXPECT_EQ(b.p().messageBoxes[0].text, "确认擦除区块3");
    EXPECT_EQ(b.p().messageBoxes[0].caption, "确认擦除");
    EXPECT_EQ(b.p().messageBoxes[0].buttons, MessageButtons::OkCancel);
    EXPECT_TRUE(b.p().writes.empty());
    EXPECT_TRUE(b.p().progressHistory.empty());
    EXPECT_EQ(b.Log(), "");
}

// Rows are filled in every area to show erasing leaves them as they were. Each erase sends begin,
// erase-area and end frames at t0, t0+68 and t0+186. The done box comes 68 ms later, with the bar
// at 100 and the log not yet changed.
TEST(EraseArea, SendsItsThreeFramesShowsTheDoneBoxAndLeavesTheRows) {
    Bench b;
    for (int area = 1; area <= 7; ++area) b.Row(area, 2, 3, 0, "AB");
    for (int area = 1; area <= 7; ++area) {
        SCOPED_TRACE(area);
        const std::string n = std::to_string(area);
        b.p().writes.clear();
        b.p().progressHistory.clear();
        b.p().messageBoxes.clear();
        int barAtDoneBox = -1;
        std::string logAtDoneBox = "?";
        // Records the bar and the log at the moment the done box opens; the done line is logged
        // only after the box is closed.
        b.p().onMessageBox = [&](const fake::MessageBoxCall& call) {
            if (call.caption == "完成擦除") {
                barAtDoneBox = platform::GetInt(b.p(), ui::ProgressBar(), platform::Property::ProgressPosition);
                logAtDoneBox = b.Log();
            }
            return kAnswerOk;
        };
        const std::string logBefore = b.Log();
        const long long t0 = b.Erase(area);

        EXPECT_EQ(b.Frames(),
                  (std::vector<std::string>{"FD66666666AAAAAABF", "FD66666666AAABF" + n + "BF", "FD66666666AAAABBBF"}));
        EXPECT_EQ(b.p().SentBytes().size(), 27u);
        EXPECT_EQ(b.Times(), (std::vector<long long>{t0, t0 + 68, t0 + 68 + 118}));
        ASSERT_EQ(b.p().messageBoxes.size(), 2u);
        EXPECT_EQ(b.p().messageBoxes[1].text, "区块" + n + "完成擦除");
        EXPECT_EQ(b.p().messageBoxes[1].buttons, MessageButtons::Ok);
        EXPECT_EQ(b.p().messageBoxes[1].timeMs, t0 + 68 + 118 + 68);
        EXPECT_EQ(barAtDoneBox, 100);
        EXPECT_EQ(logAtDoneBox, logBefore);
        EXPECT_EQ(b.Progress(), (std::vector<int>{50, 100, 0}));
        EXPECT_EQ(b.Log(), logBefore + "\r\n区块" + n + "完成擦除！\r\n");
    }
    for (int area = 1; area <= 7; ++area) {
        const int row = ui::RowOf(area, 2);
        EXPECT_EQ(b.p().Text(ui::CodeBox(row)), "AB");
        EXPECT_EQ(b.p().Selection(ui::CircuitChoice(row)), 3);
        if (area != 7) {
            EXPECT_EQ(b.p().Selection(ui::StateChoice(row)), 0);
        }
    }
}

// A failed erase puts the failure line in the done box, under the same caption, and in the log in
// place of the done line.
TEST(EraseArea, FailedWritesShowTheFailureInTheBoxAndTheLog) {
    Bench b;
    b.p().writesFail = true;
    b.Erase(6);
    ASSERT_EQ(b.p().messageBoxes.size(), 2u);
    EXPECT_EQ(b.p().messageBoxes[1].text, kNotAllSent);
    EXPECT_EQ(b.p().messageBoxes[1].caption, "完成擦除");
    EXPECT_EQ(b.Progress(), (std::vector<int>{50, 100, 0}));
    EXPECT_EQ(b.Log(), kNotAllSent);
}

// Closing from inside the done box means no reset of the bar to 0 and no log line, though all
// three frames were sent.
TEST(EraseArea, WindowClosedWhileTheDoneBoxIsOpenTouchesNothingMore) {
    Bench b;
    b.p().onMessageBox = [&](const fake::MessageBoxCall& call) {
        if (call.caption == "完成擦除") b.p().CloseWindow();
        return kAnswerOk;
    };
    b.Erase(1);
    EXPECT_EQ(b.p().writes.size(), 3u);
    EXPECT_EQ(b.Progress(), (std::vector<int>{50, 100}));
    EXPECT_EQ(b.Log(), "");
}

}  // namespace
