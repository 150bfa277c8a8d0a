#include "Logging/LogWriteQueue.h"

#include "Logging/LogLineSink.h"

#include <algorithm>
#include <cstdlib>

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
    : fQueue(capacity, flushInterval, "log-writer", &LogWriteQueue::writeBatch) {}

void LogWriteQueue::write(LogLineSink& sink, std::string_view line, bool urgent) {
    const auto lost = fAnyLost.load(std::memory_order_relaxed) ? takeLost(sink) : 0;
    const bool queued = fQueue.tryPush(
        [&](Line& slot) {
            slot.sink = &sink;
            slot.text.assign(line);
            slot.lostBefore = lost;
        },
        urgent);
    if (!queued) {
        addLost(sink, lost + 1);
    }
}

std::size_t LogWriteQueue::takeLost(const LogLineSink& sink) {
    std::lock_guard lock(fLostMutex);
    const auto found =
        std::find_if(fLost.begin(), fLost.end(), [&](const auto& entry) { return entry.first == &sink; });
    if (found == fLost.end()) {
        return 0;
    }
    const auto count = found->second;
    fLost.erase(found);
    fAnyLost.store(!fLost.empty(), std::memory_order_relaxed);
    return count;
}

void LogWriteQueue::addLost(LogLineSink& sink, std::size_t count) {
    std::lock_guard lock(fLostMutex);
    const auto found =
        std::find_if(fLost.begin(), fLost.end(), [&](const auto& entry) { return entry.first == &sink; });
    if (found == fLost.end()) {
        fLost.emplace_back(&sink, count);
    } else {
        found->second += count;
    }
    fAnyLost.store(true, std::memory_order_relaxed);
}

void LogWriteQueue::waitUntilIdle() {
    fQueue.waitUntilIdle();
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
            if (line.lostBefore > 0) {
                line.sink->appendLostLinesNote(line.lostBefore);
            }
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
