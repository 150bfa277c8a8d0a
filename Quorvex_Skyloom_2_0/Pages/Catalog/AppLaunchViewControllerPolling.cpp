/*
 * Waits for an on-demand instance to become active, then launches the session on it.
 * initSessionPolling derives the limits, fills fPolling and starts a repeating timer; a tick sends
 * a describe request to a worker, and pollAnswered, back on the main thread, goes on waiting,
 * launches or gives up. stopSessionPolling ends the wait on success and on failure, while a cancel
 * goes through cancelWait. A background answer is first checked with isStale against the
 * reservation noted at the start, because the page may have moved on while the call ran.
 */
#include "Pages/Catalog/AppLaunchViewController.h"

#include "Constants/K.h"
#include "Controls/LoadingViewModel.h"
#include "Controls/TransitionView.h"
#include "Core/CurrentUserContext.h"
#include "Localization/LocalizedText.h"
#include "Pages/Catalog/BackgroundCall.h"
#include "Utilities/ISkyloomTimerFactory.h"

#include "Session/ISkyloomSessionService.h"
#include "Utilities/FailureDescription.h"
#include "Utilities/StringExtensions.h"

#include <QPointer>

#include <algorithm>

namespace skyloom {

namespace {

// For the log: a missing status reads nil, so it can be told apart from a status that is present
// but empty.
std::string optionalText(const std::optional<std::string>& text) {
    return text ? "Optional(\"" + *text + "\")" : "nil";
}

} // namespace

// ---- Polling for an on-demand instance ------------------------------------------------------------------------------

AppLaunchViewController::PollingLimits
AppLaunchViewController::pollingLimits(const std::optional<PollingInformationModel>& information) {
    // Missing values fall back to the defaults in K. With a total wait of 120 s and an interval of
    // 5000 ms, the interval is 5 s and maxRetries is 120 / 5 + 1 = 25.
    PollingLimits limits;
    limits.timeoutSeconds = std::max<std::int64_t>(0, information && information->totalWaitTimeInSeconds
                                                          ? *information->totalWaitTimeInSeconds
                                                          : K::defaultPollingTimeoutSeconds);
    const auto intervalMillis = information && information->nextRetryIntervalInMillis
                                    ? *information->nextRetryIntervalInMillis
                                    : K::defaultPollingIntervalMilliseconds;
    // Whole-second division turns 500 ms into 0; the floor of 1 keeps the timer from running at a
    // zero interval and the next line from dividing by zero.
    limits.intervalSeconds = std::max<std::int64_t>(1, intervalMillis / K::millisecondsPerSecond);
    limits.maxRetries = limits.timeoutSeconds / limits.intervalSeconds + 1;
    if (const auto estimate = information ? information->approximateWaitTimeInSeconds : std::nullopt;
        estimate && *estimate > 0 && limits.timeoutSeconds > 0) {
        // Capped so that the countdown never spans more than the wait allowed; a zero or negative
        // estimate counts as none.
        limits.estimatedSeconds = std::min(*estimate, limits.timeoutSeconds);
    }
    return limits;
}

void AppLaunchViewController::initSessionPolling(const UserSessionModel& sessionModel,
                                                 const RequestParameters& parameters,
                                                 const std::optional<std::string>& applicationId) {
    // The flag stays set until stopSessionPolling or voidReservation clears it, which includes the
    // launch after the instance became active, so a second wait cannot overwrite fPolling in the
    // meantime.
    if (fIsSessionPollingInProgress) {
        LOG_WARNING(logger, "Session is already in polling state. Ignoring request.");
        return;
    }
    fIsSessionPollingInProgress = true;
    showLoadingPage(
        TranslationLabels(TranslationLabels::AppLauncherSessionStartingMessage).localized(), true,
        TranslationMessages(TranslationMessages::ReserveInstanceOnDemandExtendedReservationTimeMessage).localized());
    const auto& information = sessionModel.onDemandPollingInformation;
    // Only logs; pollingLimits does the raising to one second.
    if (information && information->nextRetryIntervalInMillis &&
        *information->nextRetryIntervalInMillis < K::millisecondsPerSecond) {
        LOG_WARNING(logger, "Polling interval of {} ms is under one second; polling every second instead",
                    *information->nextRetryIntervalInMillis);
    }
    // Reset before anything is filled in, so that no in-flight flag, timer or estimate of an
    // earlier wait carries over.
    fPolling = Polling{};
    fPolling.limits = pollingLimits(information);
    fCurrentOnDemandPollingCount = 0;
    const auto& connection = sessionModel.connectionInformation;
    fPolling.describeRequest =
        DescribeUserSessionRequest{connection ? connection->sessionId.value_or("") : "", parameters.apiEndpoint,
                                   parameters.csrfToken, parameters.cookies};
    fPolling.parameters = parameters;
    fPolling.applicationId = applicationId;
    // Later answers compare this value through isStale; cancelWait increments fArrival, which sets
    // the two apart.
    fPolling.reservation = fArrival;
    LOG_INFO(logger, "Start On-Demand session polling.");
    offerCancelOnLoadingPage([this] { cancelWait(); });
    // The percentage runs over the portal's estimate, or else over the whole wait allowed, and the time left is told
    // in step with it each second.
    if (auto* overlay = transitionView()) {
        const auto span = fPolling.limits.estimatedSeconds.value_or(fPolling.limits.timeoutSeconds);
        overlay->followProgress(static_cast<double>(span), [this] { showRemainingPollingTime(); });
    }
    // Puts the time into the title at once instead of leaving it out until the first progress step
    // or poll answer.
    showRemainingPollingTime();
    // The timer's callback holds the page weakly: a tick that comes after the page is destroyed
    // finds a null guard and does nothing.
    QPointer<AppLaunchViewController> guard = this;
    fPolling.timer =
        timerFactory->scheduledTimer("OnDemandSessionPolling", static_cast<double>(fPolling.limits.intervalSeconds),
                                     true, [guard](ISkyloomTimer& timer) {
                                         if (guard) {
                                             guard->sessionPolling(timer);
                                         }
                                     });
}

// One tick: a poll, unless the previous one has not answered yet (polls never
// overlap) or polling has ended.
void AppLaunchViewController::sessionPolling(ISkyloomTimer& timer) {
    // Comparing the timer itself also rejects a late tick of an earlier wait's timer when a new
    // wait has already begun.
    if (!fIsSessionPollingInProgress || fPolling.timer.get() != &timer) {
        return;
    }
    // A skipped tick does not raise the count. The limit is thus a number of polls, not of
    // seconds, and slow answers lengthen the wait.
    if (fPolling.pollInFlight) {
        LOG_DEBUG(logger, "Previous poll has not answered yet; skipping this tick");
        return;
    }
    LOG_INFO(logger, "sessionPolling callback. Current Poll number {}", fCurrentOnDemandPollingCount);
    // Incremented before use, so the first poll is number 1, although the line above logs 0 for
    // it. The number travels with the request to be checked against the limit on return.
    const auto pollNumber = ++fCurrentOnDemandPollingCount;
    fPolling.pollInFlight = true;
    callInBackground(
        this,
        [sessionService = skyloomSessionService, request = fPolling.describeRequest] {
            return sessionService->describeUserSessionAsync(request).sessionModel();
        },
        [this, pollNumber, reservation = fPolling.reservation](BackgroundOutcome<UserSessionModel> outcome) {
            // Checked before fPolling is touched: by now it may belong to a newer wait, and
            // clearing that wait's flag would let its polls overlap.
            if (isStale(reservation)) {
                return;
            }
            fPolling.pollInFlight = false;
            pollAnswered(pollNumber, std::move(outcome.value), outcome.error);
        });
}

void AppLaunchViewController::pollAnswered(std::int64_t pollNumber, std::optional<UserSessionModel> sessionModel,
                                           std::exception_ptr error) {
    if (!fIsSessionPollingInProgress) {
        return;
    }
    // One failed poll ends the wait; there is no retry. callInBackground delivers either a value
    // or an error, so beyond this block sessionModel holds a value.
    if (error) {
        LOG_WARNING(logger, "Failed while polling session: {}", describeFailure(error));
        stopSessionPolling(true);
        return;
    }
    const auto& status = sessionModel->instanceStatus;
    if (status && isEqualIgnoringCase(*status, K::sessionStateActive)) {
        LOG_INFO(logger, "Instance's state is ACTIVE, performing PreSessionHandoff");
        instanceBecameActive();
        return;
    }
    if (status && isEqualIgnoringCase(*status, K::sessionStateCreating)) {
        // With maxRetries at 25, poll 25 still goes on waiting and poll 26, if the instance is
        // still being created, gives up.
        if (pollNumber <= fPolling.limits.maxRetries) {
            LOG_INFO(logger, "Instance still in CREATING state, continuing to poll. Current Poll number {}",
                     pollNumber);
            showRemainingPollingTime();
            return;
        }
        LOG_WARNING(logger, "On-Demand polling timed out. Reverting to Error Page");
        stopSessionPolling(true);
        return;
    }
    // A status that is missing altogether also ends here.
    LOG_WARNING(logger, "Instance not in expected state: {}. Reverting to Error Page", optionalText(status));
    stopSessionPolling(true);
}

// The first poll that sees the instance active ends the ticking, so exactly
// one launch request and one hand-off follow.
void AppLaunchViewController::instanceBecameActive() {
    // Invalidated but kept in fPolling, and the in-progress flag stays set: stopSessionPolling
    // clears both once the launch has failed or the hand-off is over.
    fPolling.timer->invalidate();
    const auto& parameters = fPolling.parameters;
    LaunchUserSessionRequest request{
        parameters.apiEndpoint, parameters.csrfToken, fPolling.applicationId, parameters.cookies, true,
        parameters.fleetName};
    callInBackground(
        this,
        [sessionService = skyloomSessionService, request] { return sessionService->launchUserSessionAsync(request); },
        [this, reservation = fPolling.reservation](BackgroundOutcome<LaunchUserSessionResponse> outcome) {
            if (isStale(reservation)) {
                return;
            }
            if (outcome.error) {
                LOG_WARNING(logger, "Failed while polling session: {}", describeFailure(outcome.error));
                stopSessionPolling(true);
                return;
            }
            // From here voidReservation returns early, so leaving the page no longer calls the
            // session off. The hand-off runs its callback after a failed start too, which is why
            // stopSessionPolling looks at the launch flag.
            fReservation.reset();
            preSessionHandoff(*outcome.value, [this] { stopSessionPolling(false); });
        });
}

// Ends the wait. With isError it also gives up the reservation, lets the user launch again and
// shows the error page; without it, the hand-off has already settled the outcome.
void AppLaunchViewController::stopSessionPolling(bool isError) {
    hideLoadingPage();
    // After a successful start the launch flag is still set, and a plain loading page replaces the
    // polling one. After a failed start preSessionHandoff has cleared the flag, so no loading page
    // covers the error page.
    if (currentUserContext()->isAppLaunchStreamingInProgress() && !isError) {
        showLoadingPage(TranslationLabels(TranslationLabels::Loading).localized(), false, "");
    }
    fIsSessionPollingInProgress = false;
    if (fPolling.timer) {
        fPolling.timer->invalidate();
        fPolling.timer.reset();
    }
    if (!isError) {
        return;
    }
    fReservation.reset();
    // launchApplication refuses clicks while this is set, so it must be cleared for the user to
    // try again.
    currentUserContext()->setIsAppLaunchStreamingInProgress(false);
    leaveDroppedSessionThen(fArrivalReconnects, [this] {
        showErrorPage(TranslationErrorMessages(TranslationErrorMessages::ReserveInstanceErrorTitleMessage).localized(),
                      TranslationErrorMessages(TranslationErrorMessages::ReserveInstanceOnDemandPollingFailureMessage)
                          .localized());
    });
}

// The overlay's title: what is happening and how long it is expected to take, counted down with the percentage over
// the same span; once that span ran out, the overlay's warning and at most how long the page goes on waiting.
void AppLaunchViewController::showRemainingPollingTime() {
    const auto& limits = fPolling.limits;
    const auto* overlay = transitionView();
    const bool counting = overlay && overlay->hasTimer();
    const auto span = limits.estimatedSeconds.value_or(limits.timeoutSeconds);
    std::int64_t remaining = 0;
    auto wording = TranslationMessages::ReserveInstanceOnDemandRemainingTimeMessage;
    if (counting) {
        // With an estimate of 90 s and 30.7 s elapsed, the cast drops the fraction and 60 s
        // remain, shown as 1:00.
        remaining = std::max<std::int64_t>(0, span - static_cast<std::int64_t>(overlay->elapsedTime()));
        if (limits.estimatedSeconds) {
            wording = TranslationMessages::ReserveInstanceOnDemandEstimatedTimeMessage;
        }
    } else {
        // The poll after the last allowed one gives up, which may come up to two intervals after the portal's limit;
        // the user is never promised more than that limit, nor more than was left of it when the count ran out.
        remaining =
            std::clamp<std::int64_t>((limits.maxRetries + 1 - fCurrentOnDemandPollingCount) * limits.intervalSeconds, 0,
                                     std::max<std::int64_t>(0, limits.timeoutSeconds - span));
    }
    // Seconds are padded to two digits, minutes are not: 65 s gives 1:05.
    const auto clock = QStringLiteral("%1:%2").arg(remaining / 60).arg(remaining % 60, 2, 10, QLatin1Char('0'));
    const bool warn = !counting && overlay && !isBlank(overlay->progressWarningText());
    const auto heading = warn ? overlay->progressWarningText()
                              : TranslationLabels(TranslationLabels::AppLauncherSessionStartingMessage).localized();
    const auto remainingText =
        replacingOccurrences(TranslationMessages(wording).localized(), "{0}", clock.toStdString());
    updateLoadingPage(LoadingViewModel(heading + "\n" + remainingText));
}

} // namespace skyloom
