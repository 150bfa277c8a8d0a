#include "Logging/LogWriteQueue.h"

#include "Logging/LogLineSink.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace skyloom {

LogWriteQueue& LogWriteQueue::shared() {
    // Never destroyed: loggers may still write while static objects are torn
    // down. What is queued is written out when the process exits normally.
    static LogWriteQueue* queue = [] {
        auto* instance = new LogWriteQueue();
        std::atexit([] { LogWriteQueue::shared().waitUntilIdle(); });
        return instance;
    }();
    return *queue;
}

LogWriteQueue::LogWriteQueue(std::size_t capacity, std::chrono::milliseconds flushInterval)
    : fCapacity(std::max<std::size_t>(capacity, 1)), fBatchThreshold(std::max<std::size_t>(fCapacity / 8, 1)),
      fFlushInterval(flushInterval) {
    fPending.reserve(fCapacity);
    fWorker = std::thread([this] { run(); });
}

LogWriteQueue::~LogWriteQueue() {
    {
        std::lock_guard lock(fMutex);
        fStopping = true;
    }
    fWake.notify_one();
    fWorker.join();
}

// The writer is woken only when it has to act: for the first line after it
// went idle, and while it waits for its timer, for an urgent line or a full
// enough batch. Every other line costs the caller no system call.
void LogWriteQueue::write(LogLineSink& sink, std::string_view line, bool urgent) {
    std::unique_lock lock(fMutex);
    while (fPendingCount >= fCapacity) {
        ++fRoomWaiters;
        if (fState != WriterState::Busy) {
            fState = WriterState::Busy;
            fWake.notify_one();
        }
        fRoom.wait(lock);
        --fRoomWaiters;
    }
    if (fPendingCount == fPending.size()) {
        fPending.emplace_back();
    }
    auto& slot = fPending[fPendingCount++];
    slot.sink = &sink;
    slot.text.assign(line);
    ++fQueued;
    fUrgent = fUrgent || urgent;
    const bool wake =
        fState == WriterState::Idle || (fState == WriterState::Timed && (urgent || fPendingCount >= fBatchThreshold));
    if (wake) {
        fState = WriterState::Busy;
    }
    lock.unlock();
    if (wake) {
        fWake.notify_one();
    }
}

void LogWriteQueue::waitUntilIdle() {
    std::unique_lock lock(fMutex);
    const auto target = fQueued;
    if (fWrittenOut >= target) {
        return;
    }
    ++fIdleWaiters;
    if (fState != WriterState::Busy) {
        fState = WriterState::Busy;
        fWake.notify_one();
    }
    fWritten.wait(lock, [this, target] { return fWrittenOut >= target; });
    --fIdleWaiters;
}

bool LogWriteQueue::batchDue() const {
    return fUrgent || fStopping || fIdleWaiters > 0 || fRoomWaiters > 0 || fPendingCount >= fBatchThreshold;
}

void LogWriteQueue::run() {
    pthread_setname_np(pthread_self(), "log-writer");
    std::vector<Line> batch;
    batch.reserve(fCapacity);
    std::unique_lock lock(fMutex);
    for (;;) {
        if (fPendingCount == 0) {
            if (fStopping) {
                return;
            }
            fState = WriterState::Idle;
            fWake.wait(lock, [this] { return fPendingCount > 0 || fStopping; });
        }
        if (!batchDue()) {
            fState = WriterState::Timed;
            fWake.wait_for(lock, fFlushInterval, [this] { return batchDue(); });
        }
        fState = WriterState::Busy;
        batch.swap(fPending);
        const auto count = std::exchange(fPendingCount, 0);
        fUrgent = false;
        const auto upTo = fQueued;
        if (fRoomWaiters > 0) {
            fRoom.notify_all();
        }
        lock.unlock();
        writeBatch(batch, count);
        lock.lock();
        fWrittenOut = upTo;
        if (fIdleWaiters > 0) {
            fWritten.notify_all();
        }
    }
}

// A line that cannot be written is skipped; the writer itself never stops, so
// no later line is lost with it. A slot that an unusually long line widened
// gives its room back.
void LogWriteQueue::writeBatch(std::vector<Line>& batch, std::size_t count) {
    constexpr std::size_t kKeptRoom = 4096;
    std::vector<LogLineSink*> written;
    for (std::size_t index = 0; index < count; ++index) {
        auto& line = batch[index];
        try {
            line.sink->appendLine(line.text);
        } catch (...) {
            continue;
        }
        if (line.text.capacity() > kKeptRoom) {
            std::string().swap(line.text);
        }
        if (std::find(written.begin(), written.end(), line.sink) == written.end()) {
            written.push_back(line.sink);
        }
    }
    for (auto* sink : written) {
        try {
            sink->flushLines();
        } catch (...) {
        }
    }
}

} // namespace skyloom
