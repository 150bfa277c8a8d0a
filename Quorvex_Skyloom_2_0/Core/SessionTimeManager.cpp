/*
 * Decides from a session's remaining seconds whether to stop it, remind at once or schedule a
 * reminder. The configure call stores the delegate and picks the case; a scheduled reminder and an
 * immediate one both end in the same notification method. Timer work hops to the main thread
 * carrying the generation it was requested in, and is dropped there if a later configure or cancel
 * has moved the counter on. The hops hold weak references, so the manager must be owned by a
 * shared_ptr or no timer is ever made.
 */
#include "Core/SessionTimeManager.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"

#include "Threading/MainThread.h"

#include <algorithm>

namespace skyloom {

namespace {

constexpr const char* sessionTooShortText = "Session remaining time is less than the required minimal session length";

} // namespace

SessionTimeManager::SessionTimeManager(std::shared_ptr<CurrentUserContext> currentUserContext,
                                       std::shared_ptr<ISkyloomTimerFactory> timerFactory)
    : logger(LogManager::defaultLogger()), currentUserContext(std::move(currentUserContext)),
      timerFactory(std::move(timerFactory)) {}

void SessionTimeManager::configure(std::shared_ptr<ISessionTimeDelegate> delegate) {
    // Raising the counter first disarms callbacks of the previous session that are already queued,
    // before any new state is stored.
    const auto generation = ++fGeneration;
    invalidateTimerOf(generation);
    const auto remaining = currentUserContext->sessionRemainingSeconds();
    {
        std::lock_guard lock(fMutex);
        sessionTimeDelegate = delegate;
        sessionRemainingSeconds = remaining;
    }
    if (!remaining) {
        LOG_ERROR(logger, "sessionRemainingSeconds not available in the currentUserContext");
        return;
    }
    // With the limits 5 and 300: 5 seconds left stops the session, 6 to 299 reminds at once, and
    // 300 or more goes through the timer.
    if (*remaining <= sessionMinimumLengthSeconds) {
        LOG_ERROR(logger, "{}", sessionTooShortText);
        if (delegate) {
            delegate->stopStreamingWithAlert(
                TranslationMessages::localize("SessionTooShort", "Your session has too little time left to be used. "
                                                                 "Start a new session to continue."),
                true);
        }
        return;
    }
    if (*remaining >= sessionEndReminderSeconds) {
        startSessionRemainingTimer(*remaining, generation);
        return;
    }
    showSessionAboutToEndNotification(generation);
}

void SessionTimeManager::startSessionRemainingTimer(std::int64_t remaining) {
    // Joins the current generation instead of beginning one, so a later cancel still covers this
    // timer.
    startSessionRemainingTimer(remaining, fGeneration.load());
}

void SessionTimeManager::startSessionRemainingTimer(std::int64_t remaining, std::uint64_t generation) {
    // The lead is both the time left when the reminder fires and the number it shows. 3600 seconds
    // give a lead of 300 and a wait of 3300; 120 give a lead of 120 and no wait; a negative value
    // gives 0 for both.
    const auto lead = std::clamp<std::int64_t>(remaining, 0, sessionEndReminderSeconds);
    LOG_INFO(logger,
             "Entered the session with {} seconds remaining, timer started and will send out a reminder when "
             "there's {} seconds left",
             remaining, sessionEndReminderSeconds);
    {
        std::lock_guard lock(fMutex);
        sessionRemainingSeconds = lead;
    }
    const auto interval = static_cast<double>(std::max<std::int64_t>(remaining - lead, 0));
    performOnMainThread([weak = weak_from_this(), interval, generation] {
        const auto self = weak.lock();
        // A cancel or configure may have come in while this task was queued; making the timer then
        // would revive a dropped reminder.
        if (!self || self->fGeneration.load() != generation) {
            return;
        }
        self->invalidateTimer();
        self->sessionRemainingTimer =
            self->timerFactory->scheduledTimer("sessionRemaining", interval, false, [weak, generation](ISkyloomTimer&) {
                const auto manager = weak.lock();
                if (manager && manager->fGeneration.load() == generation) {
                    manager->showSessionAboutToEndNotification(generation);
                }
            });
    });
}

void SessionTimeManager::cancelReminder() {
    invalidateTimerOf(++fGeneration);
}

void SessionTimeManager::showSessionAboutToEndNotification(std::uint64_t generation) {
    const auto contextRemaining = currentUserContext->sessionRemainingSeconds();
    LOG_INFO(logger, "Session remaining time is {}",
             contextRemaining ? std::to_string(*contextRemaining) : std::string("nil"));
    const auto title = TranslationLabels::localize("SessionEndAlertTitle");
    const auto message = TranslationMessages::localize("SessionAboutToEndAlertMessage");
    std::shared_ptr<ISessionTimeDelegate> delegate;
    std::optional<std::int64_t> remaining;
    {
        // Copied under the lock but called outside it, because a delegate that calls back into
        // configure would otherwise lock fMutex twice.
        std::lock_guard lock(fMutex);
        delegate = sessionTimeDelegate;
        remaining = sessionRemainingSeconds;
    }
    if (delegate && remaining) {
        delegate->showSessionNotification(title, message, *remaining);
    }
    LOG_DEBUG(logger, "Session about to end notification sent");
    // Passing the generation matters here: if the delegate has just reconfigured the manager, the
    // new timer is left running.
    invalidateTimerOf(generation);
}

void SessionTimeManager::invalidateTimerOf(std::uint64_t generation) {
    performOnMainThread([weak = weak_from_this(), generation] {
        if (const auto self = weak.lock(); self && self->fGeneration.load() == generation) {
            self->invalidateTimer();
        }
    });
}

void SessionTimeManager::invalidateTimer() {
    if (sessionRemainingTimer) {
        sessionRemainingTimer->invalidate();
        sessionRemainingTimer.reset();
    }
}

} // namespace skyloom
