#pragma once

namespace skyloom {

// The update framework's updater, as the update manager drives it.
class IUpdater {
public:
    virtual ~IUpdater() = default;

    // Throws the framework's error when the updater cannot start.
    virtual void start() = 0;
    virtual void checkInBackground() = 0;
};

} // namespace skyloom
