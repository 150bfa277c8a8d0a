#pragma once

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace skyloom {

// A bounded queue with one thread of its own that hands what callers queue, in queued order and in batches, to a
// handler. Callers fill a slot of the queue in place; slots are used again and again, so that an item whose parts
// fit the room an earlier item left costs no allocation. The thread is woken only when it has to act: for the first
// item after it went idle, and while it gathers items for the interval, for an urgent item or a full enough batch;
// every other item costs the caller no system call. The queue never grows past its bound: a caller that finds it full
// either waits for room (push) or queues nothing (tryPush). What is queued is handled before the queue is destroyed.
//
// Threads: any thread may push; fMutex guards every field below it. The handler runs on the queue's thread only and
// must not throw.
template <class Item> class BatchingQueue {
public:
    // Gets the slots [0, count) of the batch; it may keep, change or clear their contents.
    using Handler = std::function<void(std::vector<Item>& batch, std::size_t count)>;

    BatchingQueue(std::size_t capacity, std::chrono::milliseconds gatherInterval, std::string threadName,
                  Handler handler)
        : fCapacity(std::max<std::size_t>(capacity, 1)), fBatchThreshold(std::max<std::size_t>(fCapacity / 8, 1)),
          fGatherInterval(gatherInterval), fHandler(std::move(handler)) {
        fPending.reserve(fCapacity);
        fWorker = std::thread([this, name = std::move(threadName)] {
            pthread_setname_np(pthread_self(), name.c_str());
            run();
        });
    }

    // Hands on what is queued, then stops the thread.
    ~BatchingQueue() {
        {
            std::lock_guard lock(fMutex);
            fStopping = true;
        }
        fWake.notify_one();
        fWorker.join();
    }

    BatchingQueue(const BatchingQueue&) = delete;
    BatchingQueue& operator=(const BatchingQueue&) = delete;

    // Fills the next slot with `fill(Item&)`, waiting for room when the queue is full; an urgent item ends the batch
    // at once.
    template <class Fill> void push(Fill&& fill, bool urgent = false) {
        enqueue(std::forward<Fill>(fill), urgent, true);
    }

    // The same without waiting: when the queue is full, nothing is filled and the result is false.
    template <class Fill> bool tryPush(Fill&& fill, bool urgent = false) {
        return enqueue(std::forward<Fill>(fill), urgent, false);
    }

    // Blocks until everything queued so far has been handled.
    void waitUntilIdle() {
        std::unique_lock lock(fMutex);
        const auto target = fQueued;
        if (fHandled >= target) {
            return;
        }
        ++fIdleWaiters;
        if (fState != State::Busy) {
            fState = State::Busy;
            fWake.notify_one();
        }
        fDone.wait(lock, [this, target] { return fHandled >= target; });
        --fIdleWaiters;
    }

private:
    enum class State { Busy, Idle, Gathering };

    template <class Fill> bool enqueue(Fill&& fill, bool urgent, bool waitForRoom) {
        std::unique_lock lock(fMutex);
        while (fPendingCount >= fCapacity) {
            if (fState != State::Busy) {
                fState = State::Busy;
                fWake.notify_one();
            }
            if (!waitForRoom) {
                return false;
            }
            ++fRoomWaiters;
            fRoom.wait(lock);
            --fRoomWaiters;
        }
        if (fPendingCount == fPending.size()) {
            fPending.emplace_back();
        }
        std::forward<Fill>(fill)(fPending[fPendingCount++]);
        ++fQueued;
        fUrgent = fUrgent || urgent;
        const bool wake =
            fState == State::Idle || (fState == State::Gathering && (urgent || fPendingCount >= fBatchThreshold));
        if (wake) {
            fState = State::Busy;
        }
        lock.unlock();
        if (wake) {
            fWake.notify_one();
        }
        return true;
    }

    bool batchDue() const {
        return fUrgent || fStopping || fIdleWaiters > 0 || fRoomWaiters > 0 || fPendingCount >= fBatchThreshold;
    }

    void run() {
        std::vector<Item> batch;
        batch.reserve(fCapacity);
        std::unique_lock lock(fMutex);
        for (;;) {
            if (fPendingCount == 0) {
                if (fStopping) {
                    return;
                }
                fState = State::Idle;
                fWake.wait(lock, [this] { return fPendingCount > 0 || fStopping; });
            }
            if (!batchDue()) {
                fState = State::Gathering;
                fWake.wait_for(lock, fGatherInterval, [this] { return batchDue(); });
            }
            fState = State::Busy;
            batch.swap(fPending);
            const auto count = std::exchange(fPendingCount, 0);
            fUrgent = false;
            const auto upTo = fQueued;
            if (fRoomWaiters > 0) {
                fRoom.notify_all();
            }
            lock.unlock();
            fHandler(batch, count);
            lock.lock();
            fHandled = upTo;
            if (fIdleWaiters > 0) {
                fDone.notify_all();
            }
        }
    }

    const std::size_t fCapacity;
    const std::size_t fBatchThreshold;
    const std::chrono::milliseconds fGatherInterval;
    const Handler fHandler;

    std::mutex fMutex;
    std::condition_variable fWake;
    std::condition_variable fRoom;
    std::condition_variable fDone;
    std::vector<Item> fPending;
    std::size_t fPendingCount = 0;
    State fState = State::Busy;
    bool fUrgent = false;
    bool fStopping = false;
    std::size_t fRoomWaiters = 0;
    std::size_t fIdleWaiters = 0;
    // Counts of items queued and items handled, for waitUntilIdle.
    std::uint64_t fQueued = 0;
    std::uint64_t fHandled = 0;
    // Started last, once every field it uses is in place.
    std::thread fWorker;
};

} // namespace skyloom
