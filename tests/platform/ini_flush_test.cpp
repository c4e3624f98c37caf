#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/ini.h"

namespace {

using platform::ini::FlushWrittenFiles;
using platform::ini::WriteConfigItem;

TEST(IniFlush, PutsWhatWasWrittenOnTheDiskAndReportsWhatCouldNotBe) {
    char pattern[] = "/tmp/qlb-flush-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string a = dir + "/a.ini", b = dir + "/b.ini";

    EXPECT_TRUE(FlushWrittenFiles());  // nothing written yet
    ASSERT_TRUE(WriteConfigItem(a, "s", std::string("k"), std::string("1")));
    ASSERT_TRUE(WriteConfigItem(a, "s", std::string("k"), std::string("2")));
    ASSERT_TRUE(WriteConfigItem(b, "s", std::string("k"), std::string("1")));
    EXPECT_TRUE(FlushWrittenFiles());

    // A file that went away between its write and the flush is not on the disk.
    ASSERT_TRUE(WriteConfigItem(a, "s", std::string("k"), std::string("3")));
    ASSERT_EQ(::unlink(a.c_str()), 0);
    EXPECT_FALSE(FlushWrittenFiles());
    EXPECT_TRUE(FlushWrittenFiles());  // each write is flushed once

    ::unlink(b.c_str());
    ::rmdir(dir.c_str());
}

}  // namespace
