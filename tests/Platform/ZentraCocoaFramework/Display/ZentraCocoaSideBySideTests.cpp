#include "Display/ZentraCocoaSideBySide.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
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

} // namespace
} // namespace zentra
