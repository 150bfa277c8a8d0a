#pragma once

#include "Core/CurrentUserContext.h"
#include "Utilities/ISkyloomTimerFactory.h"
#include "Core/IHealthCheckManager.h"
#include "Gateway/IQuaselPortalApiGateway.h"
#include "Gateway/IQuaselPortalApiGatewayFactory.h"
#include "Logging/LogManager.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace skyloom {

// Pings the portal at an interval while a session that signed in through an
// external identity provider streams. A ping the portal answered as failed is
// retried three times at once; when all four fail, the heart-beat delegate
// stops streaming with an alert and the check stops. A ping that got no answer
// is logged and counts for nothing.
//
// Threads: the timer is made, fired and invalidated on the main thread
// whoever calls start or stop; the pings run on a worker. Every start and
// stop begins a new generation, and a check only acts while its generation is
// current: a check still under way when the session closes, or when a later
// session restarts the check, ends without retrying, alerting or stopping
// anything. healthCheckTimer is touched on the main thread only; the delegate
// is guarded by fMutex; the generation is atomic.
class HealthCheckManager : public IHealthCheckManager, public std::enable_shared_from_this<HealthCheckManager> {
public:
    static constexpr int retryLimit = 3;

    HealthCheckManager(std::shared_ptr<CurrentUserContext> currentUserContext,
                       std::shared_ptr<IQuaselPortalApiGatewayFactory> quaselPortalGatewayFactory,
                       std::shared_ptr<ISkyloomTimerFactory> timerFactory);

    void setHeartBeatDelegate(std::shared_ptr<IHeartBeatDelegate> delegate) override;
    void startHealthCheck(double healthCheckIntervalInSecs) override;
    void stopHealthCheck() override;
    double healthCheckIntervalInSecs() const override { return 1200.0; }

private:
    // Runs one check of the given generation on a worker.
    void startHealthCheckTask(std::uint64_t generation);
    void runHealthCheck(std::uint64_t generation);
    void performHealthCheck(IQuaselPortalApiGateway& gateway, int retryCount, std::uint64_t generation);
    // Stops the check from one of its own checks, unless a start or stop came
    // in since: then the check belongs to the past and leaves things alone.
    // With an alert, the delegate is told first. Hops to the main thread.
    void endGeneration(std::uint64_t generation, bool alert);
    // Main thread only.
    void stopTimer();
    bool isCurrent(std::uint64_t generation) const { return fGeneration.load() == generation; }
    static std::string timerDescription(std::uint64_t generation);

    LoggerPtr logger;
    std::shared_ptr<CurrentUserContext> currentUserContext;
    std::shared_ptr<IQuaselPortalApiGatewayFactory> quaselPortalGatewayFactory;
    std::shared_ptr<ISkyloomTimerFactory> skyloomTimerFactory;
    mutable std::mutex fMutex;
    std::shared_ptr<IHeartBeatDelegate> heartBeatDelegate;
    std::shared_ptr<ISkyloomTimer> healthCheckTimer;
    std::uint64_t fTimerGeneration = 0;
    std::atomic<std::uint64_t> fGeneration = 0;
};

} // namespace skyloom
