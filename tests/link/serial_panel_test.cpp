#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/fake_platform.h"
#include "ui/definition.h"

namespace {

using platform::Property;

const std::string kClosedStatus = "状态：串口未打开...";

class SerialPanelTest : public ::testing::Test {
protected:
    fake::FakePlatform& p() { return h_.p(); }

    // Every device button disabled (true) or every one enabled (false); anything mixed fails.
    ::testing::AssertionResult DeviceButtonsDisabled(bool disabled) {
        for (auto id : ui::DeviceButtons()) {
            if (p().Disabled(id) != disabled)
                return ::testing::AssertionFailure() << "device button " << id << " disabled=" << p().Disabled(id);
        }
        return ::testing::AssertionSuccess();
    }

    void OpenWith(const std::string& port, const std::string& baud) {
        p().Type(ui::PortNumberBox(), port);
        p().Type(ui::BaudRateBox(), baud);
        p().Click(ui::PortButton());
    }

    int PortProperty(Property prop) { return platform::GetInt(p(), ui::SerialPort(), prop); }

private:
    fake::Harness h_;
};

TEST_F(SerialPanelTest, FirstAttemptOpensAndShowsThePortSettings) {
    OpenWith("3", "9600");

    EXPECT_TRUE(p().PortOpen());
    EXPECT_EQ(p().openAttempts, 1);
    EXPECT_EQ(PortProperty(Property::PortNumber), 3);
    EXPECT_EQ(PortProperty(Property::PortBaudRate), 9600);
    EXPECT_EQ(p().StatusText(), "状态：串口号:3,波特率:9600,数据位:8,停止位:1,奇偶效验:假");
    EXPECT_EQ(p().Text(ui::PortButton()), "关闭");
    EXPECT_TRUE(DeviceButtonsDisabled(false));
}

TEST_F(SerialPanelTest, DataBitsStopBitsAndParityAreFixedByThePort) {
    // The logic never sets them; should anything try, the port keeps its own.
    platform::SetInt(p(), ui::SerialPort(), Property::PortDataBits, 7);
    platform::SetInt(p(), ui::SerialPort(), Property::PortStopBits, 3);
    platform::SetInt(p(), ui::SerialPort(), Property::PortParityCheck, 1);
    OpenWith("2", "115200");
    EXPECT_EQ(p().StatusText(), "状态：串口号:2,波特率:115200,数据位:8,停止位:1,奇偶效验:假");
}

TEST_F(SerialPanelTest, BoxTextsAreReadAsIntegers) {
    struct Case {
        std::string portText, baudText;
        int port, baud;
    };
    const std::vector<Case> cases = {
        {"", "", 1, 0},
        {"0", "9600", 1, 9600},
        {"-5", "-300", 1, 0},
        {"COM3", "9600abc", 1, 9600},
        {"３", "38400", 3, 38400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("port text '" + c.portText + "', baud text '" + c.baudText + "'");
        OpenWith(c.portText, c.baudText);
        EXPECT_EQ(PortProperty(Property::PortNumber), c.port);
        EXPECT_EQ(PortProperty(Property::PortBaudRate), c.baud);
        // The box keeps the text as typed.
        EXPECT_EQ(p().Text(ui::PortNumberBox()), c.portText);
        if (c.baud == 0) {
            // No line runs at 0 baud: both attempts fail, and the screen says so.
            EXPECT_FALSE(p().PortOpen());
            EXPECT_EQ(p().StatusText(), kClosedStatus);
            continue;
        }
        ASSERT_TRUE(p().PortOpen());
        EXPECT_EQ(p().StatusText(), "状态：串口号:" + std::to_string(c.port) + ",波特率:" + std::to_string(c.baud) +
                                        ",数据位:8,停止位:1,奇偶效验:假");
    }
}

TEST_F(SerialPanelTest, ClickWhileOpenReopensAndWritesTheStatusAgain) {
    OpenWith("3", "9600");
    p().SetStatusPartText(ui::StatusBar(), 0, "x");
    OpenWith("3", "19200");

    EXPECT_EQ(p().openAttempts, 2);
    EXPECT_TRUE(p().PortOpen());
    EXPECT_EQ(p().StatusText(), "状态：串口号:3,波特率:19200,数据位:8,停止位:1,奇偶效验:假");
    EXPECT_EQ(p().Text(ui::PortButton()), "关闭");
    EXPECT_TRUE(DeviceButtonsDisabled(false));
}

TEST_F(SerialPanelTest, BothAttemptsFailingShowTheClosedState) {
    OpenWith("3", "9600");
    ASSERT_TRUE(p().PortOpen());
    p().openResults = {false, false};
    OpenWith("42", "9600");

    EXPECT_EQ(p().openAttempts, 3);
    EXPECT_FALSE(p().PortOpen());
    EXPECT_EQ(p().Text(ui::PortButton()), "启动");
    EXPECT_EQ(p().StatusText(), kClosedStatus);
    EXPECT_TRUE(DeviceButtonsDisabled(true));
}

// A port opened at the second attempt is shown exactly as one opened at the first.
TEST_F(SerialPanelTest, SecondAttemptSucceedingShowsThePortItOpened) {
    struct Case {
        std::string name;
        bool openBefore;
    };
    for (const Case& c : {Case{"right after start", false}, Case{"with another port open", true}}) {
        SCOPED_TRACE(c.name);
        fake::Harness h;
        fake::FakePlatform& q = h.p();
        if (c.openBefore) {
            q.Type(ui::PortNumberBox(), "3");
            q.Type(ui::BaudRateBox(), "9600");
            q.Click(ui::PortButton());
            ASSERT_TRUE(q.PortOpen());
        }
        q.openResults = {false, true};
        q.Type(ui::PortNumberBox(), "5");
        q.Type(ui::BaudRateBox(), "115200");
        q.Click(ui::PortButton());

        EXPECT_TRUE(q.PortOpen());
        EXPECT_EQ(q.StatusText(), "状态：串口号:5,波特率:115200,数据位:8,停止位:1,奇偶效验:假");
        EXPECT_EQ(q.Text(ui::PortButton()), "关闭");
        for (auto id : ui::DeviceButtons()) EXPECT_FALSE(q.Disabled(id)) << "device button " << id;
    }
}

TEST_F(SerialPanelTest, ALostPortIsShownAsAFailedOpenAtOnce) {
    OpenWith("3", "9600");
    ASSERT_TRUE(DeviceButtonsDisabled(false));
    p().LosePort();

    EXPECT_FALSE(p().PortOpen());
    EXPECT_EQ(p().StatusText(), kClosedStatus);
    EXPECT_EQ(p().Text(ui::PortButton()), "启动");
    EXPECT_TRUE(DeviceButtonsDisabled(true));

    // Plugged in again: the next click opens it as usual.
    p().Click(ui::PortButton());
    EXPECT_TRUE(p().PortOpen());
    EXPECT_EQ(p().Text(ui::PortButton()), "关闭");
    EXPECT_TRUE(DeviceButtonsDisabled(false));
}

TEST_F(SerialPanelTest, APortLostDuringAWriteStaysShownClosedAfterIt) {
    OpenWith("3", "9600");
    p().Type(ui::CodeBox(1), "AB");
    p().Choose(ui::CircuitChoice(1), 1);
    p().LosePortAt(150);  // between the begin frames, before the confirmation
    p().Click(ui::WriteButton(1));

    // The write ran to its end, said that not everything went out, and enabled the group
    // as it always does; the port it leaves behind is still gone.
    EXPECT_NE(p().Text(ui::ReceiveLog()).find("串口写入失败"), std::string::npos);
    EXPECT_FALSE(p().PortOpen());
    EXPECT_EQ(p().StatusText(), kClosedStatus);
    EXPECT_EQ(p().Text(ui::PortButton()), "启动");
    EXPECT_TRUE(DeviceButtonsDisabled(true));
}

TEST_F(SerialPanelTest, APortReopenedAfterTheLossIsNotShownClosed) {
    OpenWith("3", "9600");
    p().Type(ui::CodeBox(1), "AB");
    p().Choose(ui::CircuitChoice(1), 1);
    // Clicked before the loss and held off until the write has ended, the port button
    // then opens the port again, and that stands.
    p().ClickAt(140, ui::PortButton());
    p().LosePortAt(150);
    p().Click(ui::WriteButton(1));

    EXPECT_TRUE(p().PortOpen());
    EXPECT_EQ(p().Text(ui::PortButton()), "关闭");
    EXPECT_EQ(p().StatusText(), "状态：串口号:3,波特率:9600,数据位:8,停止位:1,奇偶效验:假");
    EXPECT_TRUE(DeviceButtonsDisabled(false));
}

// An erase clicked during a write's pause waits for the write. The port lost meanwhile
// keeps the device buttons disabled past the write's end, so the waiting erase does
// nothing: no question about erasing through a port known to be gone.
TEST_F(SerialPanelTest, AClickHeldOffBehindAWriteDoesNothingOnceThePortIsLost) {
    OpenWith("3", "9600");
    p().Type(ui::CodeBox(1), "AB");
    p().Choose(ui::CircuitChoice(1), 1);
    p().ClickAt(50, ui::EraseButton(2));  // in the pause after the first begin frame
    p().LosePortAt(150);
    std::size_t writesAtTheLoss = 0;
    bool disabledAtTheLoss = false;
    p().ScheduleAt(150, [&] {
        writesAtTheLoss = p().writes.size();
        disabledAtTheLoss = DeviceButtonsDisabled(true);
    });
    p().Click(ui::WriteButton(1));
    p().RunFor(2000);

    EXPECT_TRUE(disabledAtTheLoss) << "the loss is shown at once";
    for (const auto& box : p().messageBoxes) EXPECT_EQ(box.text.find("确认擦除"), std::string::npos) << box.text;
    EXPECT_EQ(p().writes.size(), writesAtTheLoss);
    EXPECT_EQ(p().StatusText(), kClosedStatus);
    EXPECT_TRUE(DeviceButtonsDisabled(true));
}

// The port button clicked during the write, before or after the loss, opens the port once
// the write has ended, and the buttons are enabled from then on; an erase held off before
// the port button still finds them disabled when its turn comes.
TEST_F(SerialPanelTest, APortReopenedBehindAWriteEnablesTheButtonsAfterIt) {
    struct Case {
        const char* name;
        long long portClickAt;
    };
    for (const Case c : {Case{"port button before the loss", 140}, Case{"port button after the loss", 160}}) {
        SCOPED_TRACE(c.name);
        fake::Harness h;
        auto& q = h.p();
        q.Type(ui::PortNumberBox(), "3");
        q.Type(ui::BaudRateBox(), "9600");
        q.Click(ui::PortButton());
        q.Type(ui::CodeBox(1), "AB");
        q.Choose(ui::CircuitChoice(1), 1);
        const long long t0 = q.Now();
        q.ClickAt(t0 + 50, ui::EraseButton(2));
        q.ClickAt(t0 + c.portClickAt, ui::PortButton());
        q.LosePortAt(t0 + 150);
        q.Click(ui::WriteButton(1));
        q.RunFor(2000);

        EXPECT_TRUE(q.PortOpen());
        EXPECT_EQ(q.Text(ui::PortButton()), "关闭");
        for (auto id : ui::DeviceButtons()) EXPECT_FALSE(q.Disabled(id)) << "device button " << id;
        for (const auto& box : q.messageBoxes) EXPECT_EQ(box.text.find("确认擦除"), std::string::npos) << box.text;
    }
}

// The window has no key-mode list, and the module baud-rate choice is no place for a key
// mode: a decoded reply is only logged.
TEST_F(SerialPanelTest, ARecognisedPanelReplyChangesNoChoiceList) {
    OpenWith("1", "9600");
    p().CloseList(ui::ReportKindChoice());  // the report lists have items too
    struct Choice {
        platform::ControlId id;
        int selection;
        std::vector<std::string> items;
    };
    std::vector<Choice> before;
    const ui::Definition& def = ui::MainWindow();
    for (std::size_t i = 0; i < def.controls.size(); ++i) {
        if (def.controls[i].type != ui::ControlType::ComboBox) continue;
        const auto id = static_cast<platform::ControlId>(i);
        before.push_back({id, p().Selection(id), p().Items(id)});
    }
    ASSERT_EQ(before.size(), 287u + 246u + 8u);  // the rows' and the eight of the panels

    for (const char* reply : {"\x01\x77\x88\x00", "\x02\x77\x88\x02", "\x03\x77\x88\x04"}) {
        p().Receive(reply);
        p().RunFor(50);
    }
    ASSERT_NE(p().Text(ui::ReceiveLog()).find("面板按键模式为：Modbus模式"), std::string::npos);
    for (const Choice& c : before) {
        EXPECT_EQ(p().Selection(c.id), c.selection) << "choice " << c.id;
        EXPECT_EQ(p().Items(c.id), c.items) << "choice " << c.id;
    }
}

TEST_F(SerialPanelTest, TopmostFollowsTheCheckBox) {
    auto topmost = [&] { return platform::GetInt(p(), ui::MainWindowId(), Property::WindowTopmost); };
    EXPECT_EQ(topmost(), 0);
    p().Click(ui::TopmostCheckBox());
    EXPECT_EQ(topmost(), 1);
    p().Click(ui::TopmostCheckBox());
    EXPECT_EQ(topmost(), 0);
}

TEST_F(SerialPanelTest, ClearEmptiesTheLog) {
    p().AppendEditText(ui::ReceiveLog(), "01 02 \r\n\r\n区块1发送完成！\r\n");
    p().Click(ui::ClearLogButton());
    EXPECT_EQ(p().Text(ui::ReceiveLog()), "");
}

}  // namespace
