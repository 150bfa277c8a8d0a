/*
 * Pings the portal at a fixed interval while a user is signed in, and ends streaming with an alert
 * once the portal keeps answering with failure. Timer ticks hand the ping to a worker thread,
 * while creating and stopping the timer happens on the main thread. What ties the two together is
 * a generation number: starting, stopping and ending a check each advance it, and queued or
 * running work that holds an older number gives up.
 */
#include "Core/HealthCheckManager.h"
#include "Localization/TranslationLabels.h"

#include "Gateway/GatewaySettingsEntity.h"
#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"

#include <fmt/format.h>

namespace skyloom {

namespace {

constexpr const char* healthCheckTimerName = "healthCheck";
constexpr const char* sessionAuthTimeoutKey = "SessionAuthTimeoutText";

} // namespace

HealthCheckManager::HealthCheckManager(std::shared_ptr<CurrentUserContext> currentUserContext,
                                       std::shared_ptr<IQuaselPortalApiGatewayFactory> quaselPortalGatewayFactory,
                                       std::shared_ptr<ISkyloomTimerFactory> timerFactory)
    : logger(LogManager::defaultLogger()), currentUserContext(std::move(currentUserContext)),
      quaselPortalGatewayFactory(std::move(quaselPortalGatewayFactory)), skyloomTimerFactory(std::move(timerFactory)) {}

std::string HealthCheckManager::timerDescription(std::uint64_t generation) {
    return fmt::format("Timer[{}] #{}", healthCheckTimerName, generation);
}

void HealthCheckManager::setHeartBeatDelegate(std::shared_ptr<IHeartBeatDelegate> delegate) {
    std::lock_guard lock(fMutex);
    heartBeatDelegate = std::move(delegate);
}

// The number is taken at the call, before the work is queued, so the latest call wins whatever is
// still waiting. If a start takes 1 and a stop takes 2 before the main thread runs, the queued
// start finds 1 outdated and creates no timer.
void HealthCheckManager::startHealthCheck(double intervalSecs) {
    const auto generation = ++fGeneration;
    performOnMainThread([weak = weak_from_this(), intervalSecs, generation] {
        const auto self = weak.lock();
        if (!self || !self->isCurrent(generation)) {
            return;
        }
        // A stop overtaken by this start skips its own work, so the older timer can still be
        // running here and must be stopped before its pointer is replaced.
        if (self->healthCheckTimer) {
            LOG_INFO(self->logger,
                     "Health Check timer {} already exists. Stopping the timer before creating new timer.",
                     timerDescription(self->fTimerGeneration));
            self->stopTimer();
        }
        // The callback holds a weak pointer because the manager owns the timer; a strong one would
        // let the two keep each other alive.
        self->healthCheckTimer = self->skyloomTimerFactory->scheduledTimer(
            healthCheckTimerName, intervalSecs, true, [weak, generation](ISkyloomTimer&) {
                if (const auto manager = weak.lock()) {
                    manager->startHealthCheckTask(generation);
                }
            });
        self->fTimerGeneration = generation;
        LOG_INFO(self->logger, "New health check timer {} started with {} seconds interval.",
                 timerDescription(generation), intervalSecs);
    });
}

void HealthCheckManager::stopHealthCheck() {
    const auto generation = ++fGeneration;
    performOnMainThread([weak = weak_from_this(), generation] {
        if (const auto self = weak.lock(); self && self->isCurrent(generation)) {
            self->stopTimer();
        }
    });
}

// Does nothing without a timer, so a repeated stop is harmless. Callers run on the main thread,
// where healthCheckTimer and fTimerGeneration are used without a lock.
void HealthCheckManager::stopTimer() {
    if (!healthCheckTimer) {
        return;
    }
    LOG_INFO(logger, "Stopping health check timer {}.", timerDescription(fTimerGeneration));
    healthCheckTimer->invalidate();
    healthCheckTimer.reset();
}

// The strong pointer keeps the manager alive until the worker has finished its ping.
void HealthCheckManager::startHealthCheckTask(std::uint64_t generation) {
    WaitingThreadPool::shared().start([self = shared_from_this(), generation] { self->runHealthCheck(generation); });
}

void HealthCheckManager::runHealthCheck(std::uint64_t generation) {
    if (!isCurrent(generation)) {
        return;
    }
    // One snapshot gives the endpoint, token and cookies of the same moment, even if a sign-in
    // updates the context meanwhile.
    const auto context = currentUserContext->snapshot();
    if (!context.apiEndpoint || !context.csrfToken) {
        LOG_INFO(logger,
                 "No API Endpoint or CSRF Token available in current user context, cleaning Health Check timer {}.",
                 timerDescription(generation));
        endGeneration(generation, false);
        return;
    }
    const auto settings =
        std::make_shared<GatewaySettingsEntity>(*context.apiEndpoint, *context.csrfToken, context.cookies);
    const auto gateway = quaselPortalGatewayFactory->create(settings);
    performHealthCheck(*gateway, retryLimit, generation);
    // The ping is the call that refreshes the portal's cookies, so that later calls carry the new values: they are
    // made from the user context, not from these settings.
    currentUserContext->refreshCookies(context.cookies, settings->cookiesDict());
}

// Retries follow at once on the same worker, by recursion. retryCount is the number of retries
// left after this ping, so a start value of 2 allows three pings. Success or a missing answer ends
// the round early.
void HealthCheckManager::performHealthCheck(IQuaselPortalApiGateway& gateway, int retryCount,
                                            std::uint64_t generation) {
    const auto result = gateway.pingAsync();
    if (result.success) {
        LOG_INFO(logger, "Health check successful");
        return;
    }
    // Only the portal's answer says the sign-in is gone; a moment without
    // network must not end the session. The next tick asks again.
    if (!result.answered) {
        LOG_WARNING(logger, "QuaselPortal ping got no answer, counted as none: {}",
                    result.errorMessage.value_or("nil"));
        return;
    }
    LOG_ERROR(logger, "QuaselPortal ping failed: {}", result.errorMessage.value_or("nil"));
    if (!isCurrent(generation)) {
        LOG_INFO(logger, "Health check {} was stopped while its ping was under way; not retrying.",
                 timerDescription(generation));
        return;
    }
    if (retryCount > 0) {
        LOG_INFO(logger, "Retrying health check ({} attempts left)", retryCount);
        performHealthCheck(gateway, retryCount - 1, generation);
        return;
    }
    LOG_ERROR(logger, "Health check failed after {} attempts, disconnecting user stopping timer {}.", retryLimit,
              timerDescription(generation));
    endGeneration(generation, true);
}

// Advancing the number by compare-and-exchange lets a single caller end a check. If check 4 fails,
// the first caller moves 4 to 5 and goes on; a second one, or one arriving after a stop already
// made it 5, changes nothing and shows no alert.
void HealthCheckManager::endGeneration(std::uint64_t generation, bool alert) {
    performOnMainThread([self = shared_from_this(), generation, alert] {
        auto expected = generation;
        if (!self->fGeneration.compare_exchange_strong(expected, generation + 1)) {
            LOG_INFO(self->logger, "Health check {} ended after the check was stopped or restarted; leaving it be.",
                     timerDescription(generation));
            return;
        }
        if (alert) {
            // The delegate is copied under the lock but called after its release, so it may call
            // back into setHeartBeatDelegate() without blocking on fMutex.
            std::shared_ptr<IHeartBeatDelegate> delegate;
            {
                std::lock_guard lock(self->fMutex);
                delegate = self->heartBeatDelegate;
            }
            if (delegate) {
                delegate->stopStreamingWithAlert(TranslationLabels::localize(sessionAuthTimeoutKey), true);
            }
        }
        self->stopTimer();
    });
}

} // namespace skyloom
