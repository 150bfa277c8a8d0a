#pragma once

#include "Notifications/ICountdownTimer.h"

#include <functional>
#include <memory>

namespace skyloom {

// Starts the one-second ticks of the countdowns of notification cards and session alerts. Tests hand in their own
// factory and tick by hand.
class ICountdownTimerFactory {
public:
    virtual ~ICountdownTimerFactory() = default;

    // Repeats every second, on the main thread, from one second after the start until stopped.
    virtual std::unique_ptr<ICountdownTimer> startRepeating(std::function<void()> tick) = 0;
};

} // namespace skyloom
