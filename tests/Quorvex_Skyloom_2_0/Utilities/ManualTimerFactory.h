#pragma once

#include "Threading/MainThread.h"
#include "Utilities/ISkyloomTimerFactory.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skyloom::test {

// A timer that fires only when the test says so.
class ManualTimer : public ISkyloomTimer {
public:
    ManualTimer(std::string name, double interval, bool repeats, std::function<void(ISkyloomTimer&)> block)
        : name(std::move(name)), interval(interval), repeats(repeats), madeOnMainThread(isMainThread()),
          fBlock(std::move(block)) {}

    bool invalidate() override {
        running = false;
        invalidated = true;
        ++invalidations;
        return true;
    }

    // One tick, when the timer still runs; a one-shot timer stops after it.
    void fire() {
        if (!running) {
            return;
        }
        if (!repeats) {
            running = false;
        }
        fBlock(*this);
    }

    // Runs the block even though the timer was stopped: a tick already queued
    // when its owner let go.
    void fireLate() { fBlock(*this); }

    const std::string name;
    const double interval;
    const bool repeats;
    const bool madeOnMainThread;
    bool running = true;
    bool invalidated = false;
    int invalidations = 0;

private:
    std::function<void(ISkyloomTimer&)> fBlock;
};

// Keeps every timer it made, so a test can fire them and see which still run.
class ManualTimerFactory : public ISkyloomTimerFactory {
public:
    std::shared_ptr<ISkyloomTimer> scheduledTimer(const std::string& name, double interval, bool repeats,
                                                  std::function<void(ISkyloomTimer&)> block) override {
        timers.push_back(std::make_shared<ManualTimer>(name, interval, repeats, std::move(block)));
        return timers.back();
    }

    // The timers that are neither stopped nor spent.
    std::vector<std::shared_ptr<ManualTimer>> running() const {
        std::vector<std::shared_ptr<ManualTimer>> result;
        for (const auto& timer : timers) {
            if (timer->running) {
                result.push_back(timer);
            }
        }
        return result;
    }

    std::vector<std::shared_ptr<ManualTimer>> timers;
};

} // namespace skyloom::test
