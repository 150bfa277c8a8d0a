#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace skyloom {

class LogLineSink;

// The one serial background writer of every log file and of the console
// lines of the process: lines of all labels land in queued order. Callers hand over finished lines; the
// writer takes them in batches, writes them through the sinks' buffers and
// flushes every sink it wrote to at the end of each batch. A batch ends on a
// short timer, as soon as a warning or worse is queued, when enough lines wait,
// and when someone waits for the queue to be written out (as the process's
// exit does). The queue is bounded: a caller that finds it full waits for room
// rather than letting it grow without limit.
//
// Threads: any thread may write; fMutex guards every field below it. A sink
// must outlive the lines queued for it (its owner waits for them).
class LogWriteQueue {
public:
    static constexpr std::size_t kDefaultCapacity = 8192;
    static constexpr std::chrono::milliseconds kDefaultFlushInterval{100};

    // The process's queue, never destroyed; written out at exit.
    static LogWriteQueue& shared();

    explicit LogWriteQueue(std::size_t capacity = kDefaultCapacity,
                           std::chrono::milliseconds flushInterval = kDefaultFlushInterval);
    // Writes out what is queued, then stops the writer.
    ~LogWriteQueue();

    LogWriteQueue(const LogWriteQueue&) = delete;
    LogWriteQueue& operator=(const LogWriteQueue&) = delete;

    // Copies the line into the queue for the sink; `urgent` lines end the
    // batch at once.
    void write(LogLineSink& sink, std::string_view line, bool urgent);
    // Blocks until everything queued so far is written and flushed.
    void waitUntilIdle();

private:
    // Slots are used again and again: a line's text goes into the room an
    // earlier line left, so that queuing a line needs no allocation.
    struct Line {
        LogLineSink* sink = nullptr;
        std::string text;
    };
    enum class WriterState { Busy, Idle, Timed };

    void run();
    bool batchDue() const;
    void writeBatch(std::vector<Line>& batch, std::size_t count);

    const std::size_t fCapacity;
    const std::size_t fBatchThreshold;
    const std::chrono::milliseconds fFlushInterval;

    std::mutex fMutex;
    std::condition_variable fWake;
    std::condition_variable fRoom;
    std::condition_variable fWritten;
    std::vector<Line> fPending;
    std::size_t fPendingCount = 0;
    WriterState fState = WriterState::Busy;
    bool fUrgent = false;
    bool fStopping = false;
    std::size_t fRoomWaiters = 0;
    std::size_t fIdleWaiters = 0;
    // Counts of lines queued and lines written and flushed, for waitUntilIdle.
    std::uint64_t fQueued = 0;
    std::uint64_t fWrittenOut = 0;
    std::thread fWorker;
};

} // namespace skyloom
