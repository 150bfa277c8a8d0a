#pragma once

#include "Notifications/ICountdownTimerFactory.h"

namespace skyloom {

// Countdown ticks from a QTimer on the main thread's event loop. Main thread only.
class CountdownTimerFactory : public ICountdownTimerFactory {
public:
    std::unique_ptr<ICountdownTimer> startRepeating(std::function<void()> tick) override;
};

} // namespace skyloom
