/*
 * Checks that the queued publisher refuses bad datums on the emitting thread, makes emitters wait
 * when it is full, and hands everything on in order, both when it is destroyed and when the
 * process exits. Tests wrap a recording, gated or log publisher and read it only after the queue
 * has drained. That happens through waitUntilPublished, the end of the queue's scope or the end of
 * a child process.
 */
#include "Metrics/QueuedMetricPublisher.h"

#include "Metrics/MetricLogPublisher.h"
#include "Metrics/MetricService.h"
#include "Metrics/Metrics.h"
#include "SkyloomMirelClientServices/Metrics/MetricTestSupport.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/ThreadedWrites.h"
#include "Utilities/JsonSerializationError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

namespace skyloom {
namespace {

using namespace std::chrono_literals;

// Sets only name and value: the name identifies the datum in the order checks, and the value can
// make it unwritable.
WatchtrelClientTypes::MetricDatum queuedDatum(const std::string& name, double value = 1) {
    WatchtrelClientTypes::MetricDatum datum;
    datum.metricName = name;
    datum.value = value;
    return datum;
}

std::vector<std::string> queuedNames(const test::RecordingPublisher& publisher) {
    std::vector<std::string> names;
    for (const auto& datum : publisher.published()) {
        names.push_back(datum.metricName.value_or(""));
    }
    return names;
}

TEST(QueuedMetricPublisherTests, AnUnwritableDatumFailsOnTheEmitterAndIsNotQueued) {
    const auto recorder = std::make_shared<test::RecordingPublisher>();
    {
        // The inner block ends the queue before the recorder is read, since by then everything
        // accepted has been passed on.
        QueuedMetricPublisher queue(recorder);
        for (const double unwritable : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            EXPECT_THROW(queue.publish(queuedDatum("bad", unwritable)), JsonSerializationError) << unwritable;
        }
        auto unwritableCount = queuedDatum("bad counts");
        unwritableCount.counts = std::vector<double>{1, std::nan("")};
        EXPECT_THROW(queue.publish(unwritableCount), JsonSerializationError);
        queue.publish(queuedDatum("good"));
    }
    // The recorder has no failing names and would have kept the bad datums, so their absence shows
    // that the queue itself turned them away.
    EXPECT_EQ(queuedNames(*recorder), std::vector<std::string>{"good"});
}

// A stalled publisher fills the queue; then the emitter waits for room instead of the queue growing, and nothing
// is lost or reordered once the publisher moves again.
TEST(QueuedMetricPublisherTests, AFullQueueMakesTheEmitterWaitForRoom) {
    const auto stalled = std::make_shared<test::GatedPublisher>();
    QueuedMetricPublisher queue(stalled, 2);
    queue.publish(queuedDatum("1"));
    // Once datum 1 is held at the gate, 2 and 3 take the two places and 4 has to wait. Without
    // this step, the number of places in use would depend on timing.
    stalled->waitForArrivals(1);
    queue.publish(queuedDatum("2"));
    queue.publish(queuedDatum("3"));

    auto fourth = std::async(std::launch::async, [&] { queue.publish(queuedDatum("4")); });
    // A timeout is the wanted outcome here. The check does not end the test on failure, because
    // the gate still has to be opened for the blocked threads to finish.
    EXPECT_EQ(fourth.wait_for(200ms), std::future_status::timeout) << "the queue grew past its capacity";
    stalled->open();
    // Returns once datum 4 is queued, and passes on an exception from the emitter; only then does
    // waiting for the queue cover all four.
    fourth.get();
    queue.waitUntilPublished();
    EXPECT_EQ(queuedNames(*stalled), (std::vector<std::string>{"1", "2", "3", "4"}));
}

// Datums of several emitting threads, each thread's in its order, are all published by the time the queue goes.
TEST(QueuedMetricPublisherTests, EverythingQueuedIsPublishedInOrderWhenTheQueueGoes) {
    constexpr int kThreads = 4;
    constexpr int kEach = 3000;
    const auto recorder = std::make_shared<test::RecordingPublisher>();
    {
        // The 64 places are far fewer than the 12000 datums, so emitters can meet a full queue
        // while others are publishing.
        QueuedMetricPublisher queue(recorder, 64);
        std::vector<std::thread> emitters;
        for (int thread = 0; thread < kThreads; ++thread) {
            emitters.emplace_back([&queue, thread] {
                for (int index = 0; index < kEach; ++index) {
                    queue.publish(queuedDatum(std::to_string(thread) + " " + std::to_string(index)));
                }
            });
        }
        for (auto& emitter : emitters) {
            // The threads hold a reference to the queue, so they have to finish before it goes out
            // of scope.
            emitter.join();
        }
    }
    const auto names = queuedNames(*recorder);
    ASSERT_EQ(names.size(), std::size_t{kThreads * kEach});
    // Only the order within each thread is fixed; how the threads mix is not.
    test::expectEachWritersRecordsInOrder(names, kThreads);
}

// The process ends right after its last metric: every datum is in the metrics log, in order, byte for byte as the
// publisher writes it.
TEST(QueuedMetricPublisherTests, NoMetricIsLostWhenTheProcessExitsRightAfterEmitting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kMetrics = 3000;
    // The child runs this test again from the start: it finds the parent's folder in its environment.
    static const char* kFolderVariable = "SKYLOOM_METRIC_EXIT_TEST_FOLDER";
    std::optional<test::TemporaryFolder> made;
    const auto folder = test::folderSharedWithChild(kFolderVariable, made);

    EXPECT_EXIT(
        {
            LogManager::setHomeDirectory(folder);
            LogManager::initialize("skyloom-client-manager", {{"metrics", "metrics"}}, LogLevel::Info);
            Metrics::bootstrap(std::make_shared<MetricService>(
                std::make_shared<test::FixedDimensionProvider>(WatchtrelClientTypes::Dimensions{}),
                std::make_shared<QueuedMetricPublisher>(std::make_shared<MetricLogPublisher>())));
            for (int index = 0; index < kMetrics; ++index) {
                // Nothing here waits for the queue, and std::exit does not unwind this scope, so
                // datums still pending have to be written during the exit itself.
                Metrics::emitCount("Exit.Metric", index, {});
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // Cleared so that child processes started later do not inherit the folder.
    unsetenv(kFolderVariable);

    std::istringstream lines(test::readFile(folder / "metrics" / "metrics.log"));
    int next = 0;
    for (std::string line; std::getline(lines, line);) {
        // The timestamp between the two checked ends differs from run to run, so the line is
        // compared from both sides of it.
        ASSERT_TRUE(line.starts_with("{\"Dimensions\":[],\"MetricName\":\"Exit.Metric\",\"StorageResolution\":60,"))
            << line;
        // The value is the emission index, so a lost, doubled or swapped line shows at once. It is
        // a double, so index 17 is written as 17.0.
        ASSERT_TRUE(line.ends_with(",\"Unit\":{\"Value\":\"Count\"},\"Value\":" + std::to_string(next) + ".0}"))
            << line;
        ++next;
    }
    // Catches datums missing at the end, which the loop alone would not notice.
    EXPECT_EQ(next, kMetrics);
}

} // namespace
} // namespace skyloom
