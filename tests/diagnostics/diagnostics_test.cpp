// The one sink of the tool's diagnostics: standard error, one line each, unless a capture
// takes them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "diagnostics/diagnostics.h"

namespace {

using Lines = std::vector<std::string>;

TEST(Diagnostics, WithoutACaptureEachLineGoesToStandardErrorWithItsBreak) {
    ::testing::internal::CaptureStderr();
    // Non-ASCII bytes and the colon pass through unchanged; each Report adds exactly one newline.
    diagnostics::Report("cannot save the settings file /tmp/配置.qlb: Permission denied");
    diagnostics::Report("serial port 1 is /dev/ttyUSB0");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "cannot save the settings file /tmp/配置.qlb: Permission denied\nserial port 1 is /dev/ttyUSB0\n");
}

TEST(Diagnostics, TheLatestCaptureTakesTheLinesAndHandsBackWhenItGoes) {
    ::testing::internal::CaptureStderr();
    {
        // Captures nest: the newest one takes the lines, and when it is destroyed the one before
        // it resumes.
        const diagnostics::Capture outer;
        diagnostics::Report("a");
        {
            const diagnostics::Capture inner;
            diagnostics::Report("b");
            EXPECT_EQ(inner.lines(), Lines{"b"});
        }
        diagnostics::Report("c");
        EXPECT_EQ(outer.lines(), (Lines{"a", "c"}));
    }
    diagnostics::Report("d");
    // Only d reaches standard error, so lines taken by a capture are not echoed there as well.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "d\n");
}

// Report may be called from any thread: a line is never lost or torn.
TEST(Diagnostics, LinesFromOtherThreadsAreKeptWhole) {
    const diagnostics::Capture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) diagnostics::Report("thread " + std::to_string(t));
        });
    for (std::thread& t : threads) t.join();
    const Lines lines = capture.lines();
    // Four threads of 200 reports each give 800; a lost line lowers this count.
    ASSERT_EQ(lines.size(), 800u);
    // rfind at position 0 tests the prefix, so a line merged with or cut by another fails here.
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("thread ", 0), 0u) << line;
}

}  // namespace
