/*
 * Checks the level mapping, the filtering of framework lines, and which logger gets them once a
 * callback is installed. The first three tests call the mapping and writing functions directly;
 * the last one logs through the framework itself and so covers the installed callback too. That
 * callback is shared state: a new install takes the place of the one before, and the last test
 * leaves its second logger installed.
 */
#include "Adapter/ZentraLogging.h"
#include "MirelClientProtocols/Support/MemoryLog.h"

#include "ZentraCocoa.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(ZentraLogLevelTests, OurLevelsToTheFrameworks) {
    // Trace and Debug share 0, Notice and Warning share 2, Error and Critical share 3, so the way
    // back cannot restore every level.
    const std::pair<LogLevel, int> rows[] = {
        {LogLevel::Trace, 0},   {LogLevel::Debug, 0}, {LogLevel::Info, 1},     {LogLevel::Notice, 2},
        {LogLevel::Warning, 2}, {LogLevel::Error, 3}, {LogLevel::Critical, 3},
    };
    for (const auto& [level, zentra] : rows) {
        EXPECT_EQ(zentraLogLevel(level), zentra) << logLevelName(level);
    }
}

TEST(ZentraLogLevelTests, FrameworkLevelsToOurs) {
    const std::pair<int, LogLevel> rows[] = {
        {0, LogLevel::Debug}, {1, LogLevel::Info},  {2, LogLevel::Warning},
        {3, LogLevel::Error}, {7, LogLevel::Trace}, {-1, LogLevel::Trace},
    };
    for (const auto& [zentra, level] : rows) {
        EXPECT_EQ(logLevelFromZentra(zentra), level) << zentra;
    }
}

TEST(ZentraLogLevelTests, LinesGoUnchangedThroughTheLoggersFilter) {
    const auto [log, logger] = test::MemoryLog::make(LogLevel::Info);
    writeZentraLogLine(logger, 0, "dropped: debug");
    writeZentraLogLine(logger, 7, "dropped: trace");
    writeZentraLogLine(logger, 2, "{not a format} 100%");
    writeZentraLogLine(logger, 3, "failed");

    const auto lines = log->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_EQ(lines[0].message, "{not a format} 100%");
    EXPECT_EQ(lines[1].level, LogLevel::Error);
    EXPECT_EQ(lines[1].message, "failed");
}

// Framework lines reach the logger the last adapter installed, at the mapped
// level, through the logger's filter.
TEST(ZentraLoggingTests, FrameworkLinesGoToTheLastInstalledLogger) {
    const auto [first, firstLogger] = test::MemoryLog::make(LogLevel::Trace);
    installZentraLogCallback(firstLogger);
    zentra::ZentraCocoa::log(zentra::ZentraCocoaLogLevel::Debug, "to the first");

    const auto [second, secondLogger] = test::MemoryLog::make(LogLevel::Notice);
    installZentraLogCallback(secondLogger);
    // Info lies below Notice, so the second logger drops this line. The first logger, open down to
    // Trace, would have kept it, so its single line below shows that it was really replaced.
    zentra::ZentraCocoa::log(zentra::ZentraCocoaLogLevel::Info, "below notice");
    zentra::ZentraCocoa::log(zentra::ZentraCocoaLogLevel::Warning, "to the second");

    const auto firstLines = first->lines();
    ASSERT_EQ(firstLines.size(), 1u);
    EXPECT_EQ(firstLines[0].level, LogLevel::Debug);
    EXPECT_EQ(firstLines[0].message, "to the first");
    const auto secondLines = second->lines();
    ASSERT_EQ(secondLines.size(), 1u);
    EXPECT_EQ(secondLines[0].level, LogLevel::Warning);
    EXPECT_EQ(secondLines[0].message, "to the second");
}

} // namespace
} // namespace skyloom
