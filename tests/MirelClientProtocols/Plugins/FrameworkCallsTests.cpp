#include "Plugins/FrameworkCalls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

namespace skyloom {
namespace {

// More transfers than the pool has threads, all waiting for their bytes: a listing started then still runs at once,
// and the transfers past the pool's size run when others end.
TEST(FrameworkCallsTests, ACallNeverWaitsBehindTransfers) {
    constexpr int kTransfers = 100;
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int ended = 0;
    };
    const auto gate = std::make_shared<Gate>();
    for (int index = 0; index < kTransfers; ++index) {
        FrameworkCalls::startTransfer([gate] {
            std::unique_lock lock(gate->mutex);
            gate->changed.wait(lock, [&] { return gate->open; });
            ++gate->ended;
            gate->changed.notify_all();
        });
    }
    const auto listed = std::make_shared<std::promise<void>>();
    auto listing = listed->get_future();
    FrameworkCalls::start([listed] { listed->set_value(); });
    const bool ranAtOnce = listing.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->changed.notify_all();
    EXPECT_TRUE(ranAtOnce) << "the listing waited behind the transfers";

    std::unique_lock lock(gate->mutex);
    EXPECT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate->ended == kTransfers; }));
}

} // namespace
} // namespace skyloom
