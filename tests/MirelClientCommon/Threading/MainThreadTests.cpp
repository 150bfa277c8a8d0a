#include "Threading/MainThread.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace skyloom {
namespace {

QThread* mainThread() {
    return QCoreApplication::instance()->thread();
}

TEST(MainThreadTests, OnTheMainThreadBothRunAtOnce) {
    ASSERT_TRUE(isMainThread());
    bool ran = false;
    performOnMainThread([&] { ran = true; });
    EXPECT_TRUE(ran);
    ran = false;
    performOnMainThreadSync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(MainThreadTests, FromAWorkerTheAsyncFormQueuesAndReturns) {
    std::atomic<QThread*> ranOn{nullptr};
    std::vector<int> order;
    bool ranBeforeReturn = true;
    // The main thread does not run its event loop while it waits for the
    // worker, so a block that ran before the worker returned ran in the wrong place.
    std::thread worker([&] {
        EXPECT_FALSE(isMainThread());
        performOnMainThread([&] {
            ranOn = QThread::currentThread();
            order.push_back(1);
        });
        // The application's name for the hop queues behind the first block.
        runOnMainThread([&] { order.push_back(2); });
        ranBeforeReturn = ranOn.load() != nullptr;
    });
    worker.join();
    EXPECT_FALSE(ranBeforeReturn);

    // A block handed over on the main thread runs ahead of those still queued.
    performOnMainThread([&] { order.push_back(0); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }, 5000));
    EXPECT_EQ(ranOn.load(), mainThread());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(MainThreadTests, FromAWorkerTheSyncFormWaitsForTheMainThread) {
    std::atomic<QThread*> ranOn{nullptr};
    std::atomic<bool> sawResult{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        performOnMainThreadSync([&] { ranOn = QThread::currentThread(); });
        sawResult = ranOn.load() == mainThread();
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_TRUE(sawResult);
}

// Records the thread that let go of what a block held.
struct LetGoOn {
    explicit LetGoOn(std::atomic<QThread*>& thread) : fThread(thread) {}
    ~LetGoOn() { fThread = QThread::currentThread(); }
    std::atomic<QThread*>& fThread;
};

// Once the quit has begun, a worker's hand-back never runs: one already waiting is let go on the main thread without
// running, a worker waiting for the main thread is let go at once, and neither a later hand-back nor a reference handed
// over for release is let go on the worker (what it holds may be the last reference to a window): both go on the main
// thread at the quit's end, and one dropped after that is kept. The quit cannot be undone, so it happens in a child
// process.
TEST(MainThreadTests, OnceTheQuitBeganNoHandBackRunsOrEndsOnAWorker) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int failures = 0;
            const auto check = [&](bool holds) {
                failures += holds ? 0 : 1;
            };
            std::atomic<bool> ran{false};
            std::atomic<QThread*> waitingLetGoOn{nullptr};
            std::thread([&] {
                check(performOnMainThread([&, held = std::make_shared<LetGoOn>(waitingLetGoOn)] { ran = true; }));
            }).join();
            closeMainThreadHandBacks();
            check(waitingLetGoOn.load() == mainThread());

            std::atomic<QThread*> laterLetGoOn{nullptr};
            std::atomic<QThread*> releasedOn{nullptr};
            std::thread([&] {
                check(!performOnMainThread([&, held = std::make_shared<LetGoOn>(laterLetGoOn)] { ran = true; }));
                check(!performOnMainThreadSync([&] { ran = true; }));
                releaseOnMainThread(std::make_shared<LetGoOn>(releasedOn));
            }).join();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            check(!ran && laterLetGoOn.load() == nullptr && releasedOn.load() == nullptr);
            releaseDroppedHandBacks();
            check(laterLetGoOn.load() == mainThread() && releasedOn.load() == mainThread());

            std::atomic<QThread*> pastTheEndLetGoOn{nullptr};
            std::thread([&] {
                check(!performOnMainThread([&, held = std::make_shared<LetGoOn>(pastTheEndLetGoOn)] { ran = true; }));
            }).join();
            releaseDroppedHandBacks();
            check(!ran && pastTheEndLetGoOn.load() == nullptr);
            std::_Exit(failures);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace skyloom
