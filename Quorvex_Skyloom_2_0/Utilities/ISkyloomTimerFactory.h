#pragma once

#include "Utilities/ISkyloomTimer.h"

#include <functional>
#include <memory>
#include <string>

namespace skyloom {

// Hands out named, logged one-shot or repeating timers. The caller owns the
// timer it gets: dropping the last reference stops it. Tests hand their own
// factory to the components that take one, and fire its timers by hand.
class ISkyloomTimerFactory {
public:
    virtual ~ISkyloomTimerFactory() = default;

    // `interval` in seconds. The block runs on the main thread with the timer
    // that fired.
    virtual std::shared_ptr<ISkyloomTimer> scheduledTimer(const std::string& name, double interval, bool repeats,
                                                          std::function<void(ISkyloomTimer&)> block) = 0;
};

} // namespace skyloom
