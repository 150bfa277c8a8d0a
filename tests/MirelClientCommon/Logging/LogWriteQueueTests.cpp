#include "Logging/LogWriteQueue.h"

#include "Logging/ConsoleLogHandler.h"
#include "Logging/RotatingFileLogger.h"
#include "Logging/RotatingFileSink.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/ThreadedWrites.h"
#include "TestSupport/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace skyloom {
namespace {

using namespace std::chrono_literals;
using test::linesOf;

RotatingFileConfiguration unlimited() {
    auto configuration = RotatingFileConfiguration::ordinary(LogLevel::Trace);
    configuration.sizeLimit = std::size_t{1} << 40;
    configuration.ageLimit = std::chrono::seconds(0);
    return configuration;
}

// A line reaches the file without anyone waiting for the queue: at once when it
// is urgent, else when the flush timer runs out.
TEST(LogWriteQueueTests, LinesReachTheFileOnTheirOwn) {
    struct Case {
        const char* name;
        bool urgent;
        std::chrono::milliseconds flushInterval;
    };
    const Case cases[] = {
        {"a warning, with a timer that never runs out", true, std::chrono::hours(1)},
        {"an ordinary line, with a short timer", false, 50ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder folder;
        RotatingFileSink sink(folder.file("client.log"), "client", unlimited());
        LogWriteQueue queue(64, c.flushInterval);

        queue.write(sink, "first line", false);
        queue.write(sink, "second line", c.urgent);

        EXPECT_TRUE(test::waitUntil(
            [&] {
                return linesOf(test::readFile(folder.file("client.log"))) ==
                       std::vector<std::string>{"first line", "second line"};
            },
            5000))
            << test::readFile(folder.file("client.log"));
    }
}

// Writers far faster than the file block on the small queue instead of
// losing lines or growing it; each writer's lines stay in order.
TEST(LogWriteQueueTests, AFullQueueHoldsItsCallersAndLosesNothing) {
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    test::TemporaryFolder folder;
    RotatingFileSink sink(folder.file("client.log"), "client", unlimited());
    LogWriteQueue queue(4, std::chrono::hours(1));

    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            for (int index = 0; index < kEach; ++index) {
                queue.write(sink, std::to_string(thread) + " " + std::to_string(index), false);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    queue.waitUntilIdle();

    const auto lines = linesOf(test::readFile(folder.file("client.log")));
    ASSERT_EQ(lines.size(), std::size_t{kThreads * kEach});
    test::expectEachWritersRecordsInOrder(lines, kThreads);
}

// The process ends right after its last line: every line is in the file and on the console, whole.
TEST(LogWriteQueueTests, NoLineIsLostWhenTheProcessExitsRightAfterWriting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kLines = 5000;
    // The child runs this test again from the start: it finds the parent's folder in its environment.
    static const char* kFolderVariable = "SKYLOOM_EXIT_TEST_FOLDER";
    std::optional<test::TemporaryFolder> made;
    const auto folder = test::folderSharedWithChild(kFolderVariable, made);
    const auto file = folder / "exit.log";
    const auto console = folder / "console.txt";

    EXPECT_EXIT(
        {
            const auto logger = RotatingFileLogger::makeFileLogger(file, "exit", LogLevel::Info);
            ConsoleLogHandler consoleHandler("exit", LogLevel::Info, std::fopen(console.c_str(), "wb"));
            for (int index = 0; index < kLines; ++index) {
                const auto message = "line " + std::to_string(index);
                logger->log(FileLogLevel::Info, "run()", "Module/File.cpp", 1, message);
                consoleHandler.log(LogEntry{LogLevel::Info, message, nullptr, "", "Module/File.cpp", "run()", 1});
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    unsetenv(kFolderVariable);

    for (const auto& written : {file, console}) {
        int next = 0;
        for (const auto& line : linesOf(test::readFile(written))) {
            const auto at = line.rfind("> line ");
            if (at != std::string::npos) {
                ASSERT_EQ(line.substr(at + 7), std::to_string(next)) << written << ": " << line;
                ++next;
            }
        }
        EXPECT_EQ(next, kLines) << written;
    }
}

} // namespace
} // namespace skyloom
