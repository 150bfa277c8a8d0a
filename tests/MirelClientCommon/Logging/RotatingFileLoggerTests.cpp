/*
 * Runs rotating file loggers on a clock the tests move by hand, and checks when a log file is
 * archived, what the archive is called, which archives are kept and what the lines look like.
 * make() builds a logger that reads the fixture's clock, write() logs one entry and waits for the
 * shared queue, and advance() moves time between writes. The order matters: since the queue is
 * idle after each write, a rotation has already used the time set before it. Archives are found
 * again by listing the temporary folder for the label's prefix.
 */
#include "Logging/RotatingFileLogger.h"

#include "Logging/LogWriteQueue.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <locale>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace skyloom {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::linesOf;
using TimePoint = std::chrono::system_clock::time_point;

// 2026-03-01 14:25:30 UTC.
const TimePoint kStart = std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + 14h + 25min + 30s;

// Archive names are local time: every test names its zone, UTC unless it says otherwise, and the process's zone is
// put back afterwards, so that neither the machine's zone nor an earlier test's reaches the names.
class RotatingFileLoggerTests : public testing::Test {
protected:
    // The member initialiser of fZone has already read the old TZ when this body overwrites it.
    RotatingFileLoggerTests() { useTimeZone("UTC"); }
    ~RotatingFileLoggerTests() override {
        if (fZone) {
            setenv("TZ", fZone->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    static void useTimeZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

    std::shared_ptr<RotatingFileLogger> make(RotatingFileConfiguration configuration,
                                             const std::string& label = "client") {
        // The lambda holds a share of the fixture's time, so advance() reaches loggers already
        // made. The time is atomic because the clock may be read on the queue's thread.
        configuration.clock = [now = fNow] {
            return now->load();
        };
        return std::make_shared<RotatingFileLogger>(fFolder.file(label + ".log"), label, std::move(configuration));
    }

    static RotatingFileConfiguration metricsWithSizeLimit(std::size_t limit) {
        auto configuration = RotatingFileConfiguration::metrics();
        configuration.sizeLimit = limit;
        return configuration;
    }

    void advance(std::chrono::seconds seconds) { fNow->store(fNow->load() + seconds); }

    // Writes one entry and waits until it is on disk (and rotated, if due).
    static void write(RotatingFileLogger& logger, const std::string& message, FileLogLevel level = FileLogLevel::Info) {
        logger.log(level, "function()", "Module/File.cpp", 7, message);
        LogWriteQueue::shared().waitUntilIdle();
    }

    // Names of the label's archives, sorted.
    std::vector<std::string> archiveNames(const std::string& label = "client") const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fFolder.path())) {
            // The underscore keeps longer labels out: "client_" matches neither client.log nor the
            // archives of clientele or client-metrics.
            if (entry.path().filename().string().starts_with(label + "_")) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string content(const std::string& name) const { return test::readFile(fFolder.file(name)); }

    const std::optional<std::string> fZone =
        std::getenv("TZ") != nullptr ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
    test::TemporaryFolder fFolder;
    std::shared_ptr<std::atomic<TimePoint>> fNow = std::make_shared<std::atomic<TimePoint>>(kStart);
};

TEST_F(RotatingFileLoggerTests, RotatesBySizeAfterTheWriteThatReachesTheLimit) {
    // Each entry is 7 characters, 8 with its line break: one stays below 14, two reach it. The
    // second is written before the file moves, so the archive holds both.
    const auto logger = make(metricsWithSizeLimit(14));
    write(*logger, R"({"n":1})");
    EXPECT_TRUE(archiveNames().empty());

    write(*logger, R"({"n":2})");
    ASSERT_EQ(archiveNames(), std::vector<std::string>{"client_2026-03-01_142530.log"});
    EXPECT_EQ(content("client_2026-03-01_142530.log"), "{\"n\":1}\n{\"n\":2}\n");
    EXPECT_EQ(content("client.log"), "");

    write(*logger, R"({"n":3})");
    EXPECT_EQ(content("client.log"), "{\"n\":3}\n");
}

TEST_F(RotatingFileLoggerTests, RotatesByAgeAtTheFirstWriteAfterTheLimit) {
    struct Case {
        const char* label;
        RotatingFileConfiguration configuration;
        std::chrono::seconds ageLimit;
    };
    const Case cases[] = {{"client", RotatingFileConfiguration::ordinary(LogLevel::Info), 3600s},
                          {"metrics", RotatingFileConfiguration::metrics(), 300s}};
    for (const auto& [label, configuration, ageLimit] : cases) {
        fNow->store(kStart);
        const auto logger = make(configuration, label);
        // For the ordinary file this is 3599 s, not yet due; one second later the age equals the
        // limit, and the next write goes into the old file before it is archived.
        advance(ageLimit - 1s);
        write(*logger, R"({"early":true})");
        EXPECT_EQ(archiveNames(label).size(), 0u) << label;

        advance(1s);
        write(*logger, R"({"due":true})");
        const auto archives = archiveNames(label);
        ASSERT_EQ(archives.size(), 1u) << label;
        const auto archived = content(archives.front());
        EXPECT_NE(archived.find(R"({"early":true})"), std::string::npos) << label;
        EXPECT_NE(archived.find(R"({"due":true})"), std::string::npos) << label;
        // A file begun by rotation has no start-up lines.
        EXPECT_EQ(content(std::string(label) + ".log"), "") << label;
        fs::remove(fFolder.file(archives.front()));
    }
}

TEST_F(RotatingFileLoggerTests, EleventhArchiveRemovesTheOldestOfTheLabelOnly) {
    // These are older than anything the test makes and begin like its label, so a loose prefix
    // match would remove them first.
    test::writeFile(fFolder.file("clientele_2020-01-01_000000.log"), "another label\n");
    test::writeFile(fFolder.file("client-metrics_2020-01-01_000000.log"), "another label\n");
    // A limit of 1 byte makes every write reach it, so each entry gets an archive: n = 0 at
    // 14:25:30 up to n = 10 at 14:25:40.
    const auto logger = make(metricsWithSizeLimit(1));
    for (int index = 0; index < 11; ++index) {
        write(*logger, "{\"n\":" + std::to_string(index) + "}");
        advance(1s);
    }
    const auto names = archiveNames();
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "client_2026-03-01_142531.log") << "the oldest, from 14:25:30, is gone";
    EXPECT_EQ(content(names.front()), "{\"n\":1}\n");
    EXPECT_EQ(names.back(), "client_2026-03-01_142540.log");
    EXPECT_EQ(content(names.back()), "{\"n\":10}\n");
    EXPECT_TRUE(fs::exists(fFolder.file("clientele_2020-01-01_000000.log")));
    EXPECT_TRUE(fs::exists(fFolder.file("client-metrics_2020-01-01_000000.log")));
}

TEST_F(RotatingFileLoggerTests, RetentionAcrossTheFallBackHourKeepsTheNewestTen) {
    // Central European time without the zone database: summer time ends on the
    // last Sunday of October at 03:00, when the clocks go back to 02:00.
    useTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 2026-10-25 00:30 UTC, 02:30 summer time; the archives made from 01:00 UTC
    // on are named 02:05 and later again, so their names sort before older ones.
    fNow->store(std::chrono::sys_days{std::chrono::year{2026} / 10 / 25} + 30min);
    const auto logger = make(metricsWithSizeLimit(1));
    // Entries 0 to 4 get the names 02:30 to 02:58; entry 5, 35 minutes after the first, falls at
    // 01:05 UTC and is named 02:05. Removal by name would take entries 5, 6 and 7, though 0, 1 and
    // 2 are the oldest.
    for (int index = 0; index < 13; ++index) {
        write(*logger, "{\"n\":" + std::to_string(index) + "}");
        advance(7min);
    }
    std::set<std::string> kept;
    for (const auto& name : archiveNames()) {
        kept.insert(content(name));
    }
    std::set<std::string> newestTen;
    for (int index = 3; index < 13; ++index) {
        newestTen.insert("{\"n\":" + std::to_string(index) + "}\n");
    }
    EXPECT_EQ(kept, newestTen);
    EXPECT_TRUE(fs::exists(fFolder.file("client_2026-10-25_020500.log"))) << "the newest name sorts first";
}

// Digits grouped with dots, to show that no locale reaches the names.
struct GroupingPunctuation : std::numpunct<char> {
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\1"; }
};

TEST_F(RotatingFileLoggerTests, SecondStartArchivesThePreviousFileUnderItsTimeStamp) {
    // The locale owns the facet, so the new needs no delete. It stays global until the second
    // start has named its archive, then the classic one returns before any check can leave the
    // test.
    std::locale::global(std::locale(std::locale::classic(), new GroupingPunctuation));

    auto logger = make(RotatingFileConfiguration::ordinary(LogLevel::Info), "skyloom-client-manager");
    write(*logger, "from the first run");
    EXPECT_TRUE(archiveNames("skyloom-client-manager").empty()) << "a first start archives nothing";
    logger.reset();

    // The archive carries the time of the second start, 14:25:40, not 14:25:30 when its file
    // began.
    advance(10s);
    logger = make(RotatingFileConfiguration::ordinary(LogLevel::Info), "skyloom-client-manager");
    std::locale::global(std::locale::classic());
    const auto archives = archiveNames("skyloom-client-manager");
    ASSERT_EQ(archives, std::vector<std::string>{"skyloom-client-manager_2026-03-01_142540.log"});
    EXPECT_NE(content(archives.front()).find("> from the first run"), std::string::npos);

    const auto lines = linesOf(content("skyloom-client-manager.log"));
    // At Info level a start writes three lines: process, level and file. Their time comes from the
    // same clock, hence the exact 14:25:40.000.
    ASSERT_EQ(lines.size(), 3u);
    const std::regex processLine(R"(^2026-03-01 14:25:40\.000 \[Info\] > \S+ (Version: \S+ )?PID: )" +
                                 std::to_string(getpid()) + "$");
    EXPECT_TRUE(std::regex_match(lines[0], processLine)) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" - Level: Info")) << lines[1];
    EXPECT_NE(lines[2].find("writing log to: file://" + fFolder.file("skyloom-client-manager.log").string()),
              std::string::npos)
        << lines[2];
}

TEST_F(RotatingFileLoggerTests, AtWarningLevelOnlyTheThirdStartupLineIsWritten) {
    const auto logger = make(RotatingFileConfiguration::ordinary(LogLevel::Warning));
    write(*logger, "an info entry");
    write(*logger, "a warning entry", FileLogLevel::Warning);
    const auto lines = linesOf(content("client.log"));
    // One start-up line plus the warning. That start-up line says Info but is written even though
    // Info entries are dropped at this level.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[Info] > RotatingFileLogger writing log to: file://"), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("[Warning] [main] [File.cpp:7] function() > a warning entry")) << lines[1];

    make(RotatingFileConfiguration::metrics(), "metrics");
    EXPECT_EQ(content("metrics.log"), "") << "metrics files hold no start-up lines";
}

TEST_F(RotatingFileLoggerTests, TakenArchiveNameKeepsBothTheArchiveAndTheLog) {
    // Takes the name the rotation below would use: the clock stands at 14:25:30, so the new
    // archive gets the counter -1.
    test::writeFile(fFolder.file("client_2026-03-01_142530.log"), "archived earlier in the same second\n");
    const auto logger = make(metricsWithSizeLimit(1));
    write(*logger, R"({"kept":true})");

    EXPECT_EQ(content("client_2026-03-01_142530.log"), "archived earlier in the same second\n");
    EXPECT_EQ(content("client_2026-03-01_142530-1.log"), "{\"kept\":true}\n");
    EXPECT_EQ(content("client.log"), "");
    // The clock has not moved, so a third name is needed; the count of 3 shows that neither
    // earlier archive was overwritten.
    write(*logger, R"({"after":true})");
    EXPECT_EQ(archiveNames().size(), 3u);
}

TEST_F(RotatingFileLoggerTests, FailedMoveToTheArchiveKeepsTheCurrentLog) {
    // The archive name of so long a label exceeds what the file system allows,
    // so every move fails; the current name still fits.
    const std::string label(240, 'x');
    // 240 letters plus .log are 244 bytes, within the usual limit of 255, while the archive ending
    // of 22 bytes makes 262.
    test::writeFile(fFolder.file(label + ".log"), "{\"previous\":true}\n");
    const auto logger = make(metricsWithSizeLimit(1), label);
    write(*logger, R"({"first":true})");
    write(*logger, R"({"second":true})");

    // A failed move leaves the log in use: the text from before the start and both entries follow
    // one another, though the limit of 1 byte was passed every time.
    EXPECT_EQ(content(label + ".log"), "{\"previous\":true}\n{\"first\":true}\n{\"second\":true}\n");
    EXPECT_TRUE(archiveNames(label).empty());
}

TEST_F(RotatingFileLoggerTests, ThreadDecorationNamesTheCallingThread) {
    const auto logger = make(RotatingFileConfiguration::ordinary(LogLevel::Info));
    std::thread([&] { write(*logger, "unnamed"); }).join();
    std::thread([&] {
        // The name is set before the call because the decoration describes the thread that logs,
        // while the queue's own thread does the writing. Linux allows 15 characters.
        pthread_setname_np(pthread_self(), "worker-7");
        write(*logger, "named");
    }).join();
    write(*logger, "main");

    const auto text = content("client.log");
    EXPECT_TRUE(
        std::regex_search(text, std::regex(R"(\[Info\] \[0x[0-9a-f]+\] \[File\.cpp:7\] function\(\) > unnamed)")))
        << text;
    EXPECT_NE(text.find("[Info] [worker-7] [File.cpp:7] function() > named"), std::string::npos) << text;
    EXPECT_NE(text.find("[Info] [main] [File.cpp:7] function() > main"), std::string::npos) << text;
}

} // namespace
} // namespace skyloom
