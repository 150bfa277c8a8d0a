/*
 * Runs blocking tasks on a QThreadPool and ends them within a bound. start wraps each task so that
 * the pool's stop token sits in a thread-local while it runs, where currentStopToken finds it.
 * stop refuses new tasks, empties the queue and then signals the running ones; waiting is a
 * separate step. Constructor and destructor keep the list of pools that shutDownAll walks.
 */
#include "Threading/WaitingThreadPool.h"

#include <QThreadPool>

#include <algorithm>
#include <climits>
#include <vector>

namespace skyloom {

namespace {

thread_local std::stop_token tCurrentStopToken;

// Every pool that lives, for shutDownAll. Never destroyed: a pool may be made or go while statics are destroyed.
struct LivePools {
    std::mutex mutex;
    std::vector<WaitingThreadPool*> pools;
};

LivePools& livePools() {
    static auto* const pools = new LivePools();
    return *pools;
}

} // namespace

WaitingThreadPool::WaitingThreadPool(int threads, int idleExpiryMs) : fPool(std::make_unique<QThreadPool>()) {
    fPool->setMaxThreadCount(threads);
    fPool->setExpiryTimeout(idleExpiryMs);
    auto& live = livePools();
    std::lock_guard lock(live.mutex);
    live.pools.push_back(this);
}

WaitingThreadPool::~WaitingThreadPool() {
    {
        auto& live = livePools();
        std::lock_guard lock(live.mutex);
        // Leaves the list first, so that a shutDownAll starting later no longer finds this pool.
        std::erase(live.pools, this);
    }
    stop();
    fPool->waitForDone();
}

WaitingThreadPool& WaitingThreadPool::shared() {
    static auto* const pool = new WaitingThreadPool();
    return *pool;
}

bool WaitingThreadPool::start(std::function<void()> task) {
    // Held across the hand-over, so that a task is either queued before stop sets the flag, and
    // thus before its clear, or refused.
    std::lock_guard lock(fMutex);
    if (fShutDown) {
        return false;
    }
    fPool->start([task = std::move(task), token = fStop.get_token()] {
        tCurrentStopToken = token;
        task();
        // Pool threads are reused, so the token must not linger after the task.
        tCurrentStopToken = {};
    });
    return true;
}

void WaitingThreadPool::stop() {
    {
        std::lock_guard lock(fMutex);
        fShutDown = true;
    }
    fPool->clear();
    fStop.request_stop();
}

bool WaitingThreadPool::waitFor(std::chrono::milliseconds bound) {
    // Qt reads -1 as no limit, so a deadline already passed must become 0, a mere check.
    return fPool->waitForDone(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(bound.count(), 0, INT_MAX)));
}

bool WaitingThreadPool::shutDown(std::chrono::milliseconds bound) {
    stop();
    return waitFor(bound);
}

bool WaitingThreadPool::shutDownAll(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::vector<WaitingThreadPool*> pools;
    {
        auto& live = livePools();
        std::lock_guard lock(live.mutex);
        pools = live.pools;
    }
    // Every pool is told first, so that their tasks stop side by side and the bound holds for all of them together.
    for (auto* pool : pools) {
        pool->stop();
    }
    bool allDone = true;
    for (auto* pool : pools) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The wait stands left of && so that it is made even after another pool ran out of time.
        // With a bound of 5000 ms, 3000 of them used, the next pool gets 2000.
        allDone = pool->waitFor(left) && allDone;
    }
    return allDone;
}

void WaitingThreadPool::waitForDone() {
    fPool->waitForDone();
}

int WaitingThreadPool::activeThreadCount() const {
    return fPool->activeThreadCount();
}

std::stop_token WaitingThreadPool::currentStopToken() {
    return tCurrentStopToken;
}

} // namespace skyloom
