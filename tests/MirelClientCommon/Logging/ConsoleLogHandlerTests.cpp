/*
 * Sends entries from one thread and then from four through a console handler whose stream is a
 * file, then reads the file back to check text, level filter and order. Log calls only hand lines
 * to the shared write queue, so reading waits for that queue first, and the stream's owner is
 * declared before the logger so that it outlives the handler.
 */
#include "Logging/ConsoleLogHandler.h"

#include "Logging/LogWriteQueue.h"
#include "Logging/Logger.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <thread>
#include <vector>

namespace skyloom {
namespace {

using test::linesOf;

// A console stream that is a file, so that what reached it can be read back.
class ConsoleFile {
public:
    explicit ConsoleFile(const std::filesystem::path& path) : fPath(path), fStream(std::fopen(path.c_str(), "wb")) {}
    ~ConsoleFile() { std::fclose(fStream); }

    std::FILE* stream() const { return fStream; }
    std::vector<std::string> lines() const {
        // Without this wait the file could be read while the last lines are still queued.
        LogWriteQueue::shared().waitUntilIdle();
        return linesOf(test::readFile(fPath));
    }

private:
    std::filesystem::path fPath;
    std::FILE* fStream;
};

// The line reads as it always has; lines of several threads all arrive, each thread's in its order; lines below the
// handler's level are left out.
TEST(ConsoleLogHandlerTests, LinesKeepTheirTextAndEachThreadsOrder) {
    test::TemporaryFolder folder;
    ConsoleFile console(folder.file("console.txt"));
    const auto logger = std::make_shared<const Logger>(
        "console-label", std::make_shared<ConsoleLogHandler>("console-label", LogLevel::Info, console.stream()));
    LOG_DEBUG(logger, "below the level");
    LOG_WARNING(logger, "first {}", 1);
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            for (int index = 0; index < kLines; ++index) {
                LOG_INFO(logger, "thread {} line {}", thread, index);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    const auto lines = console.lines();
    // The warning plus 4 * 300 lines makes 1201; the debug line is below Info and adds none.
    ASSERT_EQ(lines.size(), 1u + kThreads * kLines);
    const std::regex firstLine(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} warning console-label: )"
                               R"(\[ConsoleLogHandlerTests\.cpp:\d+\] TestBody > first 1)");
    EXPECT_TRUE(std::regex_match(lines.front(), firstLine)) << lines.front();
    std::vector<int> next(kThreads, 0);
    const std::regex threadLine(R"(.* > thread (\d) line (\d+))");
    for (std::size_t at = 1; at < lines.size(); ++at) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[at], match, threadLine)) << lines[at];
        EXPECT_EQ(std::stoi(match[2]), next[std::stoi(match[1])]++) << lines[at];
    }
}

} // namespace
} // namespace skyloom
