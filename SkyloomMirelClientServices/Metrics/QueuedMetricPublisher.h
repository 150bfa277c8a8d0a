#pragma once

#include "Metrics/IMetricPublisher.h"

#include "Threading/BatchingQueue.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

namespace skyloom {

// Takes datums off the emitting thread: `publish` checks that the datum can be
// written (so an unwritable one still fails to its emitter), queues it and
// returns; a thread of its own hands the queued datums, in queued order, to the
// publisher behind it, gathering them for a short interval so that most datums
// cost the emitter no system call. The queue is bounded: an emitter that finds
// it full waits for room, so a stalled publisher cannot grow memory without
// limit. What is queued is published before the queue is destroyed and when the
// process exits normally.
//
// Threads: any thread may publish.
class QueuedMetricPublisher : public IMetricPublisher {
public:
    static constexpr std::size_t kDefaultCapacity = 4096;
    static constexpr std::chrono::milliseconds kDefaultGatherInterval{50};

    explicit QueuedMetricPublisher(std::shared_ptr<IMetricPublisher> publisher, std::size_t capacity = kDefaultCapacity,
                                   std::chrono::milliseconds gatherInterval = kDefaultGatherInterval);
    ~QueuedMetricPublisher() override;

    void publish(const WatchtrelClientTypes::MetricDatum& metric) override;
    // Blocks until every datum queued so far has been handed on.
    void waitUntilPublished();

    // Waits until every queue of the process has handed on what it holds; the
    // process's exit does so.
    static void waitUntilAllPublished();

private:
    void publishBatch(std::vector<WatchtrelClientTypes::MetricDatum>& batch, std::size_t count);

    const std::shared_ptr<IMetricPublisher> fPublisher;
    // Last: destroyed first, publishing what it holds while the publisher is still there.
    BatchingQueue<WatchtrelClientTypes::MetricDatum> fQueue;
};

} // namespace skyloom
