#include "Logging/RotatingFileSink.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(RotatingFileSinkArchiveNameTests, ReadsOnlyArchiveNames) {
    const auto archive = RotatingFileSink::parseArchiveName("client_metrics_2026-03-01_142530-12.log");
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->label, "client_metrics");
    EXPECT_EQ(archive->date, "2026-03-01");
    EXPECT_EQ(archive->time, "142530");
    EXPECT_EQ(archive->counter, 12);
    EXPECT_EQ(RotatingFileSink::parseArchiveName("client_2026-03-01_142530.log")->counter, 0);

    const std::string longestLabel(255 - std::string("_2026-03-01_142530.log").size(), 'a');
    EXPECT_TRUE(RotatingFileSink::parseArchiveName(longestLabel + "_2026-03-01_142530.log"));

    for (const std::string name : {"client.log", "_2026-03-01_142530.log", "client_2026-03-01_142530.txt",
                                   "client_2026-3-01_142530.log", "client_2026-03-01_142530-.log"}) {
        EXPECT_FALSE(RotatingFileSink::parseArchiveName(name)) << name;
    }
}

// Found by fuzzing: the matcher recursed once per character and overflowed
// the stack on a long text. No file system holds a name over 255 bytes.
TEST(RotatingFileSinkArchiveNameTests, RefusesNamesLongerThanAFileSystemAllows) {
    EXPECT_FALSE(RotatingFileSink::parseArchiveName(std::string(256 - 22, 'a') + "_2026-03-01_142530.log"));
    EXPECT_FALSE(RotatingFileSink::parseArchiveName(std::string(100000, 'a') + "_2026-03-01_142530.log"));
}

} // namespace
} // namespace skyloom
