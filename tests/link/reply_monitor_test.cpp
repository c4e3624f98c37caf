/*
 * Tests how bytes received on the serial port appear in the receive log and are recognised as
 * panel replies. Each byte is shown at once as two upper-case hex digits and a blank. A reply
 * timer, started by the first byte of a burst, ends the burst 11 ms later with a line break. A
 * burst of exactly four bytes whose second and third are 0x77 and 0x88 is decoded into an address
 * line and a key-mode line. The burst is also gathered in a reply buffer apart from the log, so a
 * cleared or full log does not stop recognition.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/fake_platform.h"
#include "ui/definition.h"

namespace {

using platform::Property;

// Builds a byte string from values. Each value is cast to char, so a value above 127 gives the
// same byte as its unsigned form.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

const std::string kModeCustomA = "面板按键模式为：自定义A码";

// Expected decoded text: the address line and then the mode line, each ending in a line break. An
// empty mode still leaves its line break.
std::string Decoded(const std::string& address, const std::string& mode) {
    return "面板地址为：" + address + "\r\n" + mode + "\r\n";
}

class ReplyMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        p().Type(ui::BaudRateBox(), "9600");  // an empty box reads 0, at which no port opens
        p().Click(ui::PortButton());
        ASSERT_TRUE(p().PortOpen());
        platform::SetText(p(), ui::ReceiveLog(), Property::EditText, "");
    }

    fake::FakePlatform& p() { return h_.p(); }
    std::string Log() { return p().Text(ui::ReceiveLog()); }
    // Long enough for several periods of the reply timer, had it been left running.
    void Settle() { p().RunFor(60); }

private:
    fake::Harness h_;
};

TEST_F(ReplyMonitorTest, BurstsThatAreNoPanelReplyAreOnlyLogged) {
    struct Case {
        std::string bytes;
        std::string line;
    };
    // None of these is decoded. A reply needs exactly four bytes with 0x77 and 0x88 in the second
    // and third places, so a missing or extra byte, shifted markers or one wrong marker byte leave
    // only the logged line.
    const std::vector<Case> cases = {
        {Bytes({0x00, 0x0F, 0x10, 0xFF}), "00 0F 10 FF \r\n"},
        {Bytes({0x05}), "05 \r\n"},
        {Bytes({0x01, 0x77, 0x88}), "01 77 88 \r\n"},
        {Bytes({0x01, 0x77, 0x88, 0x00, 0x00}), "01 77 88 00 00 \r\n"},
        {Bytes({0x77, 0x88, 0x01, 0x02}), "77 88 01 02 \r\n"},
        {Bytes({0x01, 0x78, 0x88, 0x03}), "01 78 88 03 \r\n"},
        {Bytes({0x01, 0x77, 0x87, 0x03}), "01 77 87 03 \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The log is emptied before each case, so each burst is checked on its own.
        platform::SetText(p(), ui::ReceiveLog(), Property::EditText, "");
        p().Receive(c.bytes);
        Settle();
        EXPECT_EQ(Log(), c.line);
    }
}

TEST_F(ReplyMonitorTest, PanelReplyIsDecoded) {
    struct Case {
        int address, mode;
        std::string line, addressText, modeText;
    };
    // Modes 0 to 4 each have a name. Any other mode value gives an empty mode line but still gives
    // the address line, and the address may be any byte, shown in hex.
    const std::vector<Case> cases = {
        {0x05, 0x00, "05 77 88 00 ", "05", kModeCustomA},
        {0x01, 0x01, "01 77 88 01 ", "01", "面板按键模式为：自定义AB码"},
        {0x2A, 0x02, "2A 77 88 02 ", "2A", "面板按键模式为：固定A码"},
        {0xFF, 0x03, "FF 77 88 03 ", "FF", "面板按键模式为：固定AB码"},
        {0x00, 0x04, "00 77 88 04 ", "00", "面板按键模式为：Modbus模式"},
        {0x05, 0x05, "05 77 88 05 ", "05", ""},
        {0x05, 0x0A, "05 77 88 0A ", "05", ""},
        {0x05, 0xFF, "05 77 88 FF ", "05", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        platform::SetText(p(), ui::ReceiveLog(), Property::EditText, "");
        p().Receive(Bytes({c.address, 0x77, 0x88, c.mode}));
        Settle();
        EXPECT_EQ(Log(), c.line + "\r\n" + Decoded(c.addressText, c.modeText));
    }
}

// The 20 ms gap ends the first burst, so each half holds two bytes and neither one is a reply.
TEST_F(ReplyMonitorTest, ReplySplitOverTwoBurstsIsNotDecoded) {
    p().Receive(Bytes({0x01, 0x77}));
    p().RunFor(20);
    p().Receive(Bytes({0x88, 0x03}));
    Settle();
    EXPECT_EQ(Log(), "01 77 \r\n88 03 \r\n");
}

TEST_F(ReplyMonitorTest, BurstEndsElevenMillisecondsAfterItsFirstByte) {
    const long long t0 = p().Now();
    p().Receive(Bytes({0x05, 0x77, 0x88}));
    p().ReceiveAt(t0 + 10, Bytes({0x00}));  // joins the burst without prolonging it
    p().ReceiveAt(t0 + 12, Bytes({0x01}));  // after the tick: a burst of its own

    // At 10 ms the four bytes are shown but the burst is still open. The tick at 11 ms adds the
    // line break and the decoding.
    p().RunFor(10);
    EXPECT_EQ(Log(), "05 77 88 00 ");
    p().RunFor(1);
    EXPECT_EQ(Log(), "05 77 88 00 \r\n" + Decoded("05", kModeCustomA));
    Settle();
    // 0x01 arrived after the tick, so it started a new timer and ends as a one-byte burst that is
    // not decoded.
    EXPECT_EQ(Log(), "05 77 88 00 \r\n" + Decoded("05", kModeCustomA) + "01 \r\n");
}

// A module that never pauses: the timer, started by the first byte after each tick, cuts
// the stream every 11 ms, and no byte is lost or moved.
TEST_F(ReplyMonitorTest, ContinuousStreamIsCutIntoBurstsOfTheTimersPeriod) {
    const long long t0 = p().Now();
    std::string expected;
    for (int ms = 0; ms < 100; ++ms) {
        std::string bytes;
        // Bytes are numbered ms*12+i and narrowed to char, so the expected text is the whole
        // stream in order.
        for (int i = 0; i < 12; ++i) bytes.push_back(static_cast<char>(ms * 12 + i));
        for (char c : bytes) {
            char text[4];
            std::snprintf(text, sizeof text, "%02X ", static_cast<unsigned char>(c));
            expected += text;
        }
        p().ReceiveAt(t0 + ms, bytes);
    }
    p().RunFor(120);
    const std::string log = Log();
    std::string joined;
    std::vector<std::size_t> lengths;
    // Splits the log at every line break, joining the pieces to check their order and keeping the
    // length of each one.
    for (std::size_t from = 0; from < log.size();) {
        const std::size_t end = log.find("\r\n", from);
        ASSERT_NE(end, std::string::npos);
        joined += log.substr(from, end - from);
        lengths.push_back(end - from);
        from = end + 2;
    }
    EXPECT_EQ(joined, expected);
    // Each burst: the bytes of the 11 ms from its first byte (12 a millisecond), and those
    // that arrived with the tick, if they came before it.
    ASSERT_GE(lengths.size(), 8u);
    for (std::size_t i = 0; i + 1 < lengths.size(); ++i) {
        // Each byte takes three characters. The last burst is left out because the stream may end
        // partway through it, and the bounds allow 11 or 12 milliseconds' worth of bytes.
        EXPECT_GE(lengths[i], 11u * 12 * 3) << "burst " << i;
        EXPECT_LE(lengths[i], 12u * 12 * 3) << "burst " << i;
    }
}

TEST_F(ReplyMonitorTest, ClearingTheLogDuringABurstKeepsTheReply) {
    p().Receive(Bytes({0x05, 0x77, 0x88, 0x00}));
    p().RunFor(5);
    // Clearing 5 ms into the burst removes the bytes already shown, but the reply buffer keeps
    // them. The tick still decodes them, so the log gets only the line break and the decoded text.
    p().Click(ui::ClearLogButton());
    EXPECT_EQ(Log(), "");
    Settle();
    EXPECT_EQ(Log(), "\r\n" + Decoded("05", kModeCustomA));
}

TEST_F(ReplyMonitorTest, LogLineInTheMiddleOfAReplyDoesNotStopItsDecoding) {
    p().Receive(Bytes({0x05, 0x77}));
    // A line written into the log between the bytes lands between the two byte groups. Decoding
    // reads the reply buffer, not the log.
    p().AppendEditText(ui::ReceiveLog(), "\r\n区块1发送完成！\r\n");
    p().Receive(Bytes({0x88, 0x01}));
    Settle();
    EXPECT_EQ(Log(), "05 77 \r\n区块1发送完成！\r\n88 01 \r\n" + Decoded("05", "面板按键模式为：自定义AB码"));
}

TEST_F(ReplyMonitorTest, NearlyFullLogTakesWhatFitsAtACharacterBoundary) {
    // Room for the byte line, its line break and three bytes more: "面" fits, "板" does not.
    const std::string filler(20000 - 14 - 3, 'x');
    // The log's limit is 20000, as the filler lengths in this test and the next show. Text that
    // does not fit is cut so that no character is split.
    platform::SetText(p(), ui::ReceiveLog(), Property::EditText, filler);
    p().Receive(Bytes({0x05, 0x77, 0x88, 0x00}));
    Settle();
    EXPECT_EQ(Log(), filler + "05 77 88 00 \r\n" + "面");
}

TEST_F(ReplyMonitorTest, FullLogTakesNothingAndRepliesGoOnBeingRecognised) {
    const std::string filler(20000, 'x');
    platform::SetText(p(), ui::ReceiveLog(), Property::EditText, filler);
    p().Receive(Bytes({0x05, 0x77, 0x88, 0x00}));
    // The reply is collected apart from the log, whose limit it does not share.
    EXPECT_EQ(p().Text(ui::ReplyBuffer()), "05 77 88 00 ");
    Settle();
    EXPECT_EQ(Log(), filler);
    EXPECT_EQ(p().Text(ui::ReplyBuffer()), "");
    // An interval of 0 after the tick means the reply timer has stopped and the buffer has been
    // emptied, even though the log took nothing.
    EXPECT_EQ(platform::GetInt(p(), ui::ReplyTimer(), Property::TimerInterval), 0);

    // Once cleared, the log takes the next reply and its decoding as usual.
    p().Click(ui::ClearLogButton());
    p().Receive(Bytes({0x06, 0x77, 0x88, 0x04}));
    Settle();
    EXPECT_EQ(Log(), "06 77 88 04 \r\n" + Decoded("06", "面板按键模式为：Modbus模式"));
}

}  // namespace
