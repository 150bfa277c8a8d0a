#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace skyloom {

// The one serial background queue on which every log file of the process is
// written, rotated and pruned, so lines of all labels land in queued order.
class LogWriteQueue {
public:
    static LogWriteQueue& shared();

    void post(std::function<void()> task);
    // Blocks until everything queued so far has been written.
    void waitUntilIdle();

private:
    LogWriteQueue();
    void run();

    std::mutex fMutex;
    std::condition_variable fWake;
    std::condition_variable fIdle;
    std::deque<std::function<void()>> fTasks;
    bool fBusy = false;
    std::thread fWorker;
};

} // namespace skyloom
