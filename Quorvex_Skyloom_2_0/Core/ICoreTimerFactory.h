#pragma once

#include "Core/ICoreTimer.h"

#include <functional>
#include <memory>
#include <string>

namespace skyloom {

// Schedules the managers' timers on the calling thread's event loop, so the
// managers call it on the main thread. The block gets the timer that fired.
class ICoreTimerFactory {
public:
    virtual ~ICoreTimerFactory() = default;

    virtual std::shared_ptr<ICoreTimer> scheduledTimer(const std::string& name, double intervalSecs, bool repeats,
                                                       std::function<void(ICoreTimer&)> block) = 0;
};

} // namespace skyloom
