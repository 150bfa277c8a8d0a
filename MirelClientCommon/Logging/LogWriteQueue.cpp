#include "Logging/LogWriteQueue.h"

#include <pthread.h>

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

LogWriteQueue::LogWriteQueue() : fWorker([this] { run(); }) {
    fWorker.detach();
}

void LogWriteQueue::post(std::function<void()> task) {
    {
        std::lock_guard lock(fMutex);
        fTasks.push_back(std::move(task));
    }
    fWake.notify_one();
}

void LogWriteQueue::waitUntilIdle() {
    std::unique_lock lock(fMutex);
    fIdle.wait(lock, [this] { return fTasks.empty() && !fBusy; });
}

void LogWriteQueue::run() {
    pthread_setname_np(pthread_self(), "log-writer");
    std::unique_lock lock(fMutex);
    for (;;) {
        fWake.wait(lock, [this] { return !fTasks.empty(); });
        auto task = std::move(fTasks.front());
        fTasks.pop_front();
        fBusy = true;
        lock.unlock();
        task();
        lock.lock();
        fBusy = false;
        if (fTasks.empty()) {
            fIdle.notify_all();
        }
    }
}

} // namespace skyloom
