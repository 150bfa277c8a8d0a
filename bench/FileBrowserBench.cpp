#include "Plugins/FrameworkCalls.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

namespace skyloom::bench {
namespace {

constexpr int kTransfers = 100;

// Transfers that last until they are let go, as downloads do while their bytes come.
struct Transfers {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int ended = 0;

    void start(int count, const std::shared_ptr<Transfers>& self) {
        for (int index = 0; index < count; ++index) {
            FrameworkCalls::startTransfer([self] {
                std::unique_lock lock(self->mutex);
                self->changed.wait(lock, [&] { return self->open; });
                ++self->ended;
                self->changed.notify_all();
            });
        }
    }
    void endAll(int count) {
        std::unique_lock lock(mutex);
        open = true;
        changed.notify_all();
        changed.wait(lock, [&] { return ended == count; });
    }
};

// How long a listing's call waits to start and end.
void listOnce() {
    std::promise<void> listed;
    auto done = listed.get_future();
    FrameworkCalls::start([&listed] { listed.set_value(); });
    done.wait();
}

// A listing while a hundred transfers run.
void listingProject(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto transfers = std::make_shared<Transfers>();
        transfers->start(kTransfers, transfers);
        state.ResumeTiming();
        listOnce();
        state.PauseTiming();
        transfers->endAll(kTransfers);
        state.ResumeTiming();
    }
}

// The floor: the same listing with no transfer under way.
void listingFloor(benchmark::State& state) {
    for (auto _ : state) {
        listOnce();
    }
}

BENCHMARK(listingProject)->Name("listing while 100 transfers run/project")->UseRealTime();
BENCHMARK(listingFloor)->Name("listing while 100 transfers run/floor")->UseRealTime();

} // namespace
} // namespace skyloom::bench
