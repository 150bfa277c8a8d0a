#include "Threading/WaitingThreadPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stop_token>

namespace skyloom {
namespace {

using namespace std::chrono_literals;

// A task that waits until its pool shuts down, or, when it ignores that, until it is let go.
class Waiter {
public:
    std::function<void()> task(bool heedsStop) {
        return [this, heedsStop] {
            std::unique_lock lock(fMutex);
            ++fStarted;
            fChanged.notify_all();
            const auto stop = heedsStop ? WaitingThreadPool::currentStopToken() : std::stop_token();
            fChanged.wait(lock, stop, [&] { return fLetGo; });
            ++fEnded;
        };
    }
    bool waitForStarted(int count) {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, 10s, [&] { return fStarted == count; });
    }
    void letGo() {
        std::lock_guard lock(fMutex);
        fLetGo = true;
        fChanged.notify_all();
    }
    int started() {
        std::lock_guard lock(fMutex);
        return fStarted;
    }
    int ended() {
        std::lock_guard lock(fMutex);
        return fEnded;
    }

private:
    std::mutex fMutex;
    std::condition_variable_any fChanged;
    int fStarted = 0;
    int fEnded = 0;
    bool fLetGo = false;
};

// Shutting a pool down drops the tasks not started, tells the running ones to stop and waits for them within its
// bound; a task that does not stop holds the shut-down only for the bound. A pool shut down takes no further task.
TEST(WaitingThreadPoolTests, AShutDownDropsWaitingTasksAndWaitsForRunningOnesWithinItsBound) {
    struct Case {
        const char* name;
        bool heedsStop;
        std::chrono::milliseconds bound;
        bool endsWithinBound;
    };
    for (const auto& c : {Case{"heeds its stop", true, 10s, true}, Case{"ignores its stop", false, 300ms, false}}) {
        SCOPED_TRACE(c.name);
        Waiter waiter;
        WaitingThreadPool pool(1);
        ASSERT_TRUE(pool.start(waiter.task(c.heedsStop)));
        ASSERT_TRUE(pool.start(waiter.task(c.heedsStop)));
        ASSERT_TRUE(waiter.waitForStarted(1));
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(pool.shutDown(c.bound), c.endsWithinBound);
        if (!c.endsWithinBound) {
            EXPECT_GE(std::chrono::steady_clock::now() - began, c.bound);
        }
        EXPECT_FALSE(pool.start(waiter.task(true))) << "taken after the shut-down";
        waiter.letGo();
        pool.waitForDone();
        EXPECT_EQ(waiter.started(), 1) << "a task that was waiting ran after the shut-down";
        EXPECT_EQ(waiter.ended(), 1);
    }
}

// The quit shuts every pool of the client down within one bound, the shared one and those made for a purpose, so that
// no task of theirs runs on once it returns. The shut-down of the shared pool cannot be undone: a child process.
TEST(WaitingThreadPoolTests, TheQuitEndsTheTasksOfEveryPool) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Waiter waiter;
            auto* own = new WaitingThreadPool(2);
            const bool started = WaitingThreadPool::shared().start(waiter.task(true)) &&
                                 own->start(waiter.task(true)) && own->start(waiter.task(true));
            bool allEnded = started && waiter.waitForStarted(3);
            allEnded = WaitingThreadPool::shutDownAll(5s) && allEnded;
            std::_Exit(allEnded && waiter.ended() == 3 && own->activeThreadCount() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace skyloom
