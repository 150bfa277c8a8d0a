#pragma once

namespace skyloom {

// Checks the update feed in the background at start-up.
class IUpdateManager {
public:
    virtual ~IUpdateManager() = default;

    virtual void configureUpdater(bool useBetaEndpoint) = 0;
    // Never fails: every failure is handled inside.
    virtual void checkForUpdatesInBackground() = 0;
};

} // namespace skyloom
