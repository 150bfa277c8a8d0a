#pragma once

namespace skyloom {

// A named timer handed out by the timer factory.
class ISkyloomTimer {
public:
    virtual ~ISkyloomTimer() = default;

    // Stops the timer; true when a timer was held (also when it had already
    // stopped), false when there was none.
    virtual bool invalidate() = 0;
};

} // namespace skyloom
