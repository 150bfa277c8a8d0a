/*
 * Drives the log manager through whole runs: a temporary home folder is set, the manager is
 * initialised with a map from labels to folders, entries are logged, and the files or the captured
 * standard output are checked for routing, level, format and archiving. A label's file is normally
 * folder/label.log below the home folder. Entries pass through the shared write queue, so the
 * queue must be idle before a file is read or a capture of entries ends. The home folder has to be
 * known before start(), since the mapped folders are relative to it.
 */
#include "Logging/LogLineFormat.h"
#include "Logging/LogManager.h"
#include "Logging/LogWriteQueue.h"
#include "TestSupport/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <latch>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace skyloom {
namespace {

namespace fs = std::filesystem;

// Each test runs in a process of its own, so initialising the log manager here
// does not leak into other tests.
class LogManagerTests : public testing::Test {
protected:
    void SetUp() override { LogManager::setHomeDirectory(fHome.path()); }

    // Three labels are mapped. Tests also ask for labels left out of this map, such as "other",
    // which get a folder of their own name: other/other.log.
    static void start(LogLevel level = LogLevel::Info) {
        LogManager::initialize(
            "skyloom-client-manager",
            {{"skyloom-client-manager", "logs/client"}, {"zentra", "logs/zentra"}, {"metrics", "metrics"}}, level);
    }

    std::string contentOf(const std::string& relative) {
        LogWriteQueue::shared().waitUntilIdle();
        return test::readFile(fHome.file(relative));
    }

    std::vector<std::string> filesIn(const std::string& relative) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fHome.file(relative))) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    test::TemporaryFolder fHome;
};

TEST_F(LogManagerTests, LabelsWriteToTheirMappedFolders) {
    start();
    LOG_NOTICE(LogManager::defaultLogger(), "hello {}", 42);
    LOG_DEBUG(LogManager::defaultLogger(), "not written");
    LOG_CRITICAL(LogManager::logger("zentra"), "from zentra");
    LOG_INFO(LogManager::logger("other"), "from other");

    const auto client = contentOf("logs/client/skyloom-client-manager.log");
    // The match may begin after a line break because start-up lines come before the entry. A
    // notice is written as Info, and the name main stands for the thread that logs.
    const std::regex noticeLine(R"((^|\n)\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[Info\] \[main\] )"
                                R"(\[LogManagerTests\.cpp:\d+\] TestBody > hello 42\n)");
    EXPECT_TRUE(std::regex_search(client, noticeLine)) << client;
    EXPECT_EQ(client.find("not written"), std::string::npos);
    EXPECT_NE(contentOf("logs/zentra/zentra.log").find("[Severe] [main]"), std::string::npos);
    EXPECT_NE(contentOf("other/other.log").find("> from other"), std::string::npos);
    EXPECT_EQ(LogManager::logger("zentra"), LogManager::logger("zentra"));
}

TEST_F(LogManagerTests, OnlyTheDefaultLabelAlsoWritesToStandardOutput) {
    start();
    testing::internal::CaptureStdout();
    LOG_INFO(LogManager::defaultLogger(), "to the console");
    LOG_INFO(LogManager::logger("zentra"), "only in the zentra file");
    // The console line is written by the queue, so the capture must not end before the queue is
    // idle.
    LogWriteQueue::shared().waitUntilIdle();
    const auto console = testing::internal::GetCapturedStdout();

    EXPECT_NE(console.find("to the console"), std::string::npos) << console;
    EXPECT_EQ(console.find("only in the zentra file"), std::string::npos) << console;
    EXPECT_NE(contentOf("logs/client/skyloom-client-manager.log").find("> to the console"), std::string::npos);
}

TEST_F(LogManagerTests, MetadataNeverReachesTheFile) {
    start();
    const LogMetadata metadata{{"cookie", "do-not-write-me"}};
    LogManager::defaultLogger()->log(LogLevel::Info, "entry with metadata", "Module/File.cpp", "function()", 3,
                                     &metadata);
    const auto client = contentOf("logs/client/skyloom-client-manager.log");
    // The entry itself must be found first, else the missing cookie value would prove nothing.
    EXPECT_NE(client.find("> entry with metadata"), std::string::npos);
    EXPECT_EQ(client.find("do-not-write-me"), std::string::npos);
}

TEST_F(LogManagerTests, MetricsFileHoldsOnlyJsonLines) {
    start();
    const auto metrics = LogManager::logger("client-metrics");
    LOG_INFO(metrics, "  {{\"a\":1}}");
    LOG_INFO(metrics, "plain text");
    LOG_INFO(metrics, "\u00A0\n{{\"b\":2}}");
    LOG_INFO(metrics, "[1]");
    // Text whose first visible character is an opening brace is kept, with its leading blanks and
    // line breaks, so the third entry spans two lines; "plain text" and the array "[1]" are
    // dropped. Doubled braces in the calls are the format's escape for single ones.
    EXPECT_EQ(contentOf("client-metrics/client-metrics.log"), "  {\"a\":1}\n\u00A0\n{\"b\":2}\n");
}

TEST_F(LogManagerTests, MetricDataIsWrittenWhateverTheLevel) {
    start(LogLevel::Warning);
    LOG_INFO(LogManager::logger("metrics"), "{{\"metric\":1}}");
    LOG_INFO(LogManager::defaultLogger(), "below the level");
    EXPECT_EQ(contentOf("metrics/metrics.log"), "{\"metric\":1}\n");
    EXPECT_EQ(contentOf("logs/client/skyloom-client-manager.log").find("below the level"), std::string::npos);
}

TEST_F(LogManagerTests, PlainFileInTheWayFallsBackToTheHomeFolder) {
    test::writeFile(fHome.file("logs/zentra"), "a plain file");
    test::writeFile(fHome.file("other/kept.txt"), "already there");
    start();

    // The capture begins after start() because the folder is tried when the label is first asked
    // for, and a failure is reported on standard output.
    testing::internal::CaptureStdout();
    LOG_INFO(LogManager::logger("zentra"), "written anyway");
    LOG_INFO(LogManager::logger("other"), "in an existing folder");
    const auto console = testing::internal::GetCapturedStdout();

    const auto expected = "Could not create file://" + fHome.file("logs/zentra").string() +
                          " for Log with label: zentra folder -> fallback to appDataFolder. error: ";
    EXPECT_NE(console.find(expected), std::string::npos) << console;
    EXPECT_EQ(console.find("label: other folder"), std::string::npos) << console;
    // The fallback drops the mapped folder: the file is zentra.log directly in the home folder,
    // and the plain file keeps its text.
    EXPECT_NE(contentOf("zentra.log").find("> written anyway"), std::string::npos);
    EXPECT_EQ(test::readFile(fHome.file("logs/zentra")), "a plain file");
    EXPECT_EQ(test::readFile(fHome.file("other/kept.txt")), "already there");
}

// Messages carry text from peers: it must neither start lines of its own nor fill the files with one line.
TEST_F(LogManagerTests, EachMessageStaysOneBoundedLineInTheFileAndOnTheConsole) {
    start();
    struct Case {
        std::string message;
        std::string written;
    };
    // With the opening "<" this makes kMaxMessageBytes - 1 bytes, so one byte of the two-byte
    // letter would fit. Left out are its 2 bytes, 4194304 of z and the closing ">", 4194307 in
    // all.
    const std::string aBlock(LogLineFormat::kMaxMessageBytes - 2, 'a');
    const std::vector<Case> cases{
        {"id-1\n2026-01-01 00:00:00.000 [Severe] [main] forged",
         "id-1\\n2026-01-01 00:00:00.000 [Severe] [main] forged"},
        {"a\rb\tc\x1b[31md\x7f\x01", "a\\rb\\tc\\x1b[31md\\x7f\\x01"},
        {"plain text with \u00e9 and \\n as typed", "plain text with \u00e9 and \\n as typed"},
        // With the opening "<", the limit falls inside the two bytes of the letter: the whole letter goes, and the
        // closing ">" is counted among the bytes left out.
        {aBlock + "\u00e9" + std::string(4 * 1024 * 1024, 'z'),
         aBlock + " ... (" + std::to_string(3 + 4 * 1024 * 1024) + " more bytes left out)"},
    };
    testing::internal::CaptureStdout();
    for (const auto& entry : cases) {
        LOG_INFO(LogManager::defaultLogger(), "<{}>", entry.message);
    }
    // A line break at the very end is dropped instead of being written as an escape.
    LOG_INFO(LogManager::defaultLogger(), "{}", "a chunk of standard error ends with its own line break\n");
    LogWriteQueue::shared().waitUntilIdle();
    const auto console = testing::internal::GetCapturedStdout();
    const auto file = contentOf("logs/client/skyloom-client-manager.log");

    for (const auto& written : {file, console}) {
        EXPECT_THAT(written, testing::HasSubstr("> a chunk of standard error ends with its own line break\n"));
        std::vector<std::string> messages;
        std::istringstream lines(written);
        for (std::string line; std::getline(lines, line);) {
            // The offset 4 skips " > <", so the text starts right after the opening bracket. A
            // line without that marker is a start-up line or the chunk; had the first case's break
            // got through, its tail would land here as a line of its own.
            if (const auto at = line.find(" > <"); at != std::string::npos) {
                messages.push_back(line.substr(at + 4));
            } else {
                EXPECT_THAT(line, testing::Not(testing::HasSubstr("forged")));
            }
        }
        ASSERT_EQ(messages.size(), cases.size()) << written.substr(0, 2000);
        for (std::size_t index = 0; index < cases.size(); ++index) {
            const auto expected = index + 1 < cases.size() ? cases[index].written + ">" : cases[index].written;
            EXPECT_EQ(messages[index], expected) << index;
        }
    }
}

TEST_F(LogManagerTests, ConcurrentFirstRequestsShareOneLoggerAndOneFile) {
    test::writeFile(fHome.file("logs/zentra/zentra.log"), "previous run\n");
    start();
    constexpr int kThreads = 8;
    // The latch holds the threads until all eight are running, so that their requests meet while
    // the logger does not exist yet. Each thread writes its own element of the presized vector,
    // which needs no lock.
    std::latch ready(kThreads);
    std::vector<LoggerPtr> loggers(kThreads);
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back([&, index] {
            ready.arrive_and_wait();
            loggers[index] = LogManager::logger("zentra");
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(std::set<LoggerPtr>(loggers.begin(), loggers.end()).size(), 1u);
    // Building the label twice would have archived the file of the first build.
    EXPECT_EQ(filesIn("logs/zentra").size(), 2u) << "zentra.log and the previous run's archive";
    LogWriteQueue::shared().waitUntilIdle();
    EXPECT_NE(contentOf("logs/zentra/zentra.log").find("writing log to"), std::string::npos);
}

} // namespace
} // namespace skyloom
