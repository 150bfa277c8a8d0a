/*
 * Exercises the reader that finds the environment and the log level in the process's argument
 * list. The reader takes a callable instead of a list, so each test decides what it sees. The
 * table tests go through a helper that puts a program path in front of the listed arguments; the
 * later tests supply the whole list, because they are about its first element or about a list that
 * changes.
 */
#include "Core/SkyloomCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skyloom {
namespace {

// The lambda holds its own copy of the list, so the reader stays usable after this function
// returns.
SkyloomCommandLine commandLine(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/usr/bin/skyloom-client");
    return SkyloomCommandLine([arguments] { return arguments; });
}

TEST(SkyloomCommandLineTest, BetaEnvironmentOnlyForTheExactPair) {
    struct Case {
        std::vector<std::string> arguments;
        bool beta;
    };
    // The value has to be the element right after --env and match letter for letter: " Beta" fails
    // on its leading space, and "--env=Beta" is a single element, not a pair.
    const std::vector<Case> cases{
        {{}, false},
        {{"--env", "Beta"}, true},
        {{"-log", "debug", "--env", "Beta"}, true},
        {{"--env", "beta"}, false},
        {{"--env"}, false},
        {{"--env=Beta"}, false},
        {{"--env", " Beta"}, false},
        {{"Beta", "--env"}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::PrintToString(testCase.arguments));
        EXPECT_EQ(commandLine(testCase.arguments).isBetaEnvironment(), testCase.beta);
    }
}

TEST(SkyloomCommandLineTest, LogLevelFromTheFirstValidLevelAfterLog) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<LogLevel> level;
    };
    // An unknown level does not end the search, a valid one does: "verbose" is passed over and the
    // second pair gives Error, while "debug" followed by a pair with "error" stays Debug.
    const std::vector<Case> cases{
        {{}, std::nullopt},
        {{"-log", "trace"}, LogLevel::Trace},
        {{"-log", "notice"}, LogLevel::Notice},
        {{"-log", "warning"}, LogLevel::Warning},
        {{"-log", "critical"}, LogLevel::Critical},
        {{"-log", "verbose", "-log", "error"}, LogLevel::Error},
        {{"-log", "debug", "-log", "error"}, LogLevel::Debug},
        {{"--env", "Beta", "-log", "debug"}, LogLevel::Debug},
        {{"-log"}, std::nullopt},
        {{"-log", "Debug"}, std::nullopt},
        {{"-log=debug"}, std::nullopt},
        {{"--log", "debug"}, std::nullopt},
        {{"debug", "-log"}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::PrintToString(testCase.arguments));
        EXPECT_EQ(commandLine(testCase.arguments).commandLineLogLevel(), testCase.level);
    }
}

TEST(SkyloomCommandLineTest, TheProgramItselfIsNeverAValue) {
    // The first element may act as the option name, as "-log" does here, but a value is looked for
    // only after it, so a list of one gives no level.
    const SkyloomCommandLine reader([] { return std::vector<std::string>{"-log", "error"}; });
    EXPECT_EQ(reader.commandLineLogLevel(), LogLevel::Error);
    const SkyloomCommandLine programOnly([] { return std::vector<std::string>{"-log"}; });
    EXPECT_EQ(programOnly.commandLineLogLevel(), std::nullopt);
}

TEST(SkyloomCommandLineTest, ArgumentsAreReadAfreshOnEveryCall) {
    std::vector<std::string> arguments{"client"};
    // Captured by reference, so the assignment below changes what this same reader sees. A reader
    // that kept the list from its construction would fail the checks that follow it.
    const SkyloomCommandLine reader([&arguments] { return arguments; });
    EXPECT_FALSE(reader.isBetaEnvironment());
    arguments = {"client", "--env", "Beta", "-log", "warning"};
    EXPECT_TRUE(reader.isBetaEnvironment());
    EXPECT_EQ(reader.commandLineLogLevel(), LogLevel::Warning);
}

TEST(SkyloomCommandLineTest, TheProcessListIsTheRawOneWithTheProgramFirst) {
    const auto arguments = SkyloomCommandLine::processArguments();
    ASSERT_FALSE(arguments.empty());
    EXPECT_NE(arguments.front().find("Quorvex_Skyloom_2_0Tests"), std::string::npos);
    EXPECT_EQ(SkyloomCommandLine::shared(), SkyloomCommandLine::shared());
}

} // namespace
} // namespace skyloom
