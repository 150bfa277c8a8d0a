#pragma once

#include "Core/CurrentUserContext.h"
#include "Utilities/ISkyloomTimerFactory.h"
#include "Core/ISessionTimeManager.h"
#include "Logging/LogManager.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace skyloom {

// Warns before a time-limited session ends: at once when less than the
// reminder lead time is left, else by a one-shot timer when that much is
// left; a session with the minimal length or less left is stopped with an
// alert instead (and not also reminded).
//
// Threads: the reminder timer is made, fired and invalidated on the main
// thread whoever calls. Each configure and cancel begins a new generation and
// a reminder only fires for the generation it was scheduled in, so a pending
// reminder never fires into a later session. The delegate and the remaining
// seconds are guarded by fMutex; the timer is touched on the main thread only.
class SessionTimeManager : public ISessionTimeManager, public std::enable_shared_from_this<SessionTimeManager> {
public:
    static constexpr std::int64_t sessionEndReminderSeconds = 300;
    static constexpr std::int64_t sessionMinimumLengthSeconds = 5;

    SessionTimeManager(std::shared_ptr<CurrentUserContext> currentUserContext,
                       std::shared_ptr<ISkyloomTimerFactory> timerFactory);

    void configure(std::shared_ptr<ISessionTimeDelegate> sessionTimeDelegate) override;
    // With less than the lead time left, the reminder comes at once and
    // carries what is left.
    void startSessionRemainingTimer(std::int64_t sessionRemainingSeconds) override;
    void cancelReminder() override;

private:
    void startSessionRemainingTimer(std::int64_t sessionRemainingSeconds, std::uint64_t generation);
    void showSessionAboutToEndNotification(std::uint64_t generation);
    // Drops the timer on the main thread unless a later configure or cancel
    // has begun a generation of its own since (which drops it itself).
    void invalidateTimerOf(std::uint64_t generation);
    // Main thread only.
    void invalidateTimer();

    LoggerPtr logger;
    std::shared_ptr<CurrentUserContext> currentUserContext;
    std::shared_ptr<ISkyloomTimerFactory> timerFactory;
    std::mutex fMutex;
    std::shared_ptr<ISessionTimeDelegate> sessionTimeDelegate;
    std::optional<std::int64_t> sessionRemainingSeconds;
    std::shared_ptr<ISkyloomTimer> sessionRemainingTimer;
    std::atomic<std::uint64_t> fGeneration = 0;
};

} // namespace skyloom
