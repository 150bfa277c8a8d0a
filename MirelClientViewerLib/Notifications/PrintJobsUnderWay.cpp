#include "Notifications/PrintJobsUnderWay.h"

#include "Threading/MainThread.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <utility>

namespace skyloom {

namespace {

std::atomic<int> gJobs{0};
std::mutex gEndedMutex;
// Guarded by gEndedMutex.
std::function<void()> gEnded;

// From a worker the hand-back queues to the main thread; on the main thread it waits for the next turn, outside the
// code that let the last job go.
void runOnALaterTurn(std::function<void()> ended) {
    performOnMainThread([ended = std::move(ended)] { QTimer::singleShot(0, QCoreApplication::instance(), ended); });
}

void tellIfNoneLeft() {
    std::function<void()> ended;
    {
        std::lock_guard lock(gEndedMutex);
        if (gJobs.load() == 0) {
            ended = std::exchange(gEnded, nullptr);
        }
    }
    if (ended) {
        runOnALaterTurn(std::move(ended));
    }
}

} // namespace

std::shared_ptr<void> PrintJobsUnderWay::begin() {
    ++gJobs;
    return {nullptr, [](void*) {
                if (--gJobs == 0) {
                    tellIfNoneLeft();
                }
            }};
}

int PrintJobsUnderWay::count() {
    return gJobs.load();
}

void PrintJobsUnderWay::onceNoneLeft(std::function<void()> ended) {
    {
        std::lock_guard lock(gEndedMutex);
        gEnded = std::move(ended);
    }
    tellIfNoneLeft();
}

} // namespace skyloom
