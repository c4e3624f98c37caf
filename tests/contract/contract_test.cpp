// The rules the logic relies on of its platform, held against both platforms: the
// in-memory one the unit tests run on and the Qt one the tool runs on. A rule pinned
// here once cannot drift apart between the two.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/contract/rig.h"
#include "ui/definition.h"
#include "tests/support/named_cases.h"

namespace {

using contract::BoxAction;
using platform::EventKind;
using platform::MessageButtons;
using platform::Property;

class Contract : public ::testing::Test {
protected:
    // The rig is built first and p binds to the platform it owns; this works because rig is
    // declared before p, and members are built in the order they are declared.
    Contract() : rig(contract::MakeRig()), p(rig->p()) {}
    // Start installs the sink that records every event into seen and then starts the platform, so
    // the first recorded event is the window's creation.
    void SetUp() override { rig->Start(); }
    // Handlers capture the test body's locals by reference. Clearing onEvent keeps one from being
    // called after those locals are gone, for example by an event the rig delivers while it is
    // torn down.
    void TearDown() override { rig->onEvent = nullptr; }

    // Items of a choice list, read through the seam alone: selecting past the end selects
    // the last item.
    int ItemCount(platform::ControlId combo) {
        // Setting INT_MAX clamps to the last index, so the count is that index plus one. With two
        // items the selection reads 1 and the count is 2; an empty list reads -1 and gives 0. The
        // earlier selection is put back afterwards, even -1.
        const int kept = platform::GetInt(p, combo, Property::ComboSelection);
        platform::SetInt(p, combo, Property::ComboSelection, INT_MAX);
        const int count = platform::GetInt(p, combo, Property::ComboSelection) + 1;
        platform::SetInt(p, combo, Property::ComboSelection, kept);
        return count;
    }

    // Each recorded event of that kind counts once, in arrival order.
    std::size_t Count(EventKind kind) const { return rig->TimesOf(kind).size(); }

    // Main loop until `n` events of a kind have come, or a few seconds passed.
    void IdleUntil(EventKind kind, std::size_t n) {
        // The deadline is in rig time. On the in-memory platform each Idle(10) moves virtual time
        // on, so the loop always ends.
        const long long until = rig->Now() + 5000;
        while (Count(kind) < n && rig->Now() < until) rig->Idle(10);
    }

    std::string Log() { return platform::GetText(p, ui::ReceiveLog(), Property::EditText); }

    std::unique_ptr<contract::Rig> rig;
    platform::Platform& p;
};

// Creation is checked to come first and only once. Then a handler checks that the controls still
// answer while the window is being destroyed. Last, a click and a second close after that must add
// no events at all.
TEST_F(Contract, TheWindowIsCreatedFirstAndDestroyedLastWithItsControlsStillThere) {
    ASSERT_FALSE(rig->seen.empty());
    EXPECT_EQ(rig->seen.front().kind, EventKind::WindowCreated);
    EXPECT_EQ(Count(EventKind::WindowCreated), 1u);

    // A known text, so the destroying handler can show the box still holds it.
    platform::SetText(p, ui::PortNumberBox(), Property::EditText, "7");
    std::string readWhileDestroying;
    rig->onEvent = [&](const platform::Event& e) {
        if (e.kind == EventKind::WindowDestroying)
            readWhileDestroying = platform::GetText(p, ui::PortNumberBox(), Property::EditText);
    };
    rig->CloseWindow();
    EXPECT_EQ(readWhileDestroying, "7");
    EXPECT_EQ(Count(EventKind::WindowDestroying), 1u);

    // Taken after the first close; the click, the second close and 50 ms of idling must leave it
    // unchanged.
    const std::size_t events = rig->seen.size();
    rig->Click(ui::ClearLogButton());
    rig->CloseWindow();
    rig->Idle(50);
    EXPECT_EQ(rig->seen.size(), events) << "an event reached the logic after the window was gone";
    EXPECT_EQ(rig->seen.back().kind, EventKind::WindowDestroying);
}

TEST_F(Contract, ClicksReachTheLogicOnlyAsRealClicksDo) {
    const auto button = ui::ClearLogButton();
    // Disabling first shows that a click on a disabled control never reaches the logic.
    platform::SetInt(p, button, Property::Disabled, 1);
    rig->Click(button);
    EXPECT_EQ(Count(EventKind::ButtonClicked), 0u) << "a disabled button was clicked";
    platform::SetInt(p, button, Property::Disabled, 0);
    rig->Click(button);
    rig->Click(button);
    EXPECT_EQ(Count(EventKind::ButtonClicked), 2u);

    // A check box is toggled by the time its handler runs.
    int checkedInHandler = -1;
    // The handler reads the box's state. A reading of 1 proves the toggle happened before the
    // event was delivered.
    rig->onEvent = [&](const platform::Event& e) {
        if (e.kind == EventKind::CheckBoxClicked)
            checkedInHandler = platform::GetInt(p, ui::TopmostCheckBox(), Property::CheckBoxChecked);
    };
    rig->Click(ui::TopmostCheckBox());
    EXPECT_EQ(checkedInHandler, 1);
    EXPECT_EQ(Count(EventKind::CheckBoxClicked), 1u);
}

TEST_F(Contract, ChoiceListsClampTheSelectionAndRefillOnTheirOwn) {
    const auto combo = ui::ReportChannelChoice();
    // A fresh report list has no items and no selection.
    EXPECT_EQ(platform::GetInt(p, combo, Property::ComboSelection), -1);
    EXPECT_EQ(ItemCount(combo), 0);

    // Adding items selects nothing; the text follows the selection.
    p.AddComboItem(combo, "a");
    p.AddComboItem(combo, "b");
    EXPECT_EQ(platform::GetInt(p, combo, Property::ComboSelection), -1);
    EXPECT_EQ(platform::GetText(p, combo, Property::ComboText), "");
    struct Case {
        int set, selected;
        const char* text;
    };
    // Each case sets a selection, then reads the index and the text. Setting 9 on two items clamps
    // to index 1 and reads "b"; any negative value, here -5 and -1, selects nothing and reads an
    // empty text.
    for (const Case c : {Case{9, 1, "b"}, Case{0, 0, "a"}, Case{-5, -1, ""}, Case{1, 1, "b"}, Case{-1, -1, ""}}) {
        platform::SetInt(p, combo, Property::ComboSelection, c.set);
        EXPECT_EQ(platform::GetInt(p, combo, Property::ComboSelection), c.selected) << "set " << c.set;
        EXPECT_EQ(platform::GetText(p, combo, Property::ComboText), c.text) << "set " << c.set;
    }
    p.ClearComboItems(combo);
    EXPECT_EQ(platform::GetInt(p, combo, Property::ComboSelection), -1);
    EXPECT_EQ(ItemCount(combo), 0);
    // On an empty list the last index is -1, so even 3 clamps to no selection.
    platform::SetInt(p, combo, Property::ComboSelection, 3);
    EXPECT_EQ(platform::GetInt(p, combo, Property::ComboSelection), -1) << "an empty list selects nothing";

    // A row's list starts with the definition's items; adding to one row leaves the others.
    const auto row = ui::CircuitChoice(5);
    // The counts 65 and 33 and the starting selections 0 and 1 are whatever the ui definition
    // gives these rows.
    EXPECT_EQ(platform::GetInt(p, row, Property::ComboSelection), 0);
    EXPECT_EQ(ItemCount(row), 65);
    platform::SetInt(p, row, Property::ComboSelection, 3);
    // Appending an item keeps the current selection (3) and grows only this row's list, from 65 to
    // 66.
    p.AddComboItem(row, "X");
    EXPECT_EQ(ItemCount(row), 66);
    EXPECT_EQ(platform::GetInt(p, row, Property::ComboSelection), 3);
    EXPECT_EQ(ItemCount(ui::CircuitChoice(6)), 65);
    EXPECT_EQ(ItemCount(ui::CircuitChoice(287)), 33);
    EXPECT_EQ(platform::GetInt(p, ui::StateChoice(246), Property::ComboSelection), 1);
}

TEST_F(Contract, TheLogTakesWhatFitsItsLimitAndNeverHalfACharacterOrLineBreak) {
    const auto log = ui::ReceiveLog();
    // Appends are joined byte for byte, line breaks and two-byte characters included.
    p.AppendEditText(log, "01 77 ");
    p.AppendEditText(log, "\r\n\xc3\xe6\xb0\xe5\r\n");  // a line break and a Chinese word
    EXPECT_EQ(Log(), "01 77 \r\n\xc3\xe6\xb0\xe5\r\n");

    // Setting cuts at the limit too.
    platform::SetText(p, log, Property::EditText, std::string(20001, 'x'));
    EXPECT_EQ(Log().size(), 20000u);

    platform::SetText(p, log, Property::EditText, "");
    // 19995 letters plus CR LF make 19997 bytes, leaving 3 bytes of room.
    p.AppendEditText(log, std::string(19995, 'A') + "\r\n");  // 19997 bytes
    // The first two-byte character fits (19999 bytes). The second would need 2 bytes where only 1
    // is left, so it is dropped.
    p.AppendEditText(log, "\xd6\xd0\xce\xc4");                // two characters: only the first fits
    EXPECT_EQ(Log().size(), 19999u);
    EXPECT_EQ(Log().substr(19997), "\xd6\xd0");
    // With one byte left, a two-byte character is not split.
    p.AppendEditText(log, "\xd6\xd0");  // one byte left: no half character
    EXPECT_EQ(Log().size(), 19999u);
    // CR would fit alone but would leave half a line break. Nothing of this append is taken, not
    // even the "B" behind it, so the text is cut at the first piece that does not fit.
    p.AppendEditText(log, "\r\nB");  // nor half a line break
    EXPECT_EQ(Log().size(), 19999u);
    // "B" fills the last byte and "C" is dropped, giving exactly 20000.
    p.AppendEditText(log, "BC");
    EXPECT_EQ(Log().size(), 20000u);
    EXPECT_EQ(Log().substr(19995),
              "\r\n\xd6\xd0"
              "B");

    // Emptied, it takes appends again; the hidden reply buffer keeps its text too.
    platform::SetText(p, log, Property::EditText, "");
    p.AppendEditText(log, "02 ");
    EXPECT_EQ(Log(), "02 ");
    // The reply buffer is never shown, but it joins appends the same way the log does.
    p.AppendEditText(ui::ReplyBuffer(), "01 ");
    p.AppendEditText(ui::ReplyBuffer(), "77 ");
    EXPECT_EQ(platform::GetText(p, ui::ReplyBuffer(), Property::EditText), "01 77 ");
}

TEST_F(Contract, TimersKeepTheirPhaseRestartOnANewPeriodAndStopForGood) {
    const auto timer = ui::ReplyTimer();
    // Upper time bounds are widened by this margin; it is 0 where time is exact.
    const long long slack = rig->Slack();
    // An interval of 0 means the timer is stopped.
    EXPECT_EQ(platform::GetInt(p, timer, Property::TimerInterval), 0);

    const long long t0 = rig->Now();
    platform::SetInt(p, timer, Property::TimerInterval, 200);
    rig->Idle(150);
    // Resetting the same period must not restart the count. A restart would fire no earlier than
    // 150 + 200 = 350 ms, beyond the 340 ms bound below.
    platform::SetInt(p, timer, Property::TimerInterval, 200);  // the same period: still due at 200
    IdleUntil(EventKind::TimerTick, 1);
    ASSERT_EQ(Count(EventKind::TimerTick), 1u);
    const long long first = rig->TimesOf(EventKind::TimerTick)[0];
    // 199 rather than 200 allows for one millisecond of rounding in the clock.
    EXPECT_GE(first - t0, 199);
    EXPECT_LT(first - t0, 340 + slack / 4) << "setting the same period restarted the timer";

    // Another period counts from when it is set.
    const long long t1 = rig->Now();
    // A different period restarts the count, so the next tick is at least 300 ms after t1 rather
    // than after the last tick.
    platform::SetInt(p, timer, Property::TimerInterval, 300);
    EXPECT_EQ(platform::GetInt(p, timer, Property::TimerInterval), 300);
    IdleUntil(EventKind::TimerTick, 2);
    ASSERT_EQ(Count(EventKind::TimerTick), 2u);
    EXPECT_GE(rig->TimesOf(EventKind::TimerTick)[1] - t1, 299);

    // Setting 0 stops the timer; 400 ms of idling, more than the last period, must bring no tick.
    platform::SetInt(p, timer, Property::TimerInterval, 0);
    EXPECT_EQ(platform::GetInt(p, timer, Property::TimerInterval), 0);
    rig->Idle(400);
    EXPECT_EQ(Count(EventKind::TimerTick), 2u);

    // Stopped from its own tick handler: the tick lined up next never comes.
    rig->onEvent = [&](const platform::Event& e) {
        if (e.kind == EventKind::TimerTick) platform::SetInt(p, timer, Property::TimerInterval, 0);
    };
    platform::SetInt(p, timer, Property::TimerInterval, 20);
    IdleUntil(EventKind::TimerTick, 3);
    rig->Idle(200);
    EXPECT_EQ(Count(EventKind::TimerTick), 3u);
}

TEST_F(Contract, PausesLastTheirTimeAndRunEventsInsideInOrder) {
    long long t = rig->Now();
    // A zero or negative pause returns true at once; it must end within 50 ms plus a quarter of
    // the slack.
    EXPECT_TRUE(p.WaitWithMessages(0));
    EXPECT_TRUE(p.WaitWithMessages(-20));
    EXPECT_LE(rig->Now() - t, 50 + rig->Slack() / 4);

    // A tick inside a pause runs its handler there.
    rig->onEvent = [&](const platform::Event& e) {
        // Stopping the timer in its own handler makes exactly one tick fall inside the pause.
        if (e.kind == EventKind::TimerTick) platform::SetInt(p, ui::ReplyTimer(), Property::TimerInterval, 0);
    };
    platform::SetInt(p, ui::ReplyTimer(), Property::TimerInterval, 11);
    t = rig->Now();
    // A pause must last its full time even when a tick is handled inside it.
    EXPECT_TRUE(p.WaitWithMessages(200));
    EXPECT_GE(rig->Now() - t, 200);
    EXPECT_LE(rig->Now() - t, 200 + rig->Slack());
    EXPECT_EQ(Count(EventKind::TimerTick), 1u);

    // A click inside a pause whose handler pauses again: the outer pause ends only after
    // the inner one, and whatever is due meanwhile runs in the inner one, in time order.
    std::vector<std::string> order;
    rig->onEvent = [&](const platform::Event& e) {
        if (e.kind != EventKind::ButtonClicked) return;
        order.push_back("click");
        EXPECT_TRUE(p.WaitWithMessages(100));
        order.push_back("click done");
    };
    rig->After(10, [&] { rig->Click(ui::ClearLogButton()); });
    rig->After(60, [&] { order.push_back("action"); });
    rig->After(61, [&] { order.push_back("later action"); });
    t = rig->Now();
    EXPECT_TRUE(p.WaitWithMessages(50));
    order.push_back("outer done");
    EXPECT_GE(rig->Now() - t, 110);
    EXPECT_EQ(order, (std::vector<std::string>{"click", "action", "later action", "click done", "outer done"}));
}

TEST_F(Contract, ClosingTheWindowInAPauseEndsEveryPauseAndAfterwardsNothingIsDone) {
    // The port is open so that the later refusals to open and to send come from the closed window,
    // not from a closed port.
    platform::SetText(p, ui::PortNumberBox(), Property::EditText, "7");
    ASSERT_TRUE(p.OpenSerialPort(ui::SerialPort()));
    bool inner = true;
    // At 10 ms an inner 20 s pause begins, and the close is set for 40 ms later. Both pauses must
    // return false well before 5 s.
    rig->After(10, [&] {
        rig->After(40, [&] { rig->CloseWindow(); });
        inner = p.WaitWithMessages(20000);
    });
    const long long t = rig->Now();
    EXPECT_FALSE(p.WaitWithMessages(20000));
    EXPECT_FALSE(inner);
    EXPECT_LT(rig->Now() - t, 5000);
    EXPECT_EQ(Count(EventKind::WindowDestroying), 1u);

    // The answers of a platform whose window is gone.
    const std::size_t events = rig->seen.size();
    const long long gone = rig->Now();
    EXPECT_FALSE(p.WaitWithMessages(100));
    EXPECT_LT(rig->Now() - gone, 100) << "a pause after the close waited";
    EXPECT_EQ(p.ShowMessageBox("x", MessageButtons::OkCancel, ""), platform::kAnswerCancel);
    EXPECT_FALSE(p.SendSerialBytes(ui::SerialPort(), "x"));
    EXPECT_FALSE(p.OpenSerialPort(ui::SerialPort()));
    rig->ModuleSends("\x01");
    rig->Idle(80);
    EXPECT_EQ(rig->seen.size(), events);
}

// One message-box case: the buttons shown, what the scripted user does, and the answer expected.
// Escape and the close box count as Cancel, or as OK when only OK is shown.
struct BoxCase {
    const char* name;
    MessageButtons buttons;
    BoxAction action;
    int answer;
};

// Runs the message-box cases against the fixture's rig.
class ContractBox : public Contract, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(ContractBox, AnswersTheButtonThatStandsForWhatTheUserDid) {
    const BoxCase& c = GetParam();
    rig->AnswerNextBox(c.action);
    // The scripted action is queued first, so it answers exactly this box.
    EXPECT_EQ(p.ShowMessageBox("\xc8\xb7\xc8\xcf", c.buttons, ""), c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ContractBox,
    ::testing::Values(
        BoxCase{"OkCancelOk", MessageButtons::OkCancel, BoxAction::PressOk, platform::kAnswerOk},
        BoxCase{"OkCancelCancel", MessageButtons::OkCancel, BoxAction::PressCancel, platform::kAnswerCancel},
        BoxCase{"OkCancelEscape", MessageButtons::OkCancel, BoxAction::PressEscape, platform::kAnswerCancel},
        BoxCase{"OkCancelCloseBox", MessageButtons::OkCancel, BoxAction::CloseBox, platform::kAnswerCancel},
        BoxCase{"OkOk", MessageButtons::Ok, BoxAction::PressOk, platform::kAnswerOk},
        BoxCase{"OkEscape", MessageButtons::Ok, BoxAction::PressEscape, platform::kAnswerOk},
        BoxCase{"OkCloseBox", MessageButtons::Ok, BoxAction::CloseBox, platform::kAnswerOk}),
    named_cases::ByName());

// What a file dialog answers and leaves behind, as the user typed or cancelled. Names are
// typed as paths into the rig's folder, which holds old.zxqlb; the dialog proposes it.
struct FileDialogCase {
    const char* name;
    int kind;                          // DialogKind: 0 open, 1 save
    std::optional<std::string> typed;  // nullopt: cancelled
    int answer;
    std::string chosen;  // DialogFileName afterwards, in the folder
};

// Runs the file-dialog cases against the fixture's rig.
class ContractFileDialog : public Contract, public ::testing::WithParamInterface<FileDialogCase> {};

TEST_P(ContractFileDialog, TakesTheTypedNameWithTheDefaultExtensionAndKeepsItsSettings) {
    const FileDialogCase& c = GetParam();
    const auto dlg = ui::FileDialog();
    const std::string folder = rig->Folder() + "/";
    // The existing file makes the open cases choose a real file and gives the dialog a name to
    // propose.
    std::ofstream(folder + "old.zxqlb") << "[x]\r\n";
    platform::SetInt(p, dlg, Property::DialogKind, c.kind);
    platform::SetText(p, dlg, Property::DialogDefaultExtension, ".zxqlb");
    platform::SetText(p, dlg, Property::DialogFileName, folder + "old.zxqlb");

    // A typed name is turned into a full path in the rig's folder; nullopt cancels the dialog.
    rig->AnswerNextFileDialog(c.typed ? std::optional<std::string>(folder + *c.typed) : std::nullopt);
    EXPECT_EQ(p.ShowFileDialog(dlg), c.answer);
    // After a cancel the name reads as the proposed old.zxqlb, because it was set before the
    // dialog was shown.
    EXPECT_EQ(platform::GetText(p, dlg, Property::DialogFileName), folder + c.chosen);
    // The kind and the default extension must survive the dialog unchanged.
    EXPECT_EQ(platform::GetInt(p, dlg, Property::DialogKind), c.kind);
    EXPECT_EQ(platform::GetText(p, dlg, Property::DialogDefaultExtension), ".zxqlb");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ContractFileDialog,
    ::testing::Values(FileDialogCase{"SaveAddsTheDefaultExtension", 1, "neu", 1, "neu.zxqlb"},
                      FileDialogCase{"SaveKeepsTheDefaultExtension", 1, "neu.zxqlb", 1, "neu.zxqlb"},
                      FileDialogCase{"SaveKeepsAnotherExtension", 1, "neu.txt", 1, "neu.txt"},
                      // Chinese names come back as GBK.
                      FileDialogCase{"SaveOfAChineseName", 1, "\xd1\xa7\xcf\xb0", 1, "\xd1\xa7\xcf\xb0.zxqlb"},
                      FileDialogCase{"OpenTakesAnExistingFile", 0, "old.zxqlb", 1, "old.zxqlb"},
                      FileDialogCase{"OpenAddsTheDefaultExtension", 0, "old", 1, "old.zxqlb"},
                      FileDialogCase{"SaveCancelled", 1, std::nullopt, 0, "old.zxqlb"},
                      FileDialogCase{"OpenCancelled", 0, std::nullopt, 0, "old.zxqlb"}),
    named_cases::ByName());

TEST_F(Contract, WhileABoxIsOpenTicksAndBytesAreHandledButClicksAreNot) {
    // The port is open so the module's byte can arrive while the box is up.
    ASSERT_TRUE(p.OpenSerialPort(ui::SerialPort()));
    rig->onEvent = [&](const platform::Event& e) {
        if (e.kind == EventKind::TimerTick) platform::SetInt(p, ui::ReplyTimer(), Property::TimerInterval, 0);
    };
    // Stopped by its own handler, the 11 ms timer ticks exactly once.
    platform::SetInt(p, ui::ReplyTimer(), Property::TimerInterval, 11);
    // While the box is open, the user clicks the window and the module sends a byte. Idling then
    // waits for that byte and for the tick, so only the click can stay unhandled.
    rig->AnswerNextBox(BoxAction::PressOk, [&] {
        rig->Click(ui::ClearLogButton());
        rig->ModuleSends("\x42");
        IdleUntil(EventKind::ByteReceived, 1);
        IdleUntil(EventKind::TimerTick, 1);
    });
    EXPECT_EQ(p.ShowMessageBox("x", MessageButtons::Ok, ""), platform::kAnswerOk);
    EXPECT_EQ(Count(EventKind::TimerTick), 1u);
    EXPECT_EQ(Count(EventKind::ByteReceived), 1u);
    EXPECT_EQ(Count(EventKind::ButtonClicked), 0u) << "the window took a click while a box was open";
    // Once the box is gone, the same click is delivered.
    rig->Click(ui::ClearLogButton());
    EXPECT_EQ(Count(EventKind::ButtonClicked), 1u);
}

TEST_F(Contract, ThePortClampsItsSettingsAndKeepsItsFixedOnes) {
    const auto port = ui::SerialPort();
    struct Case {
        Property property;
        int set, read;
    };
    // Port numbers below 1 read 1 and negative baud rates read 0. Data bits, stop bits and parity
    // stay fixed at 8, 1 and 0 whatever is set.
    for (const Case c : {Case{Property::PortNumber, 0, 1}, Case{Property::PortNumber, -4, 1},
                         Case{Property::PortNumber, 3, 3}, Case{Property::PortBaudRate, -9600, 0},
                         Case{Property::PortBaudRate, 115200, 115200}, Case{Property::PortDataBits, 7, 8},
                         Case{Property::PortStopBits, 3, 1}, Case{Property::PortParityCheck, 1, 0}}) {
        platform::SetInt(p, port, c.property, c.set);
        EXPECT_EQ(platform::GetInt(p, port, c.property), c.read) << "property " << int(c.property) << " set " << c.set;
    }
}

TEST_F(Contract, AnOpenPortSendsExactBytesAndHandsOverEachReceivedByteInOrder) {
    const auto port = ui::SerialPort();
    platform::SetInt(p, port, Property::PortNumber, 1);
    platform::SetInt(p, port, Property::PortBaudRate, 9600);
    ASSERT_TRUE(p.OpenSerialPort(port));

    std::string all;
    // Every byte value from 0 to 255, so no byte is changed or dropped on the way out.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_TRUE(p.SendSerialBytes(port, all));
    // Sending nothing is a success, not an error.
    EXPECT_TRUE(p.SendSerialBytes(port, ""));
    EXPECT_EQ(rig->ModuleReceived(all.size()), all);

    // The length is given because a string built from a char pointer alone would stop at the zero
    // byte.
    rig->ModuleSends(std::string("\x01\x77\x88\x00\xff", 5));
    IdleUntil(EventKind::ByteReceived, 5);
    std::vector<int> bytes;
    // Each ByteReceived event carries the port's control and one byte, in the order they were
    // sent.
    for (const contract::Seen& s : rig->seen)
        if (s.kind == EventKind::ByteReceived) {
            bytes.push_back(s.byte);
            EXPECT_EQ(s.control, port);
        }
    EXPECT_EQ(bytes, (std::vector<int>{0x01, 0x77, 0x88, 0x00, 0xff}));

    // Opening again reopens; closing ends sending.
    EXPECT_TRUE(p.OpenSerialPort(port));
    EXPECT_TRUE(p.SendSerialBytes(port, "\xfd"));
    EXPECT_EQ(rig->ModuleReceived(1), "\xfd");
    p.CloseSerialPort(port);
    EXPECT_FALSE(p.SendSerialBytes(port, "\xfd"));
    // A second close of the same port is allowed.
    p.CloseSerialPort(port);  // closing a closed port is harmless
}

TEST_F(Contract, BytesThatCameWhileThePortWasClosedAreNotHandedOver) {
    const auto port = ui::SerialPort();
    ASSERT_TRUE(p.OpenSerialPort(port));
    p.CloseSerialPort(port);
    // Sent while the port is closed; after reopening, 150 ms of idling must hand this byte over
    // nowhere.
    rig->ModuleSends("\x05");
    rig->Idle(50);
    ASSERT_TRUE(p.OpenSerialPort(port));
    rig->Idle(150);
    EXPECT_EQ(Count(EventKind::ByteReceived), 0u);
    // A byte sent after the reopen is the only one delivered.
    rig->ModuleSends("\x06");
    IdleUntil(EventKind::ByteReceived, 1);
    ASSERT_EQ(Count(EventKind::ByteReceived), 1u);
    EXPECT_EQ(rig->seen.back().byte, 0x06);
}

TEST_F(Contract, APortWithoutADeviceOrABaudRateDoesNotOpen) {
    const auto port = ui::SerialPort();
    platform::SetInt(p, port, Property::PortBaudRate, 0);
    // Setting the baud rate to 0 means the port cannot open, and so cannot send.
    EXPECT_FALSE(p.OpenSerialPort(port)) << "a baud rate of 0 hangs a line up; it never opens";
    EXPECT_FALSE(p.SendSerialBytes(port, "x"));

    platform::SetInt(p, port, Property::PortBaudRate, 9600);
    ASSERT_TRUE(p.OpenSerialPort(port));
    // With the device removed, reopening fails. The failed attempt also leaves the earlier open
    // port closed, so sending fails too.
    rig->UnplugPort();
    EXPECT_FALSE(p.OpenSerialPort(port)) << "the failed attempt must not leave the old port open";
    EXPECT_FALSE(p.SendSerialBytes(port, "x"));
}

TEST_F(Contract, ADeviceThatGoesAwayClosesThePortAndSaysSoOnce) {
    const auto port = ui::SerialPort();
    ASSERT_TRUE(p.OpenSerialPort(port));
    rig->PullDevice();
    IdleUntil(EventKind::PortLost, 1);
    // The extra 100 ms would catch a second PortLost.
    rig->Idle(100);
    ASSERT_EQ(Count(EventKind::PortLost), 1u);
    EXPECT_EQ(rig->seen.back().kind, EventKind::PortLost);
    EXPECT_FALSE(p.SendSerialBytes(port, "x"));

    // A port the tool closes itself is not lost.
    rig->onEvent = nullptr;
    // Closing the port from the tool itself must not add another PortLost.
    p.CloseSerialPort(port);
    rig->Idle(100);
    EXPECT_EQ(Count(EventKind::PortLost), 1u);
}

TEST_F(Contract, TypedLettersBecomeUpperCaseInTheCodeBoxesOnly) {
    // A code box of the first page and one of a page never shown yet.
    for (const platform::ControlId code : {ui::CodeBox(1), ui::CodeBox(ui::kRows)}) {
        rig->Type(code, "ab 1f");
        EXPECT_EQ(platform::GetText(p, code, Property::EditText), "AB 1F");
        // Text the program sets (a loaded file) stays as it was set.
        platform::SetText(p, code, Property::EditText, "abc");
        EXPECT_EQ(platform::GetText(p, code, Property::EditText), "abc");
    }
    // Other text boxes keep typed letters as they were typed.
    rig->Type(ui::PortNumberBox(), "com3");
    EXPECT_EQ(platform::GetText(p, ui::PortNumberBox(), Property::EditText), "com3");
    rig->Type(ui::BaudRateBox(), "9600a");
    EXPECT_EQ(platform::GetText(p, ui::BaudRateBox(), Property::EditText), "9600a");
}

TEST_F(Contract, ATabPageOutsideTheControlIsIgnored) {
    // The number of pages follows the caption list in the window definition.
    const int pages = static_cast<int>(ui::MainWindow().pageCaptions.size());
    // A known valid page, so the rejected values can be seen to leave it alone.
    platform::SetInt(p, ui::Tabs(), Property::TabCurrentPage, 3);
    // Each value below 0 or at or past the page count is ignored; the limits of int are included
    // to rule out overflow.
    for (const int outside : {-1, pages, pages + 1, INT_MAX, INT_MIN}) {
        platform::SetInt(p, ui::Tabs(), Property::TabCurrentPage, outside);
        EXPECT_EQ(platform::GetInt(p, ui::Tabs(), Property::TabCurrentPage), 3) << outside;
    }
    // The first and last pages are both accepted.
    for (const int page : {0, pages - 1}) {
        platform::SetInt(p, ui::Tabs(), Property::TabCurrentPage, page);
        EXPECT_EQ(platform::GetInt(p, ui::Tabs(), Property::TabCurrentPage), page);
    }
}

// Characters a window system may take for markup (a modified-mark placeholder, a mnemonic,
// a format placeholder) are the caption's own text: they read back as they were set.
TEST_F(Contract, ACaptionReadsBackAsItWasSetWhateverItsCharacters) {
    // Brackets, ampersands, percent signs, a numbered placeholder and tags, mixed with non-ASCII
    // text.
    const std::string odd = "D:[*]\\配置 & 100% %1 <b>x</b> [*][*].qlb";
    // The window caption is set and read back unchanged.
    platform::SetText(p, ui::MainWindowId(), Property::WindowTitle, "QLB控制中心配置程序_V1.3   " + odd);
    EXPECT_EQ(platform::GetText(p, ui::MainWindowId(), Property::WindowTitle), "QLB控制中心配置程序_V1.3   " + odd);
    // A button caption must keep its ampersand and brackets too.
    platform::SetText(p, ui::PortButton(), Property::ButtonCaption, "关闭 & [*]");
    EXPECT_EQ(platform::GetText(p, ui::PortButton(), Property::ButtonCaption), "关闭 & [*]");
}

TEST_F(Contract, TheProgressBarKeepsItsPositionWithinItsRange) {
    // Positions are clamped to 0..100: 140 reads 100 and -5 reads 0.
    for (const auto& [set, read] : {std::pair{73, 73}, std::pair{140, 100}, std::pair{-5, 0}, std::pair{0, 0}}) {
        platform::SetInt(p, ui::ProgressBar(), Property::ProgressPosition, set);
        EXPECT_EQ(platform::GetInt(p, ui::ProgressBar(), Property::ProgressPosition), read) << "set " << set;
    }
}

TEST_F(Contract, TheStatusBarReadsAsItShows) {
    // The text of part 0 of the status bar reads back through EditText, byte for byte.
    p.SetStatusPartText(ui::StatusBar(), 0, "\xd7\xb4\xcc\xac");
    EXPECT_EQ(platform::GetText(p, ui::StatusBar(), Property::EditText), "\xd7\xb4\xcc\xac");
}

}  // namespace
