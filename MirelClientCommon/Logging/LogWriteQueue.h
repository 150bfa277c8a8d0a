#pragma once

#include "Threading/BatchingQueue.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <mutex>
#include <utility>
#include <vector>

namespace skyloom {

class LogLineSink;

// The one serial background writer of every log file and of the console
// lines of the process: lines of all labels land in queued order. Callers hand over finished lines; the
// writer takes them in batches, writes them through the sinks' buffers and
// flushes every sink it wrote to at the end of each batch. A batch ends on a
// short timer, as soon as a warning or worse is queued, when enough lines wait,
// and when someone waits for the queue to be written out (as the process's
// exit does). The queue is bounded, and a caller never waits for the disk:
// past the bound a line is dropped and counted, and the next line queued for
// the same sink is preceded by a note of how many were lost.
//
// Threads: any thread may write; fLostMutex guards fLost. A sink must outlive
// the lines queued for it (its owner waits for them).
class LogWriteQueue {
public:
    static constexpr std::size_t kDefaultCapacity = 8192;
    static constexpr std::chrono::milliseconds kDefaultFlushInterval{100};

    // The process's queue, never destroyed; written out at exit.
    static LogWriteQueue& shared();

    explicit LogWriteQueue(std::size_t capacity = kDefaultCapacity,
                           std::chrono::milliseconds flushInterval = kDefaultFlushInterval);

    // Copies the line into the queue for the sink, or drops it when the queue
    // is full; `urgent` lines end the batch at once.
    void write(LogLineSink& sink, std::string_view line, bool urgent);
    // Blocks until everything queued so far is written and flushed.
    void waitUntilIdle();

private:
    // A line's text goes into the room an earlier line left in its slot, so
    // that queuing a line needs no allocation.
    struct Line {
        LogLineSink* sink = nullptr;
        std::string text;
        // Lines for the same sink dropped before this one.
        std::size_t lostBefore = 0;
    };

    static void writeBatch(std::vector<Line>& batch, std::size_t count);
    std::size_t takeLost(const LogLineSink& sink);
    void addLost(LogLineSink& sink, std::size_t count);

    std::mutex fLostMutex;
    std::vector<std::pair<LogLineSink*, std::size_t>> fLost;
    // Whether fLost holds anything, so that a line needs no lock while nothing was lost.
    std::atomic<bool> fAnyLost{false};

    // Destroyed first: writes out what is queued, then stops the writer.
    BatchingQueue<Line> fQueue;
};

} // namespace skyloom
