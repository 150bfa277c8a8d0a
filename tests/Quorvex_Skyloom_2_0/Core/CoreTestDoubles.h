#pragma once

#include "Core/CurrentUserContext.h"
#include "Core/ICoreTimerFactory.h"
#include "Threading/MainThread.h"

#include <QCoreApplication>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace skyloom::test {

// A timer that fires only when the test says so.
class ManualTimer : public ICoreTimer {
public:
    ManualTimer(std::string name, double intervalSecs, bool repeats, std::function<void(ICoreTimer&)> block)
        : name(std::move(name)), intervalSecs(intervalSecs), repeats(repeats), madeOnMainThread(isMainThread()),
          fBlock(std::move(block)) {}

    bool invalidate() override {
        invalidated = true;
        return true;
    }

    // Runs the block as the event loop would, unless the timer was stopped.
    void fire() {
        if (!invalidated) {
            fBlock(*this);
        }
    }
    // Runs the block even though the timer was stopped: a tick already queued
    // when its owner let go.
    void fireLate() { fBlock(*this); }

    const std::string name;
    const double intervalSecs;
    const bool repeats;
    const bool madeOnMainThread;
    bool invalidated = false;

private:
    std::function<void(ICoreTimer&)> fBlock;
};

// Hands out manual timers and keeps every one it made, in order.
class ManualTimerFactory : public ICoreTimerFactory {
public:
    std::shared_ptr<ICoreTimer> scheduledTimer(const std::string& name, double intervalSecs, bool repeats,
                                               std::function<void(ICoreTimer&)> block) override {
        auto timer = std::make_shared<ManualTimer>(name, intervalSecs, repeats, std::move(block));
        timers.push_back(timer);
        return timer;
    }

    // The timers that are neither stopped nor spent.
    std::vector<std::shared_ptr<ManualTimer>> running() const {
        std::vector<std::shared_ptr<ManualTimer>> result;
        for (const auto& timer : timers) {
            if (!timer->invalidated) {
                result.push_back(timer);
            }
        }
        return result;
    }

    std::vector<std::shared_ptr<ManualTimer>> timers;
};

// Runs the main thread's queued work (what performOnMainThread queued).
inline void drainMainThread() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A context signed in to the portal, as the portal page leaves it.
inline std::shared_ptr<CurrentUserContext> signedInContext() {
    auto context = std::make_shared<CurrentUserContext>();
    StartCatalogRequestEntity request;
    request.ApiEndpoint = "https://portal.example/api";
    request.CSRFToken = CSRFTokenEntity("X-Csrf-Token", "csrf-secret");
    request.Region = "region-a";
    context->updatePortalContext(request, CookiesDict{});
    return context;
}

} // namespace skyloom::test
