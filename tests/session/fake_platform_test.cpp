// What only the in-memory platform promises the unit tests: exact virtual times (timer
// periods, nested pauses, closing inside a pause, stale bytes at a reopen), its scripted
// answers and its records. The rules it shares with the Qt platform are held against
// both in tests/contract/.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_platform.h"
#include "ui/definition.h"

namespace {

using platform::EventKind;
using platform::Property;

struct Seen {
    EventKind kind;
    platform::ControlId control;
    long long at;
    int byte;
};

class FakeTest : public ::testing::Test {
protected:
    FakeTest() : p("/nonexistent") {
        p.SetEventSink([this](const platform::Event& e) {
            seen.push_back({e.kind, e.control, p.Now(), e.byte});
            if (onEvent) onEvent(e);
        });
        p.Start();
        seen.clear();
    }

    std::vector<long long> TimesOf(EventKind kind) const {
        std::vector<long long> out;
        for (const Seen& s : seen)
            if (s.kind == kind) out.push_back(s.at);
        return out;
    }

    fake::FakePlatform p;
    std::vector<Seen> seen;
    std::function<void(const platform::Event&)> onEvent;
};

TEST_F(FakeTest, TimerKeepsItsPeriodRestartsOnANewOneAndStopsForGood) {
    const auto timer = ui::ReplyTimer();
    // Stopping it at the very moment a tick is already due must win over that tick.
    p.ScheduleAt(85, [&] { platform::SetInt(p, timer, Property::TimerInterval, 0); });

    platform::SetInt(p, timer, Property::TimerInterval, 11);
    p.RunFor(5);
    platform::SetInt(p, timer, Property::TimerInterval, 11);  // same period: still due at 11
    p.RunFor(20);                                             // t = 25
    EXPECT_EQ(TimesOf(EventKind::TimerTick), (std::vector<long long>{11, 22}));

    platform::SetInt(p, timer, Property::TimerInterval, 30);  // new period counts from 25
    p.RunFor(100);                                            // t = 125; stopped at 85
    EXPECT_EQ(TimesOf(EventKind::TimerTick), (std::vector<long long>{11, 22, 55}));
    EXPECT_EQ(p.TimerInterval(timer), 0);

    // Stopped from its own tick handler: the tick that was lined up next never comes.
    seen.clear();
    onEvent = [&](const platform::Event& e) {
        if (e.kind == EventKind::TimerTick) platform::SetInt(p, timer, Property::TimerInterval, 0);
    };
    platform::SetInt(p, timer, Property::TimerInterval, 10);
    p.RunFor(100);
    EXPECT_EQ(TimesOf(EventKind::TimerTick), (std::vector<long long>{135}));
}

TEST_F(FakeTest, NestedPausesRunLaterEventsAndNeverTurnTheClockBack) {
    const auto button = ui::ClearLogButton();
    std::vector<std::string> log;
    auto note = [&](const std::string& what) { log.push_back(what + "@" + std::to_string(p.Now())); };
    onEvent = [&](const platform::Event& e) {
        if (e.kind != EventKind::ButtonClicked) return;
        note("click");
        EXPECT_TRUE(p.WaitWithMessages(100));  // a handler pausing inside a pause
        note("click done");
    };
    p.ClickAt(10, button);
    p.ScheduleAt(60, [&] { note("action"); });
    p.ScheduleAt(60, [&] { note("second action"); });  // same time: in scheduling order

    EXPECT_TRUE(p.WaitWithMessages(50));
    note("outer done");
    EXPECT_EQ(log, (std::vector<std::string>{"click@10", "action@60", "second action@60", "click done@110",
                                             "outer done@110"}));
    EXPECT_TRUE(p.WaitWithMessages(0));
    EXPECT_EQ(p.Now(), 110);
}

TEST_F(FakeTest, ClosingDuringAPauseRunsTheShutDownThereAndEndsEverything) {
    const auto port = ui::SerialPort();
    ASSERT_TRUE(p.OpenSerialPort(port));
    platform::SetInt(p, ui::ReplyTimer(), Property::TimerInterval, 7);
    bool aliveWhileDestroying = false;
    onEvent = [&](const platform::Event& e) {
        if (e.kind != EventKind::WindowDestroying) return;
        aliveWhileDestroying = p.WindowAlive();
        platform::GetText(p, ui::PortNumberBox(), Property::EditText);  // controls still exist
    };
    p.CloseWindowAt(30);
    p.ReceiveAt(40, "A");
    p.ClickAt(50, ui::ClearLogButton());

    EXPECT_FALSE(p.WaitWithMessages(100));
    EXPECT_TRUE(aliveWhileDestroying);
    EXPECT_EQ(p.touchesAfterClose, 0);
    EXPECT_FALSE(p.WindowAlive());
    EXPECT_TRUE(p.PortOpen()) << "closing the port is the shut-down's job; this sink does not";
    EXPECT_EQ(TimesOf(EventKind::WindowDestroying), (std::vector<long long>{30}));
    EXPECT_EQ(TimesOf(EventKind::TimerTick), (std::vector<long long>{7, 14, 21, 28}));
    EXPECT_EQ(seen.size(), 5u) << "an event was delivered after the window was gone";

    const long long then = p.Now();
    EXPECT_FALSE(p.WaitWithMessages(100));
    EXPECT_EQ(p.Now(), then);
    p.Click(ui::ClearLogButton());
    EXPECT_EQ(seen.size(), 5u);

    // Whatever the logic still does to the window is counted, so tests can fail on it.
    EXPECT_FALSE(p.SendSerialBytes(port, "x"));
    EXPECT_EQ(p.ShowMessageBox("late", platform::MessageButtons::Ok, ""), platform::kAnswerCancel);
    EXPECT_EQ(p.touchesAfterClose, 2);
}

TEST_F(FakeTest, ReceivedBytesArriveOnlyOnAnOpenPortAndNotFromBeforeAReopen) {
    const auto port = ui::SerialPort();
    p.Receive("\x01");            // closed: lost
    p.ReceiveAt(10, "\x02\x03");  // still closed at 10: lost
    p.ReceiveAt(20, "\x04\xff");
    p.ReceiveAt(40, "\x05");
    p.ScheduleAt(15, [&] { p.OpenSerialPort(port); });
    // At 20 the first byte's handler reopens the port: the rest of that burst is stale.
    onEvent = [&](const platform::Event& e) {
        if (e.kind == EventKind::ByteReceived && e.byte == 0x04) p.OpenSerialPort(port);
    };
    p.RunFor(50);

    std::vector<int> bytes;
    for (const Seen& s : seen) bytes.push_back(s.byte);
    EXPECT_EQ(bytes, (std::vector<int>{0x04, 0x05}));
    EXPECT_EQ(p.openAttempts, 2);

    // Writes: recorded with their time when the port is open and writable.
    EXPECT_TRUE(p.SendSerialBytes(port, ""));
    EXPECT_TRUE(p.SendSerialBytes(port, std::string("\x00\xfd", 2)));
    p.writesFail = true;
    EXPECT_FALSE(p.SendSerialBytes(port, "x"));
    p.writesFail = false;
    p.CloseSerialPort(port);
    EXPECT_FALSE(p.SendSerialBytes(port, "y"));
    ASSERT_EQ(p.writes.size(), 1u);
    EXPECT_EQ(p.writes[0].timeMs, 50);
    EXPECT_EQ(p.SentBytes(), std::string("\x00\xfd", 2));

    // Failed opens leave the port closed.
    p.openResults = {false};
    EXPECT_FALSE(p.OpenSerialPort(port));
    EXPECT_FALSE(p.PortOpen());
}

TEST_F(FakeTest, FileDialogAddsTheDefaultExtensionOnlyToANameWithoutOne) {
    const auto dlg = ui::FileDialog();
    platform::SetText(p, dlg, Property::DialogDefaultExtension, ".zxqlb");
    struct Case {
        std::optional<std::string> typed;
        int answer;
        std::string fileName;  // DialogFileName afterwards
    };
    const Case cases[] = {
        {"/d/a", 1, "/d/a.zxqlb"}, {"/d.x/a", 1, "/d.x/a.zxqlb"},  // a dot in a folder name does not count
        {"/d/a.b", 1, "/d/a.b"},   {std::nullopt, 0, "/d/a.b"},    // cancelled: nothing changes
        {"", 0, "/d/a.b"},
    };
    for (const Case& c : cases) {
        p.fileDialogAnswers = {c.typed};
        EXPECT_EQ(p.ShowFileDialog(dlg), c.answer) << c.typed.value_or("(cancel)");
        EXPECT_EQ(platform::GetText(p, dlg, Property::DialogFileName), c.fileName) << c.typed.value_or("(cancel)");
    }
    EXPECT_EQ(p.ShowFileDialog(dlg), 0);  // nothing scripted: cancelled
    ASSERT_EQ(p.fileDialogs.size(), 6u);
    EXPECT_EQ(p.fileDialogs[1].proposedName, "/d/a.zxqlb");  // the last confirmed name is proposed
    EXPECT_EQ(p.fileDialogs[1].defaultExtension, ".zxqlb");
}

TEST_F(FakeTest, TypingAndTheProgressRecord) {
    // Typing upper-cases letters in a code box, but never the trail byte of a GBK character.
    p.Type(ui::CodeBox(1), std::string("ab\x81"
                                       "a"
                                       "c1",
                                       6));
    EXPECT_EQ(p.Text(ui::CodeBox(1)), std::string("AB\x81"
                                                  "a"
                                                  "C1",
                                                  6));
    p.Type(ui::PortNumberBox(), "com3");
    EXPECT_EQ(p.Text(ui::PortNumberBox()), "com3");

    // Every progress position is recorded with its time.
    p.RunFor(5);
    platform::SetInt(p, ui::ProgressBar(), Property::ProgressPosition, 42);
    EXPECT_EQ(p.progressHistory, (std::vector<std::pair<long long, int>>{{5, 42}}));
}

}  // namespace
