#pragma once

#include "Threading/BatchingQueue.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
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
// Threads: any thread may write. A sink must outlive the lines queued for it
// (its owner waits for them).
class LogWriteQueue {
public:
    static constexpr std::size_t kDefaultCapacity = 8192;
    static constexpr std::chrono::milliseconds kDefaultFlushInterval{100};

    // The process's queue, never destroyed; written out at exit.
    static LogWriteQueue& shared();

    explicit LogWriteQueue(std::size_t capacity = kDefaultCapacity,
                           std::chrono::milliseconds flushInterval = kDefaultFlushInterval);

    // Copies the line into the queue for the sink; `urgent` lines end the
    // batch at once.
    void write(LogLineSink& sink, std::string_view line, bool urgent);
    // Blocks until everything queued so far is written and flushed.
    void waitUntilIdle();

private:
    // A line's text goes into the room an earlier line left in its slot, so
    // that queuing a line needs no allocation.
    struct Line {
        LogLineSink* sink = nullptr;
        std::string text;
    };

    static void writeBatch(std::vector<Line>& batch, std::size_t count);

    // Destroyed first: writes out what is queued, then stops the writer.
    BatchingQueue<Line> fQueue;
};

} // namespace skyloom
