#pragma once

namespace skyloom {

// A named one-shot or repeating timer of the application core's managers,
// owned and stopped by whoever scheduled it.
class ICoreTimer {
public:
    virtual ~ICoreTimer() = default;

    // Stops the timer; true when there was a timer to stop.
    virtual bool invalidate() = 0;
};

} // namespace skyloom
