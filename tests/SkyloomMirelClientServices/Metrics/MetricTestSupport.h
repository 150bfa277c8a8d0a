/*
 * Supplies the metric tests with in-memory publishers, fixed common dimensions and a log folder of
 * their own. A test hands a publisher and a provider to the code it exercises and afterwards reads
 * back the recorded datums or the log files. Recording and gating are guarded by separate mutexes,
 * so other threads may publish while the test looks on.
 */
#pragma once

#include "Logging/LogManager.h"
#include "Logging/LogWriteQueue.h"
#include "Metrics/ICommonDimensionProvider.h"
#include "Metrics/IMetricPublisher.h"
#include "TestSupport/TemporaryFolder.h"
#include "Utilities/JsonSerializationError.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace skyloom::test {

// Keeps every published datum; refuses (as an unencodable datum would) the
// metric names it is told to.
class RecordingPublisher : public IMetricPublisher {
public:
    // The name is checked before storing, so a refused datum leaves no trace. A datum without a
    // name is looked up as an empty name.
    void publish(const WatchtrelClientTypes::MetricDatum& metric) override {
        std::lock_guard lock(fMutex);
        if (failingNames.count(metric.metricName.value_or("")) != 0) {
            throw JsonSerializationError::encodeFailed("MetricDatum");
        }
        fPublished.push_back(metric);
    }

    // Returns a copy made under the lock, so the caller can go through it while other threads keep
    // publishing.
    std::vector<WatchtrelClientTypes::MetricDatum> published() const {
        std::lock_guard lock(fMutex);
        return fPublished;
    }

    // Read under the lock but set directly by tests, so change it only while no thread is
    // publishing.
    std::set<std::string> failingNames;

private:
    mutable std::mutex fMutex;
    std::vector<WatchtrelClientTypes::MetricDatum> fPublished;
};

// Records datums like RecordingPublisher, but holds every publishing thread
// until it is opened.
class GatedPublisher : public RecordingPublisher {
public:
    // The arrival is counted before the wait, which lets a test know that a thread is being held.
    // The gate's lock is released before the datum is recorded.
    void publish(const WatchtrelClientTypes::MetricDatum& metric) override {
        {
            std::unique_lock lock(fGateMutex);
            ++fArrived;
            fArrival.notify_all();
            fOpened.wait(lock, [this] { return fOpen; });
        }
        RecordingPublisher::publish(metric);
    }

    void open() {
        std::lock_guard lock(fGateMutex);
        fOpen = true;
        fOpened.notify_all();
    }

    // Waits until a publishing thread has reached the gate `count` times.
    void waitForArrivals(std::size_t count) {
        std::unique_lock lock(fGateMutex);
        fArrival.wait(lock, [&] { return fArrived >= count; });
    }

private:
    std::mutex fGateMutex;
    std::condition_variable fOpened;
    std::condition_variable fArrival;
    // Counts arrivals in total and does not drop when a thread passes the gate.
    std::size_t fArrived = 0;
    bool fOpen = false;
};

class FixedDimensionProvider : public ICommonDimensionProvider {
public:
    explicit FixedDimensionProvider(WatchtrelClientTypes::Dimensions dimensions) : fDimensions(std::move(dimensions)) {}

    WatchtrelClientTypes::Dimensions getCommonDimensions() const override { return fDimensions; }

private:
    WatchtrelClientTypes::Dimensions fDimensions;
};

// Logging as the client sets it up, in a folder of the test's own.
class LoggingHome {
public:
    // The home directory is set before logging starts, because the log folders given below are
    // relative to it.
    explicit LoggingHome(LogLevel level = LogLevel::Info) {
        LogManager::setHomeDirectory(fHome.path());
        LogManager::initialize("skyloom-client-manager",
                               {{"skyloom-client-manager", "logs/client"}, {"metrics", "metrics"}}, level);
    }

    std::string clientLog() const { return contentOf("logs/client/skyloom-client-manager.log"); }
    std::string metricsLog() const { return contentOf("metrics/metrics.log"); }

private:
    std::string contentOf(const std::string& relative) const {
        // Log writes are queued, so without this wait the file could lack lines logged just
        // before.
        LogWriteQueue::shared().waitUntilIdle();
        return readFile(fHome.file(relative));
    }

    TemporaryFolder fHome;
};

} // namespace skyloom::test
