#include "Display/ZentraCocoaSideBySide.h"

#include "Display/ZentraCocoaBackgroundWork.h"

#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace zentra {
namespace {

// Every thread of a pool runs side-by-side work on that same pool at once, as the heads of a display do: each piece
// runs exactly once and nothing waits for a free thread.
TEST(ZentraCocoaSideBySide, RunsEveryPieceOnceFromEveryThreadOfABusyPool) {
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    constexpr int kPieces = 50;
    std::vector<std::atomic<int>> runs(3 * kPieces);
    std::vector<std::future<void>> outers;
    for (int outer = 0; outer < 3; ++outer) {
        auto done = std::make_shared<std::promise<void>>();
        outers.push_back(done->get_future());
        pool.start([&, outer, done] {
            ZentraCocoaSideBySide::run(&pool, kPieces, [&](int index) { ++runs[outer * kPieces + index]; });
            done->set_value();
        });
    }
    for (auto& outer : outers) {
        ASSERT_EQ(outer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    }
    for (const auto& count : runs) {
        EXPECT_EQ(count.load(), 1);
    }
    std::atomic<int> alone = 0;
    ZentraCocoaSideBySide::run(nullptr, 4, [&](int) { ++alone; });
    EXPECT_EQ(alone.load(), 4);
}

// Started pieces run on the pool alone, each once, also when every thread is busy at the start; what follows runs
// once, after the last piece.
TEST(ZentraCocoaSideBySide, StartedPiecesRunOnceEachThenWhatFollowsRunsOnce) {
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "busy pool" : "idle pool");
        std::promise<void> release;
        auto released = release.get_future().share();
        if (busy) {
            for (int i = 0; i < pool.maxThreadCount(); ++i) {
                pool.start([released] { released.wait(); });
            }
        }
        constexpr int kPieces = 40;
        std::vector<std::atomic<int>> runs(kPieces);
        std::atomic<int> piecesBeforeDone = -1;
        std::atomic<int> dones = 0;
        std::promise<void> finished;
        auto all = finished.get_future();
        ZentraCocoaSideBySide::start(
            &pool, kPieces,
            [&](int index) {
                // Long enough for every thread to take pieces.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++runs[index];
            },
            [&] {
                int total = 0;
                for (const auto& count : runs) {
                    total += count.load();
                }
                piecesBeforeDone = total;
                if (++dones == 1) {
                    finished.set_value();
                }
            });
        if (busy) {
            EXPECT_EQ(all.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
            release.set_value();
        }
        ASSERT_EQ(all.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        pool.waitForDone();
        EXPECT_EQ(piecesBeforeDone.load(), kPieces);
        EXPECT_EQ(dones.load(), 1);
        for (const auto& count : runs) {
            EXPECT_EQ(count.load(), 1);
        }
    }
}

// Helpers do the caller's work at the caller's priority: lowered for picture work, untouched otherwise. The pool's
// threads are started beforehand by this thread, so that none of them inherits a lowered priority from the caller.
TEST(ZentraCocoaSideBySide, HelpersOfBackgroundWorkYieldAndOthersKeepTheirPriority) {
    const int usual = ZentraCocoaBackgroundWork::niceness();
    if (usual >= ZentraCocoaBackgroundWork::kNiceness) {
        GTEST_SKIP() << "the process already runs at the background niceness, so lowering it cannot be seen";
    }
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "background caller" : "usual caller");
        QThreadPool pool;
        pool.setMaxThreadCount(3);
        pool.setExpiryTimeout(-1);
        // Waiting for the pool to be done would end its threads: they are left idle instead.
        std::latch started(3);
        for (int i = 0; i < 3; ++i) {
            pool.start([&started] { started.arrive_and_wait(); });
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.try_wait() && pool.activeThreadCount() == 0; }));

        std::mutex mutex;
        std::map<std::thread::id, int> nicenessByThread;
        std::promise<std::thread::id> caller;
        pool.start([&] {
            if (background) {
                ZentraCocoaBackgroundWork::enter();
            }
            caller.set_value(std::this_thread::get_id());
            ZentraCocoaSideBySide::run(&pool, 40, [&](int) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::lock_guard lock(mutex);
                nicenessByThread[std::this_thread::get_id()] = ZentraCocoaBackgroundWork::niceness();
            });
        });
        const auto callerThread = caller.get_future().get();
        ASSERT_TRUE(pool.waitForDone(20000));
        EXPECT_GE(nicenessByThread.size(), 2u) << "no helper took part";
        for (const auto& [thread, value] : nicenessByThread) {
            EXPECT_EQ(value, background ? ZentraCocoaBackgroundWork::kNiceness : usual)
                << (thread == callerThread ? "caller" : "helper");
        }
    }
}

} // namespace
} // namespace zentra
