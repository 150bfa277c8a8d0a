#pragma once

#include "Core/IHeartBeatDelegate.h"

#include <memory>

namespace skyloom {

// Pings the portal at an interval while a session signed in through an
// external identity provider streams, and ends the session through its
// heart-beat delegate when the sign-in is gone.
class IHealthCheckManager {
public:
    virtual ~IHealthCheckManager() = default;

    virtual void setHeartBeatDelegate(std::shared_ptr<IHeartBeatDelegate> delegate) = 0;
    // (Re)starts the repeating check; the first check runs one interval later.
    virtual void startHealthCheck(double healthCheckIntervalInSecs) = 0;
    // Stops the repeating check and cancels a check in flight.
    virtual void stopHealthCheck() = 0;
    // The interval used when the portal handed over none: 1200 seconds.
    virtual double healthCheckIntervalInSecs() const = 0;
};

} // namespace skyloom
