/*
 * Tests the hex helpers of serial_link. CheckHexText gives a verdict on a text, HexPairToByte and
 * ByteToHexPair convert between one byte and two hex digits, and SendHexFrame turns a hex text
 * into bytes, writes them to the port and then pauses. The verdict and frame tables are
 * parameterized cases named through named_cases::ByName. The frame tests run on a fake platform
 * whose clock shows how long each send pauses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/commands.h"
#include "link/hex.h"
#include "tests/support/fake_platform.h"
#include "tests/support/named_cases.h"
#include "ui/definition.h"

namespace {

using serial_link::HexCheckResult;

// Rows are named: a failing one must be found without counting the bytes of its text.
struct VerdictCase {
    // The row's name, which named_cases::ByName shows as the test's name.
    const char* name;
    std::string text;
    HexCheckResult expected;
};

class CheckHexTextVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(CheckHexTextVerdict, Is) { EXPECT_EQ(serial_link::CheckHexText(GetParam().text), GetParam().expected); }

// The cases fix a limit of 98 bytes. Length is judged first, so a text that is too long is TooLong
// whatever it holds. Only then is each byte checked for an upper-case digit 0-9 or A-F. A
// double-byte character counts two bytes: 96 zeros plus one character make 98 and give NotHex,
// while 97 plus one make 99 and give TooLong.
const VerdictCase kVerdicts[] = {
    {"Empty", "", HexCheckResult::Valid},
    {"AllSixteenDigits", "0123456789ABCDEF", HexCheckResult::Valid},
    {"NinetyEightDigits", std::string(98, 'F'), HexCheckResult::Valid},
    {"NinetyNineDigits", std::string(99, '0'), HexCheckResult::TooLong},
    {"TooLongJudgedBeforeLowerCase", std::string(96, '0') + "abc", HexCheckResult::TooLong},
    {"TooLongJudgedBeforeBlanks", std::string(98, ' ') + "1", HexCheckResult::TooLong},
    {"LowerCase", "12ab", HexCheckResult::NotHex},
    {"BlankBetweenDigits", "12 34", HexCheckResult::NotHex},
    {"DoubleByteCharacter", "12中34", HexCheckResult::NotHex},
    {"DoubleByteCharacterWithinTheLimit", std::string(96, '0') + "中", HexCheckResult::NotHex},
    {"DoubleByteCharacterCountsTwo", std::string(97, '0') + "中", HexCheckResult::TooLong},
    // Neighbours of the digit ranges in ASCII.
    {"SlashBeforeZero", "0/", HexCheckResult::NotHex},
    {"ColonAfterNine", "9:", HexCheckResult::NotHex},
    {"AtBeforeA", "@A", HexCheckResult::NotHex},
    {"GAfterF", "FG", HexCheckResult::NotHex},
    {"Sign", "+1", HexCheckResult::NotHex},
};

INSTANTIATE_TEST_SUITE_P(Texts, CheckHexTextVerdict, ::testing::ValuesIn(kVerdicts), named_cases::ByName());

TEST(HexPairToByte, ReadsTheFirstTwoDigits) {
    struct Case {
        std::string text;
        int expected;
    };
    // Only the first two characters are read, the first as the high half. Any character outside
    // 0-9 and A-F, lower case and blanks included, counts 0, and so does a missing second one: "A"
    // gives 0xA0 = 160, "1e" gives 0x10 = 16, "123" gives 0x12 = 18, and " 5" gives 5.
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
    // Values below 16 keep a leading zero and letters are upper case, so every pair has exactly
    // two characters.
    const std::vector<Case> cases = {{0, "00"},  {9, "09"},  {10, "0A"}, {15, "0F"}, {16, "10"},
                                     {30, "1E"}, {41, "29"}, {64, "40"}, {255, "FF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(serial_link::ByteToHexPair(c.value), c.expected);
    }
}

// Checks all 256 values: each pair passes CheckHexText and reads back as the same value.
TEST(ByteToHexPair, EveryByteRoundTripsThroughAValidPair) {
    for (int v = 0; v <= 255; ++v) {
        SCOPED_TRACE(v);
        const std::string pair = serial_link::ByteToHexPair(v);
        ASSERT_EQ(pair.size(), 2u);
        EXPECT_EQ(serial_link::CheckHexText(pair), HexCheckResult::Valid);
        EXPECT_EQ(serial_link::HexPairToByte(pair), v);
    }
}

// Fixture whose OpenPort opens the fake port at 9600 baud before a frame is sent.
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

struct FrameCase {
    const char* name;
    std::string text;
    std::string bytes;
    // Time the send is expected to take, one millisecond for each character of the text.
    long long pauseMs;
};

class SendHexFrameBytes : public SendHexFrameTest, public ::testing::WithParamInterface<FrameCase> {};

// The bytes go out in a single write at the start time, and only after that write does the fake
// clock move on by the pause.
TEST_P(SendHexFrameBytes, WrittenThenOneMillisecondPerCharacter) {
    OpenPort();
    const long long start = p().Now();

    EXPECT_TRUE(serial_link::SendHexFrame(p(), GetParam().text));

    ASSERT_EQ(p().writes.size(), 1u);
    EXPECT_EQ(p().writes[0].bytes, GetParam().bytes);
    EXPECT_EQ(p().writes[0].timeMs, start);
    EXPECT_EQ(p().Now() - start, GetParam().pauseMs);
}

// "ABC" has an odd count, so C becomes the high half of a second byte, 0xC0. Characters that
// HexPairToByte reads as 0 give zero halves, so "0G1" gives 0x00 and 0x10. The pause follows the
// text length, not the byte count.
const FrameCase kFrames[] = {
    {"ControlFrame", "FD66666666AAAAAABF", "\xFD\x66\x66\x66\x66\xAA\xAA\xAA\xBF", 18},
    {"LoneLastDigitIsTheHighHalf", "ABC", "\xAB\xC0", 3},
    {"LowerCaseCountsZero", "fd", std::string(1, '\0'), 2},
    {"NonDigitCountsZero", "0G1", std::string("\x00\x10", 2), 3},
};

INSTANTIATE_TEST_SUITE_P(Frames, SendHexFrameBytes, ::testing::ValuesIn(kFrames), named_cases::ByName());

// On an open port, empty text counts as a success.
TEST_F(SendHexFrameTest, EmptyTextWritesNothingAndDoesNotPause) {
    OpenPort();
    const long long start = p().Now();
    EXPECT_TRUE(serial_link::SendHexFrame(p(), ""));
    EXPECT_EQ(p().SentBytes(), "");
    EXPECT_EQ(p().Now(), start);
}

// With the port closed the answer is false, even for empty text, and no time passes.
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

// The fake closes the window 5 ms into the 18 ms pause. The exception leaves SendHexFrame after
// its one write has already gone out.
TEST_F(SendHexFrameTest, WindowClosedDuringThePauseStopsTheCaller) {
    OpenPort();
    p().CloseWindowAt(p().Now() + 5);
    EXPECT_THROW(serial_link::SendHexFrame(p(), "FD66666666AAAAAABF"), session::WindowClosed);
    EXPECT_EQ(p().writes.size(), 1u);
}

}  // namespace
