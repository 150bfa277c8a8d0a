/*
 * Pins how the application's log levels and the framework's numbers map onto each other, and what
 * becomes of a framework line on its way through the logger's filter. The two mappings are not
 * inverses: seven levels fold onto 0 to 3, so Notice goes out as 2 and comes back as Warning.
 */
#include "Adapter/ZentraLogLevel.h"
#include "MirelClientProtocols/Support/CapturedLog.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(ZentraLogLevelTests, OurLevelsToTheFrameworks) {
    const std::pair<LogLevel, int> rows[] = {
        {LogLevel::Trace, 0},   {LogLevel::Debug, 0}, {LogLevel::Info, 1},     {LogLevel::Notice, 2},
        {LogLevel::Warning, 2}, {LogLevel::Error, 3}, {LogLevel::Critical, 3},
    };
    for (const auto& [level, zentra] : rows) {
        EXPECT_EQ(zentraLogLevel(level), zentra) << logLevelName(level);
    }
}

TEST(ZentraLogLevelTests, FrameworkLevelsToOurs) {
    // Numbers outside 0 to 3, here 7 and -1, are accepted and read as Trace.
    const std::pair<int, LogLevel> rows[] = {
        {0, LogLevel::Debug}, {1, LogLevel::Info},  {2, LogLevel::Warning},
        {3, LogLevel::Error}, {7, LogLevel::Trace}, {-1, LogLevel::Trace},
    };
    for (const auto& [zentra, level] : rows) {
        EXPECT_EQ(logLevelFromZentra(zentra), level) << zentra;
    }
}

TEST(ZentraLogLevelTests, LinesGoUnchangedThroughTheLoggersFilter) {
    const auto [log, logger] = test::CapturedLog::make(LogLevel::Info);
    writeZentraLogLine(logger, 0, "dropped: debug");
    writeZentraLogLine(logger, 7, "dropped: trace");
    // Braces and a percent sign would be altered or rejected if the line were used as a format
    // string.
    writeZentraLogLine(logger, 2, "{not a format} 100%");
    writeZentraLogLine(logger, 3, "failed");

    const auto lines = log->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_EQ(lines[0].message, "{not a format} 100%");
    EXPECT_EQ(lines[1].level, LogLevel::Error);
    EXPECT_EQ(lines[1].message, "failed");
}

} // namespace
} // namespace skyloom
