#pragma once

#include "Core/ISessionTimeDelegate.h"

#include <cstdint>
#include <memory>

namespace skyloom {

// Warns before a time-limited streaming session ends.
class ISessionTimeManager {
public:
    virtual ~ISessionTimeManager() = default;

    // Starts the reminder of the current session from the remaining time in
    // the user context, replacing any reminder still pending.
    virtual void configure(std::shared_ptr<ISessionTimeDelegate> sessionTimeDelegate) = 0;
    // Schedules the reminder for when the reminder lead time is left.
    virtual void startSessionRemainingTimer(std::int64_t sessionRemainingSeconds) = 0;
    // Drops a pending reminder, so that none fires into a later session; the
    // client manager calls it when it closes the session.
    virtual void cancelReminder() = 0;
};

} // namespace skyloom
