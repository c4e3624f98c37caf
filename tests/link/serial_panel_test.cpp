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

TEST_F(SerialPanelTest, StatusLineShowsWhatThePortControlHolds) {
    platform::SetInt(p(), ui::SerialPort(), Property::PortDataBits, 7);
    platform::SetInt(p(), ui::SerialPort(), Property::PortStopBits, 3);
    platform::SetInt(p(), ui::SerialPort(), Property::PortParityCheck, 1);
    OpenWith("2", "115200");
    EXPECT_EQ(p().StatusText(), "状态：串口号:2,波特率:115200,数据位:7,停止位:3,奇偶效验:真");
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
        ASSERT_TRUE(p().PortOpen());
        EXPECT_EQ(PortProperty(Property::PortNumber), c.port);
        EXPECT_EQ(PortProperty(Property::PortBaudRate), c.baud);
        EXPECT_EQ(p().StatusText(), "状态：串口号:" + std::to_string(c.port) + ",波特率:" + std::to_string(c.baud) +
                                        ",数据位:8,停止位:1,奇偶效验:假");
        // The box keeps the text as typed.
        EXPECT_EQ(p().Text(ui::PortNumberBox()), c.portText);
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

TEST_F(SerialPanelTest, SecondAttemptSucceedingRightAfterStartTouchesNothingOnScreen) {
    p().openResults = {false, true};
    OpenWith("3", "9600");

    EXPECT_EQ(p().openAttempts, 2);
    EXPECT_TRUE(p().PortOpen());
    EXPECT_EQ(p().Text(ui::PortButton()), "启动");
    EXPECT_EQ(p().StatusText(), kClosedStatus);
    EXPECT_TRUE(DeviceButtonsDisabled(true));

    // The next click that opens at once shows the open state.
    p().Click(ui::PortButton());
    EXPECT_EQ(p().Text(ui::PortButton()), "关闭");
    EXPECT_EQ(p().StatusText(), "状态：串口号:3,波特率:9600,数据位:8,停止位:1,奇偶效验:假");
    EXPECT_TRUE(DeviceButtonsDisabled(false));
}

TEST_F(SerialPanelTest, SecondAttemptSucceedingKeepsTheEarlierPortOnScreen) {
    OpenWith("3", "9600");
    p().openResults = {false, true};
    OpenWith("5", "115200");

    EXPECT_TRUE(p().PortOpen());
    EXPECT_EQ(PortProperty(Property::PortNumber), 5);
    EXPECT_EQ(PortProperty(Property::PortBaudRate), 115200);
    EXPECT_EQ(p().StatusText(), "状态：串口号:3,波特率:9600,数据位:8,停止位:1,奇偶效验:假");
    EXPECT_EQ(p().Text(ui::PortButton()), "关闭");
    EXPECT_TRUE(DeviceButtonsDisabled(false));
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
