#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "link/hex.h"
#include "tests/support/fake_platform.h"
#include "ui/definition.h"

namespace {

using serial_link::HexCheckResult;

TEST(CheckHexText, Verdicts) {
    struct Case {
        std::string text;
        HexCheckResult expected;
    };
    const std::vector<Case> cases = {
        {"", HexCheckResult::Valid},
        {"0123456789ABCDEF", HexCheckResult::Valid},
        {std::string(98, 'F'), HexCheckResult::Valid},
        {std::string(99, '0'), HexCheckResult::TooLong},
        {std::string(96, '0') + "abc", HexCheckResult::TooLong},  // length judged before content
        {std::string(98, ' ') + "1", HexCheckResult::TooLong},
        {"12ab", HexCheckResult::NotHex},
        {"12 34", HexCheckResult::NotHex},
        {"12中34", HexCheckResult::NotHex},
        {std::string(96, '0') + "中", HexCheckResult::NotHex},   // 98 bytes: within the limit
        {std::string(97, '0') + "中", HexCheckResult::TooLong},  // the character counts 2
        // Neighbours of the digit ranges in ASCII.
        {"0/", HexCheckResult::NotHex},
        {"9:", HexCheckResult::NotHex},
        {"@A", HexCheckResult::NotHex},
        {"FG", HexCheckResult::NotHex},
        {"+1", HexCheckResult::NotHex},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text of " + std::to_string(c.text.size()) + " bytes: " + c.text.substr(0, 20));
        EXPECT_EQ(serial_link::CheckHexText(c.text), c.expected);
    }
}

TEST(CheckHexText, VerdictTexts) {
    EXPECT_EQ(serial_link::VerdictText(HexCheckResult::Valid), "合法");
    EXPECT_EQ(serial_link::VerdictText(HexCheckResult::NotHex), "非法");
    EXPECT_EQ(serial_link::VerdictText(HexCheckResult::TooLong), "数据超长");
}

TEST(HexPairToByte, ReadsTheFirstTwoDigits) {
    struct Case {
        std::string text;
        int expected;
    };
    const std::vector<Case> cases = {
        {"1E", 30}, {"40", 64}, {"FE", 254}, {"FF", 255}, {"A", 160}, {"", 0},
        {"1e", 16}, {"GG", 0},  {"123", 18}, {"中", 0},   {" 5", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(serial_link::HexPairToByte(c.text), c.expected);
    }
}

TEST(ByteToHexPair, TwoUpperCaseDigits) {
    struct Case {
        int value;
        std::string expected;
    };
    const std::vector<Case> cases = {{0, "00"},  {9, "09"},  {10, "0A"}, {15, "0F"}, {16, "10"},
                                     {30, "1E"}, {41, "29"}, {64, "40"}, {255, "FF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(serial_link::ByteToHexPair(c.value), c.expected);
    }
}

TEST(ByteToHexPair, EveryByteRoundTripsThroughAValidPair) {
    for (int v = 0; v <= 255; ++v) {
        SCOPED_TRACE(v);
        const std::string pair = serial_link::ByteToHexPair(v);
        ASSERT_EQ(pair.size(), 2u);
        EXPECT_EQ(serial_link::CheckHexText(pair), HexCheckResult::Valid);
        EXPECT_EQ(serial_link::HexPairToByte(pair), v);
    }
}

TEST(ByteToHexPair, OutOfRangeStillGivesTwoDigits) {
    // Not a promise to callers, only that a frame keeps its shape.
    EXPECT_EQ(serial_link::ByteToHexPair(-1), "FF");
    EXPECT_EQ(serial_link::ByteToHexPair(-2), "FE");
    EXPECT_EQ(serial_link::ByteToHexPair(256), "00");
}

class SendHexFrameTest : public ::testing::Test {
protected:
    fake::FakePlatform& p() { return h_.p(); }
    void OpenPort() {
        p().Type(ui::BaudRateBox(), "9600");  // an empty box reads 0, at which no port opens
        p().Click(ui::PortButton());
        ASSERT_TRUE(p().PortOpen());
    }

private:
    fake::Harness h_;
};

TEST(SendHexFrame, WritesTheBytesThenPausesOneMillisecondPerCharacter) {
    struct Case {
        std::string text;
        std::string bytes;
        long long pauseMs;
    };
    const std::vector<Case> cases = {
        {"FD66666666AAAAAABF", "\xFD\x66\x66\x66\x66\xAA\xAA\xAA\xBF", 18},
        {"ABC", "\xAB\xC0", 3},
        {"fd", std::string(1, '\0'), 2},
        {"0G1", std::string("\x00\x10", 2), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fake::Harness h;
        h.p().Type(ui::BaudRateBox(), "9600");
        h.p().Click(ui::PortButton());
        ASSERT_TRUE(h.p().PortOpen());
        const long long start = h.p().Now();

        EXPECT_TRUE(serial_link::SendHexFrame(h.p(), c.text));

        ASSERT_EQ(h.p().writes.size(), 1u);
        EXPECT_EQ(h.p().writes[0].bytes, c.bytes);
        EXPECT_EQ(h.p().writes[0].timeMs, start);
        EXPECT_EQ(h.p().Now() - start, c.pauseMs);
    }
}

TEST_F(SendHexFrameTest, EmptyTextWritesNothingAndDoesNotPause) {
    OpenPort();
    const long long start = p().Now();
    EXPECT_TRUE(serial_link::SendHexFrame(p(), ""));
    EXPECT_EQ(p().SentBytes(), "");
    EXPECT_EQ(p().Now(), start);
}

TEST_F(SendHexFrameTest, ClosedPortWritesNothingAndDoesNotPause) {
    const long long start = p().Now();
    EXPECT_FALSE(serial_link::SendHexFrame(p(), "FD66666666AAAAAABF"));
    EXPECT_FALSE(serial_link::SendHexFrame(p(), ""));
    EXPECT_TRUE(p().writes.empty());
    EXPECT_EQ(p().Now(), start);
}

TEST_F(SendHexFrameTest, FailedWriteAnswersFalseWithoutPause) {
    OpenPort();
    p().writesFail = true;
    const long long start = p().Now();
    EXPECT_FALSE(serial_link::SendHexFrame(p(), "FD66666666AAAAAABF"));
    EXPECT_TRUE(p().writes.empty());
    EXPECT_EQ(p().Now(), start);
}

TEST_F(SendHexFrameTest, WindowClosedDuringThePauseStopsTheCaller) {
    OpenPort();
    p().CloseWindowAt(p().Now() + 5);
    EXPECT_THROW(serial_link::SendHexFrame(p(), "FD66666666AAAAAABF"), app::WindowClosed);
    EXPECT_EQ(p().writes.size(), 1u);
}

}  // namespace
