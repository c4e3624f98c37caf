/*
 * Tests how ListSerialDevices orders serial device names and how ResolveSerialDevice numbers them,
 * using a fake dev and sys tree in a fresh temporary folder for each test. Each test first creates
 * files, links or folders under dev, and optional sys/<name>/type files. It then compares the
 * result with full paths built by Dev. The expected order puts the ttyS family first, then ttyUSB,
 * then ttyACM, each numerically ascending, and port numbers count from 1 over that list.
 */
#include "devices/serial_ports.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SerialPortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the buffer must be writable and
        // pattern then holds the created folder; a null return stops the test before any path
        // under root_ is used.
        std::string pattern = (fs::temp_directory_path() / "qlb-serial-ports-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directory(root_ / "dev");
        fs::create_directory(root_ / "sys");
        dirs_ = {(root_ / "dev").string(), (root_ / "sys").string()};
    }
    void TearDown() override { fs::remove_all(root_); }

    // A node is a plain file holding one zero byte, so these tests expect names to be taken from
    // dev entries without checking for a character device.
    void Node(const std::string& name) { std::ofstream(root_ / "dev" / name).put('\0'); }
    void Type(const std::string& name, const std::string& content) {
        fs::create_directories(root_ / "sys" / name);
        std::ofstream(root_ / "sys" / name / "type") << content;
    }
    std::string Dev(const std::string& name) const { return (root_ / "dev" / name).string(); }
    std::vector<std::string> Devs(std::initializer_list<const char*> names) const {
        std::vector<std::string> out;
        for (const char* n : names) out.push_back(Dev(n));
        return out;
    }

    fs::path root_;
    platform::SerialDeviceDirs dirs_;
};

TEST_F(SerialPortsTest, FamiliesInOrderEachNumericallyAscending) {
    for (const char* n :
         {"ttyACM1", "ttyUSB10", "ttyS10", "ttyUSB2", "ttyS2", "ttyACM0", "ttyS1", "ttyUSB9", "ttyUSB100", "ttyS9"})
        Node(n);
    // Numbers compare as numbers, not text: ttyS9 comes before ttyS10, and ttyUSB10 before
    // ttyUSB100.
    EXPECT_EQ(platform::ListSerialDevices(dirs_), Devs({"ttyS1", "ttyS2", "ttyS9", "ttyS10", "ttyUSB2", "ttyUSB9",
                                                        "ttyUSB10", "ttyUSB100", "ttyACM0", "ttyACM1"}));
}

TEST_F(SerialPortsTest, OnlyExactFamilyNamesWithANumberCount) {
    // Each name breaks one rule: no number, text after the number, a sign, a suffix, another
    // family, a prefix or a lowercase s; only ttyUSB3 qualifies.
    for (const char* n : {"ttyS", "ttyUSB", "ttyS1a", "ttyS-1", "ttyUSB0.lock", "tty0", "tty", "console", "ttyAMA0",
                          "ttyGS0", "pts", "xttyS1", "ttys1", "ttyUSB3"})
        Node(n);
    fs::create_directory(root_ / "dev" / "ttyACM0");  // a directory is no device
    EXPECT_EQ(platform::ListSerialDevices(dirs_), Devs({"ttyUSB3"}));
}

TEST_F(SerialPortsTest, TtySWithoutUartIsSkippedOthersKept) {
    for (const char* n : {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyS4", "ttyUSB0"}) Node(n);
    // A type of 0 drops a ttyS port whether or not a newline follows; a missing or empty type file
    // keeps it.
    Type("ttyS0", "0\n");  // no UART: skipped
    Type("ttyS1", "4\n");  // a 16550A: kept
    // ttyS2 has no type file at all: kept
    Type("ttyS3", "0");      // no newline either: skipped
    Type("ttyS4", "");       // unreadable value: kept
    Type("ttyUSB0", "0\n");  // the type rule is for ttyS only
    EXPECT_EQ(platform::ListSerialDevices(dirs_), Devs({"ttyS1", "ttyS2", "ttyS4", "ttyUSB0"}));
    // With the empty ttyS0 skipped, port 1 is the first real UART.
    EXPECT_EQ(platform::ResolveSerialDevice(1, dirs_), Dev("ttyS1"));
}

TEST_F(SerialPortsTest, SymlinksCountLikeNodes) {
    Node("real");
    fs::create_symlink(root_ / "dev" / "real", root_ / "dev" / "ttyUSB1");
    // A link whose target does not exist still counts by its name.
    fs::create_symlink("/nonexistent/pts/77", root_ / "dev" / "ttyUSB0");  // dangling: still a name
    Node("ttyACM0");
    EXPECT_EQ(platform::ListSerialDevices(dirs_), Devs({"ttyUSB0", "ttyUSB1", "ttyACM0"}));
}

TEST_F(SerialPortsTest, ResolveCountsFromOneAndAnswersEmptyOutsideTheRange) {
    for (const char* n : {"ttyUSB0", "ttyUSB1", "ttyACM0"}) Node(n);
    EXPECT_EQ(platform::ResolveSerialDevice(1, dirs_), Dev("ttyUSB0"));
    EXPECT_EQ(platform::ResolveSerialDevice(2, dirs_), Dev("ttyUSB1"));
    EXPECT_EQ(platform::ResolveSerialDevice(3, dirs_), Dev("ttyACM0"));
    // Only 1 to 3 resolve here; zero, negatives and 1 << 30 all give the empty string.
    EXPECT_EQ(platform::ResolveSerialDevice(4, dirs_), "");
    EXPECT_EQ(platform::ResolveSerialDevice(0, dirs_), "");
    EXPECT_EQ(platform::ResolveSerialDevice(-1, dirs_), "");
    EXPECT_EQ(platform::ResolveSerialDevice(1 << 30, dirs_), "");
}

TEST_F(SerialPortsTest, MissingOrEmptyDirectoryHasNoPorts) {
    EXPECT_TRUE(platform::ListSerialDevices(dirs_).empty());
    // Both folders missing gives an empty list, not an error.
    platform::SerialDeviceDirs missing{(root_ / "nothing").string(), (root_ / "nothing").string()};
    EXPECT_TRUE(platform::ListSerialDevices(missing).empty());
    EXPECT_EQ(platform::ResolveSerialDevice(1, missing), "");
}

TEST_F(SerialPortsTest, TrailingSlashOfTheDirectoryGivesCleanPaths) {
    Node("ttyUSB0");
    // Dev has a single separator, so the trailing slash must not be doubled in the result.
    platform::SerialDeviceDirs slashed{dirs_.devDir + "/", dirs_.sysDir + "/"};
    EXPECT_EQ(platform::ResolveSerialDevice(1, slashed), Dev("ttyUSB0"));
}

TEST_F(SerialPortsTest, HugeNumbersSortAfterSmallOnesWithoutOverflow) {
    // Twenty digits exceed 64 bits, yet the order must still follow numeric size.
    for (const char* n : {"ttyUSB99999999999999999999", "ttyUSB4294967296", "ttyUSB7"}) Node(n);
    EXPECT_EQ(platform::ListSerialDevices(dirs_), Devs({"ttyUSB7", "ttyUSB4294967296", "ttyUSB99999999999999999999"}));
}

}  // namespace
