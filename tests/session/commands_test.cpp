// One module command at a time, and what closing the window in the middle of one does:
// first with test commands on the runner itself, then through the wiring with the real
// commands behind the window's buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "session/commands.h"
#include "session/window.h"
#include "app/wiring.h"
#include "tests/support/fake_platform.h"
#include "ui/definition.h"

namespace {

using platform::EventKind;

class Runner : public ::testing::Test {
protected:
    Runner() : p("/nonexistent") { p.Start(); }

    void Note(const std::string& what) { log.push_back(what + "@" + std::to_string(p.Now())); }
    std::function<void()> Command(const std::string& name, int pauseMs) {
        return [this, name, pauseMs] {
            Note(name + "+");
            session::Pause(p, pauseMs);
            Note(name + "-");
        };
    }

    fake::FakePlatform p;
    session::Runner runner;  // each test's own, as each window's session has its own
    std::vector<std::string> log;
};

TEST_F(Runner, CommandsStartedDuringAPauseRunAfterItInClickOrder) {
    p.ScheduleAt(0, [&] { runner.RunExclusive(Command("A", 100)); });
    p.ScheduleAt(10, [&] {
        runner.RunExclusive(Command("B", 50));
        EXPECT_TRUE(runner.CommandRunning());
    });
    p.ScheduleAt(20, [&] { runner.RunExclusive(Command("C", 0)); });
    p.ScheduleAt(120, [&] { runner.RunExclusive(Command("D", 10)); });  // held off by B, a held-off one
    p.RunFor(1000);

    EXPECT_EQ(log,
              (std::vector<std::string>{"A+@0", "A-@100", "B+@100", "B-@150", "C+@150", "C-@150", "D+@150", "D-@160"}));
    EXPECT_FALSE(runner.CommandRunning());
}

TEST_F(Runner, WindowClosedInAPauseStopsEveryPausedHandlerAndDropsHeldOffCommands) {
    // Each level catches where the platform handed it the event, as the wiring does.
    p.ScheduleAt(0, [&] {
        try {
            runner.RunExclusive(Command("A", 100));
        } catch (const session::WindowClosed&) {
            log.push_back("A stopped");
        }
    });
    p.ScheduleAt(10, [&] { runner.RunExclusive(Command("B", 10)); });
    // A handler that is not a command runs inside A's pause and pauses itself.
    p.ScheduleAt(20, [&] {
        try {
            Command("H", 50)();
        } catch (const session::WindowClosed&) {
            log.push_back("H stopped");
        }
    });
    p.CloseWindowAt(40);
    p.RunFor(1000);

    EXPECT_EQ(log, (std::vector<std::string>{"A+@0", "H+@20", "H stopped", "A stopped"}));
    EXPECT_FALSE(runner.CommandRunning());
    // Nothing of the old run is left in the runner.
    runner.RunExclusive([&] { log.push_back("next"); });
    EXPECT_EQ(log.back(), "next");
}

TEST_F(Runner, AskAnswersTheBoxUnlessTheWindowClosedWhileItWasOpen) {
    p.messageBoxAnswers = {platform::kAnswerCancel};
    EXPECT_EQ(session::Ask(p, "x", platform::MessageButtons::OkCancel, "c"), platform::kAnswerCancel);
    ASSERT_EQ(p.messageBoxes.size(), 1u);
    EXPECT_EQ(p.messageBoxes[0].caption, "c");

    // The box's own answer does not matter once the window is gone.
    p.onMessageBox = [&](const fake::MessageBoxCall&) {
        p.CloseWindow();
        return platform::kAnswerOk;
    };
    EXPECT_THROW(session::Ask(p, "y", platform::MessageButtons::Ok, ""), session::WindowClosed);
}

// ---- through the wiring ----

std::string SettingsFile(const std::string& dir) { return dir + "/" + reinterpret_cast<const char*>(u8"配置.qlb"); }

void OpenPort(fake::FakePlatform& p) {
    p.Type(ui::PortNumberBox(), "1");
    p.Type(ui::BaudRateBox(), "9600");
    p.Click(ui::PortButton());
    ASSERT_TRUE(p.PortOpen());
    ASSERT_FALSE(p.Disabled(ui::EraseButton(1)));
}

// The bytes an erase sends when nothing else happens.
std::string LoneErase(int area) {
    fake::Harness h;
    OpenPort(h.p());
    h.p().Click(ui::EraseButton(area));
    h.p().RunFor(1000);
    return h.p().SentBytes();
}

std::vector<std::string> BoxTexts(const fake::FakePlatform& p) {
    std::vector<std::string> texts;
    for (const auto& b : p.messageBoxes) texts.push_back(b.text);
    return texts;
}

TEST(Wiring, ClicksDuringACommandAreHeldOffInOrderButImmediateOnesActAtOnce) {
    const std::string erase1 = LoneErase(1), erase2 = LoneErase(2);
    ASSERT_FALSE(erase1.empty());
    ASSERT_NE(erase1, erase2);

    fake::Harness h;
    auto& p = h.p();
    OpenPort(p);
    p.AppendEditText(ui::ReceiveLog(), "old");
    const long long t = p.Now();
    p.ClickAt(t + 10, ui::EraseButton(2));
    p.ClickAt(t + 20, ui::PortButton());
    p.ClickAt(t + 30, ui::Find("按钮003"));   // 打开文件 (the dialog will be cancelled)
    p.ClickAt(t + 40, ui::ClearLogButton());  // acts at once, inside the erase
    p.Click(ui::EraseButton(1));
    p.RunFor(1000);

    EXPECT_EQ(p.SentBytes(), erase1 + erase2) << "two commands' frames interleaved on the wire";
    EXPECT_EQ(BoxTexts(p),
              (std::vector<std::string>{"确认擦除区块1", "区块1完成擦除", "确认擦除区块2", "区块2完成擦除"}));
    ASSERT_EQ(p.openHistory.size(), 2u);
    EXPECT_GE(p.openHistory[1].timeMs, p.writes.back().timeMs) << "the port was reopened under a command";
    ASSERT_EQ(p.fileDialogs.size(), 1u);
    EXPECT_GE(p.fileDialogs[0].timeMs, p.openHistory[1].timeMs);
    EXPECT_EQ(p.Text(ui::ReceiveLog()).find("old"), std::string::npos);
    EXPECT_NE(p.Text(ui::ReceiveLog()).find("区块1完成擦除"), std::string::npos);
    EXPECT_FALSE(h.session().commands.CommandRunning());
}

TEST(Wiring, AHeldOffClickOnAButtonDisabledMeanwhileDoesNothing) {
    const std::string erase1 = LoneErase(1);
    fake::Harness h;
    auto& p = h.p();
    OpenPort(p);
    p.openResults = {false, false};  // the port button's reopen fails: the group is disabled
    const long long t = p.Now();
    p.ClickAt(t + 10, ui::PortButton());
    p.ClickAt(t + 20, ui::EraseButton(2));
    p.Click(ui::EraseButton(1));
    p.RunFor(1000);

    EXPECT_TRUE(p.Disabled(ui::EraseButton(2)));
    EXPECT_EQ(BoxTexts(p), (std::vector<std::string>{"确认擦除区块1", "区块1完成擦除"}));
    EXPECT_EQ(p.SentBytes(), erase1);
}

TEST(Wiring, ClosingTheWindowDuringACommandEndsItThereAndDropsHeldOffClicks) {
    const std::string erase1 = LoneErase(1);

    fake::Harness h;
    auto& p = h.p();
    OpenPort(p);
    p.Type(ui::PortNumberBox(), "2");  // kept by the shut-down that runs inside the pause
    const long long t = p.Now();
    p.ReceiveAt(t + 10, "\x12");  // handled inside the pause, not held off
    p.ClickAt(t + 15, ui::EraseButton(2));
    p.ClickAt(t + 16, ui::Find("按钮003"));
    p.CloseWindowAt(t + 40);
    p.Click(ui::EraseButton(1));
    p.RunFor(1000);

    EXPECT_FALSE(p.WindowAlive());
    const std::string sent = p.SentBytes();
    EXPECT_FALSE(sent.empty());
    EXPECT_LT(sent.size(), erase1.size());
    EXPECT_EQ(erase1.compare(0, sent.size(), sent), 0) << "something other than the start of the erase was sent";
    for (const auto& w : p.writes) EXPECT_LE(w.timeMs, t + 40);
    EXPECT_EQ(BoxTexts(p), std::vector<std::string>{"确认擦除区块1"});
    EXPECT_TRUE(p.fileDialogs.empty());
    EXPECT_EQ(p.Text(ui::ReceiveLog()).substr(0, 3), "12 ");
    EXPECT_EQ(p.touchesAfterClose, 0);
    EXPECT_FALSE(h.session().commands.CommandRunning());
    EXPECT_TRUE(std::filesystem::exists(SettingsFile(h.dir())));
    h.Restart();
    EXPECT_EQ(h.p().Text(ui::PortNumberBox()), "2");
}

TEST(Wiring, NothingIsHandledOnceTheWindowIsGone) {
    fake::Harness h;
    auto& p = h.p();
    p.CloseWindow();
    // Even if a platform let something through, the wiring drops it.
    h.wiring().Dispatch({EventKind::ButtonClicked, ui::PortButton(), 0});
    h.wiring().Dispatch({EventKind::ButtonClicked, ui::ClearLogButton(), 0});
    h.wiring().Dispatch({EventKind::WindowDestroying, ui::MainWindowId(), 0});
    EXPECT_EQ(p.openAttempts, 0);
    EXPECT_EQ(p.touchesAfterClose, 0);
}

// The compiler sees that the wiring covers the enumeration; this sees that the window binds
// every handler of it exactly once, under a name of its own.
TEST(Wiring, EveryHandlerIsKnownAndBoundOnce) {
    std::set<ui::Handler> bound;
    for (const auto& c : ui::MainWindow().controls)
        for (const auto& b : c.events) {
            EXPECT_TRUE(app::HandlerKnown(b.handler)) << ui::HandlerName(b.handler);
            EXPECT_TRUE(bound.insert(b.handler).second) << ui::HandlerName(b.handler);
        }
    EXPECT_EQ(bound.size(), 31u);  // the window and its panels 17, the page buttons 14
    EXPECT_EQ(static_cast<int>(bound.size()), ui::kHandlerCount);
    std::set<std::string_view> names;
    for (int i = 0; i < ui::kHandlerCount; ++i) {
        const std::string_view name = ui::HandlerName(static_cast<ui::Handler>(i));
        EXPECT_TRUE(name.starts_with("On")) << i;
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_EQ(ui::HandlerName(static_cast<ui::Handler>(ui::kHandlerCount)), "");
    EXPECT_FALSE(app::HandlerKnown(static_cast<ui::Handler>(ui::kHandlerCount)));
}

}  // namespace
