#pragma once

namespace skyloom {

// A running once-a-second tick of a countdown. Dropping it stops it.
class ICountdownTimer {
public:
    virtual ~ICountdownTimer() = default;

    virtual void stop() = 0;
};

} // namespace skyloom
