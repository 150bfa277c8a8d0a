#include "Logging/LogWriteQueue.h"

#include "Logging/ConsoleLogHandler.h"
#include "Logging/RotatingFileLogger.h"
#include "Logging/RotatingFileSink.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/ThreadedWrites.h"
#include "TestSupport/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <regex>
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

// A destination whose disk stalls until the test releases it; then it writes to the real file sink.
class StallingSink : public LogLineSink {
public:
    explicit StallingSink(RotatingFileSink& file) : fFile(file) {}

    void appendLine(std::string_view line) override {
        waitForDisk();
        fFile.appendLine(line);
    }
    void flushLines() override { fFile.flushLines(); }
    void appendLostLinesNote(std::size_t count) override {
        waitForDisk();
        fFile.appendLostLinesNote(count);
    }
    void release() {
        {
            std::lock_guard lock(fMutex);
            fReleased = true;
        }
        fDisk.notify_all();
    }

private:
    void waitForDisk() {
        std::unique_lock lock(fMutex);
        fDisk.wait(lock, [this] { return fReleased; });
    }

    RotatingFileSink& fFile;
    std::mutex fMutex;
    std::condition_variable fDisk;
    bool fReleased = false;
};

// While the disk stalls, log calls return at once: past the queue's bound lines are dropped, and the next line that
// gets in is preceded by how many were lost, so that the notes account for every line. Lines that got in keep their
// order.
TEST(LogWriteQueueTests, AStalledDiskNeverHoldsTheCallerAndTheLossIsCounted) {
    constexpr int kLines = 200;
    test::TemporaryFolder folder;
    RotatingFileSink file(folder.file("client.log"), "client", unlimited());
    StallingSink sink(file);
    LogWriteQueue queue(4, std::chrono::hours(1));

    std::atomic<bool> allWritten{false};
    std::thread writer([&] {
        for (int index = 0; index < kLines; ++index) {
            queue.write(sink, "line " + std::to_string(index), index % 2 == 0);
        }
        allWritten = true;
    });
    const bool returned = test::waitUntil([&] { return allWritten.load(); }, 10000);
    sink.release();
    writer.join();
    EXPECT_TRUE(returned) << "a log call waited for the stalled disk";

    // Once what got in is written, there is room again.
    queue.waitUntilIdle();
    queue.write(sink, "after the stall", false);
    queue.waitUntilIdle();
    auto lines = linesOf(test::readFile(folder.file("client.log")));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "after the stall");
    lines.pop_back();
    ASSERT_FALSE(lines.empty());
    const std::regex noteLine(R"(.* \[Warning\] > (\d+) log lines were lost: .*)");
    std::size_t kept = 0;
    std::size_t lost = 0;
    int previous = -1;
    for (const auto& line : lines) {
        std::smatch note;
        if (std::regex_match(line, note, noteLine)) {
            lost += std::stoul(note[1].str());
            continue;
        }
        ASSERT_TRUE(line.starts_with("line ")) << line;
        const auto index = std::stoi(line.substr(5));
        EXPECT_GT(index, previous);
        previous = index;
        ++kept;
    }
    EXPECT_GT(lost, 0u);
    EXPECT_EQ(kept + lost, std::size_t{kLines});
}

// The process ends right after its last line: every line is in the file and on the console, whole.
TEST(LogWriteQueueTests, NoLineIsLostWhenTheProcessExitsRightAfterWriting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // File and console together stay within the queue's bound, which a faster writer than the disk would pass.
    constexpr int kLines = 4000;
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
