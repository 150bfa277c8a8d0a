#include "Metrics/QueuedMetricPublisher.h"

#include "Logging/LogManager.h"
#include "Logging/LogWriteQueue.h"
#include "Metrics/MetricDatumLine.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace skyloom {

namespace {

// Every live queue of the process, so that its exit can publish what they hold.
struct LiveMetricQueues {
    std::mutex mutex;
    std::vector<QueuedMetricPublisher*> queues;
};

LiveMetricQueues& liveMetricQueues() {
    // Never destroyed: a queue may still be torn down after static objects.
    static auto* live = [] {
        auto* instance = new LiveMetricQueues();
        std::atexit(QueuedMetricPublisher::waitUntilAllPublished);
        return instance;
    }();
    return *live;
}

} // namespace

QueuedMetricPublisher::QueuedMetricPublisher(std::shared_ptr<IMetricPublisher> publisher, std::size_t capacity,
                                             std::chrono::milliseconds gatherInterval)
    : fPublisher(std::move(publisher)), fQueue(capacity, gatherInterval, "metric-queue",
                                               [this](std::vector<WatchtrelClientTypes::MetricDatum>& batch,
                                                      std::size_t count) { publishBatch(batch, count); }) {
    auto& live = liveMetricQueues();
    std::lock_guard lock(live.mutex);
    live.queues.push_back(this);
}

QueuedMetricPublisher::~QueuedMetricPublisher() {
    auto& live = liveMetricQueues();
    std::lock_guard lock(live.mutex);
    live.queues.erase(std::remove(live.queues.begin(), live.queues.end(), this), live.queues.end());
}

void QueuedMetricPublisher::publish(const WatchtrelClientTypes::MetricDatum& metric) {
    MetricDatumLine::requireWritable(metric);
    fQueue.push([&metric](WatchtrelClientTypes::MetricDatum& slot) { slot = metric; });
}

void QueuedMetricPublisher::waitUntilPublished() {
    fQueue.waitUntilIdle();
}

// The publisher behind a queue writes into the logs, whose own exit write may
// already have run: they are written out again once the datums are in.
void QueuedMetricPublisher::waitUntilAllPublished() {
    {
        auto& live = liveMetricQueues();
        std::lock_guard lock(live.mutex);
        for (auto* queue : live.queues) {
            queue->waitUntilPublished();
        }
    }
    LogWriteQueue::shared().waitUntilIdle();
}

// A datum the publisher refuses is logged and skipped; the datums after it are
// still published.
void QueuedMetricPublisher::publishBatch(std::vector<WatchtrelClientTypes::MetricDatum>& batch, std::size_t count) {
    for (std::size_t index = 0; index < count; ++index) {
        try {
            fPublisher->publish(batch[index]);
        } catch (const std::exception& error) {
            static const auto logger = LogManager::defaultLogger();
            LOG_ERROR(logger, "Emit metric failed. error: {}", error.what());
        }
    }
}

} // namespace skyloom
