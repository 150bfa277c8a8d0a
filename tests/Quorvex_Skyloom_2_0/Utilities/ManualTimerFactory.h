#pragma once

#include "Utilities/ISkyloomTimerFactory.h"

#include <memory>
#include <string>
#include <vector>

namespace skyloom::test {

// A timer that fires only when the test says so.
class ManualTimer : public ISkyloomTimer {
public:
    ManualTimer(std::string name, double interval, bool repeats, std::function<void(ISkyloomTimer&)> block)
        : name(std::move(name)), interval(interval), repeats(repeats), fBlock(std::move(block)) {}

    bool invalidate() override {
        running = false;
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

    const std::string name;
    const double interval;
    const bool repeats;
    bool running = true;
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

    std::vector<std::shared_ptr<ManualTimer>> timers;
};

} // namespace skyloom::test
