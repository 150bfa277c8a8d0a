/*
 * Exercises the static Metrics facade: use before bootstrap ends the process, metric failures are
 * logged and not thrown, and results and exceptions of measured operations pass through. The
 * facade's service is shared by the whole process, so a test that emits has to bootstrap its own
 * first.
 */
#include "Metrics/MetricLogPublisher.h"
#include "Metrics/MetricService.h"
#include "Metrics/Metrics.h"
#include "MetricTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace skyloom {
namespace {

using testing::HasSubstr;
using WatchtrelClientTypes::StandardUnit;

TEST(MetricsFacadeTests, UseBeforeBootstrapEndsTheProgram) {
    // In this style the child starts the test program afresh and runs just this death test, so the
    // facade is not bootstrapped there, whatever other tests did in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Metrics::emitCount("Early", 1, {}), "MetricService has been not bootstrapped");
    EXPECT_DEATH(Metrics::instrument([] { return 1; }, "Early", {}), "MetricService has been not bootstrapped");
}

TEST(MetricsFacadeTests, FailuresStopAtTheFacadeWhileOperationsPassThrough) {
    test::LoggingHome home;
    auto publisher = std::make_shared<test::RecordingPublisher>();
    // Op.time is not on the list, so the instrumented call gets its time published and fails only
    // at the pair.
    publisher->failingNames = {"Count", "Time", "Op.success"};
    Metrics::bootstrap(std::make_shared<MetricService>(
        std::make_shared<test::FixedDimensionProvider>(WatchtrelClientTypes::Dimensions{}), publisher));

    EXPECT_NO_THROW(Metrics::emitCount("Count", 1, {}));
    EXPECT_NO_THROW(Metrics::emitTime("Time", 1, StandardUnit::Case::milliseconds, {}));
    EXPECT_NO_THROW(Metrics::emitSuccess("Op", {}));
    EXPECT_EQ(Metrics::instrumentAsync([] { return std::string("kept"); }, "Op", {}), "kept");
    EXPECT_THROW(Metrics::instrument([]() -> int { throw std::out_of_range("kept too"); }, "Op", {}),
                 std::out_of_range);

    const auto log = home.clientLog();
    EXPECT_THAT(log, HasSubstr("Could not emit metric count for metricName: Count"));
    EXPECT_THAT(log, HasSubstr("Could not emit time for metricName: Time"));
    EXPECT_THAT(log, HasSubstr("EmitSuccess metric failed. error: "));
}

TEST(MetricsFacadeTests, ConcurrentEmissionsEachWriteOneWholeLine) {
    test::LoggingHome home;
    Metrics::bootstrap(std::make_shared<MetricService>(
        std::make_shared<test::FixedDimensionProvider>(WatchtrelClientTypes::Dimensions{{"CID", "c"}}),
        std::make_shared<MetricLogPublisher>()));

    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back([index] {
            for (int count = 0; count < kEach; ++count) {
                // Thread names and running counts differ, but only the number of lines and their
                // form are checked, as threads may interleave in any order.
                Metrics::emitCount("Thread" + std::to_string(index), count, {});
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    std::istringstream lines(home.metricsLog());
    int read = 0;
    for (std::string line; std::getline(lines, line); ++read) {
        // Parsing throws on a torn or mixed line, which fails the test; the total of 4 times 50,
        // or 200, then rules out lost or extra lines.
        const auto datum = nlohmann::json::parse(line);
        EXPECT_EQ(datum["Dimensions"].size(), 1u);
    }
    EXPECT_EQ(read, kThreads * kEach);
}

} // namespace
} // namespace skyloom
