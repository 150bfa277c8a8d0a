#include "ClientManager/SkyloomClientManager.h"

#include "Constants/K.h"
#include "Errors/ErrorViewModel.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Navigation/NavParam.h"
#include "Pages/Catalog/IAppLaunchViewController.h"
#include "Pages/IPreSessionViewController.h"
#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"
#include "Utilities/StringExtensions.h"

#include <utility>

namespace skyloom {

// ---- Reconnect, stop and close --------------------------------------------------------

ViewerCommandResult SkyloomClientManager::stopStreaming(bool endSession, bool shouldNavigateHome) {
    return mirelViewerOrchestrator->stopStreaming(endSession, shouldNavigateHome);
}

void SkyloomClientManager::reconnectOnMainThread(const ViewerDisconnectEvent& disconnect) {
    performOnMainThread([self = shared_from_this(), disconnect] { self->reconnect(disconnect); });
}

// The question names the same cause as the text left over the streaming window it covers: a reconnect answered with
// an HTTP error status is the service's failure, not the network's.
void SkyloomClientManager::reconnect(const ViewerDisconnectEvent& disconnect) {
    const bool transport = disconnect.reason() == ViewerDisconnectReason::TransportError;
    const std::string key = disconnect.answeredWithError() ? "ReconnectAfterServiceError"
                            : transport                    ? "DisconnectedDueToTransportError"
                                                           : "DisconnectedDueToInactivity";
    skyloomClientWindowManager()->showReconnectAlert(
        TranslationMessages::localize(key, key),
        [weakSelf = weak_from_this(), session = currentUserContext->sessionNumber()](bool reconnectChosen) {
            if (const auto self = weakSelf.lock()) {
                self->onReconnectAnswered(reconnectChosen, session);
            }
        });
}

// The client may have begun to quit, or a newer session begun, while the alert was open.
void SkyloomClientManager::onReconnectAnswered(bool reconnectChosen, std::uint64_t session) {
    if (fQuitting || fQuitWithoutAsking || currentUserContext->sessionNumber() != session) {
        LOG_INFO(logger, "The reconnect question was answered after the client began to quit or a newer session began");
        return;
    }
    if (!reconnectChosen) {
        const auto result = mirelViewerOrchestrator->stopStreaming(false, true);
        if (!result.success) {
            LOG_ERROR(logger, "IdleDisconnectAlert::stopStreaming failed. error: {}",
                      result.errorMessage.value_or("(Null)"));
        }
        return;
    }
    // Either page that starts the session again is told it reconnects, and the mark says the dropped session still
    // stands until it stops: a reconnect that fails there stops it once, whichever page it failed on.
    const auto windowManager = skyloomClientWindowManager();
    const auto endpoint = currentUserContext->reconnectEndpoint().value_or("");
    currentUserContext->setIsReconnect(true);
    try {
        if (!isBlank(endpoint)) {
            windowManager->navigate(K::preSessionRoute,
                                    {NavParam(K::navParamUrl, endpoint), NavParam(K::navParamReconnect, true)});
            return;
        }
        windowManager->navigate(K::appLauncherRoute, {NavParam(K::navParamReconnect, true)});
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Navigation to app-launcher/pre-session controller failed: {}", error.what());
    }
}

void SkyloomClientManager::withdrawReconnectOffer() const {
    performOnMainThread([windowManager = skyloomClientWindowManager()] {
        if (windowManager) {
            windowManager->closeReconnectAlert();
        }
    });
}

// A close acts only on the session it was made for: while the portal call of
// "End session" runs, the user may already start the next session from the
// catalog, whose state, timers, windows and page the earlier close must leave
// alone. The closing session's timers therefore stop at once, while it surely
// is the current one (the session-time reminder with the health check, so that
// a reminder of a closed session never shows up over the next one), and the
// rest runs only while no newer session has begun. What the portal call needs
// is taken now too: read when the task runs, it could be the next sign-in's.
void SkyloomClientManager::closeSession(bool endSession, bool shouldNavigateHome) {
    if (endSession) {
        std::lock_guard lock(fMutex);
        fSessionApplicationName.reset();
    }
    userSettingsCategoryProvider->reset();
    healthCheckManager->stopHealthCheck();
    sessionTimeManager->cancelReminder();
    withdrawReconnectOffer();
    // A catalog page waiting for the instance of this session, to reconnect it, must not bring back a session the
    // user has left; it hears of the stop before the close shows any page.
    performOnMainThread([windowManager = skyloomClientWindowManager()] {
        if (const auto catalog = std::dynamic_pointer_cast<IAppLaunchViewController>(
                windowManager ? windowManager->getCurrentViewController() : nullptr)) {
            catalog->streamedSessionStopped();
        }
    });
    const auto session = currentUserContext->sessionNumber();
    std::optional<EndUserSessionRequest> request;
    if (endSession) {
        const auto apiEndpoint = currentUserContext->apiEndpoint();
        const auto csrfToken = currentUserContext->csrfToken();
        if (apiEndpoint && csrfToken) {
            request = EndUserSessionRequest{*apiEndpoint, *csrfToken, currentUserContext->cookies()};
        }
    }
    ++fClosesUnderWay;
    ++fClosesBegun;
    fEndsUnderWay += request ? 1 : 0;
    if (request && shouldNavigateHome) {
        performOnMainThread([self = shared_from_this(), session] { self->showEndingUnderWay(session); });
    }
    WaitingThreadPool::shared().start([self = shared_from_this(), endSession, shouldNavigateHome, session,
                                       request = std::move(request),
                                       reason = std::exchange(fReasonOfNextClose, std::nullopt)] {
        self->closeSessionTask(endSession, shouldNavigateHome, session, request, reason);
    });
}

// A newer session that began before the call left means the portal's sign-in is now that session's: ending it would
// end the session the user just started, so the call is left out.
void SkyloomClientManager::closeSessionTask(bool endSession, bool shouldNavigateHome, std::uint64_t session,
                                            const std::optional<EndUserSessionRequest>& request,
                                            const std::optional<std::string>& reason) {
    std::optional<std::string> redirectUrl = std::string();
    bool leftToOtherSignIn = false;
    if (endSession) {
        if (!request) {
            LOG_INFO(logger, "No sign-in to end on the portal");
        } else if (currentUserContext->sessionNumber() != session) {
            LOG_INFO(logger, "A newer session began before the earlier one was ended; the portal is not called");
            // Of the same sign-in, the newer session is the one the portal would end; of another, the earlier session
            // goes on running on the service, which the user must hear of.
            leftToOtherSignIn = signedInElsewhere(*request);
            if (leftToOtherSignIn) {
                LOG_WARNING(logger, "The newer session belongs to another sign-in: the earlier one may still run");
                redirectUrl.reset();
            }
        } else {
            redirectUrl = endUserSession(*request);
        }
        if (!currentUserContext->endSessionState(session)) {
            LOG_INFO(logger, "A newer session began while the earlier one was ending; its state is kept");
        }
    }
    const bool handedBack =
        performOnMainThread([self = shared_from_this(), endSession, shouldNavigateHome, redirectUrl, session, reason,
                             callsPortal = request.has_value(), leftToOtherSignIn] {
            self->fEndsUnderWay -= callsPortal ? 1 : 0;
            self->fEndLeftToOtherSignIn = leftToOtherSignIn;
            self->finishClose(endSession, shouldNavigateHome, redirectUrl, session, reason);
            self->fEndLeftToOtherSignIn = false;
        });
    if (!handedBack) {
        LOG_INFO(logger, "A close finished after the application ended; nothing is handed back");
    }
}

bool SkyloomClientManager::signedInElsewhere(const EndUserSessionRequest& request) const {
    const auto apiEndpoint = currentUserContext->apiEndpoint();
    const auto csrfToken = currentUserContext->csrfToken();
    return !apiEndpoint || !csrfToken || *apiEndpoint != request.apiEndpoint ||
           csrfToken->TokenValue != request.csrtToken.TokenValue;
}

// The portal may take its time to end the session: the user sees at once where the session leaves them, with the
// ending under way above it, and its outcome when it comes. A quit waiting for its closes says so itself.
void SkyloomClientManager::showEndingUnderWay(std::uint64_t session) {
    if (currentUserContext->sessionNumber() != session || fQuitQuestionOpen || fQuitAfterClose || fQuitting) {
        return;
    }
    const auto windowManager = skyloomClientWindowManager();
    returnToSessionOrigin(windowManager);
    windowManager->showProgressNotice(TranslationLabels::localize("EndSession", "End Session"),
                                      TranslationMessages::localize("EndingSession", "Ending your session…"));
    fEndingShownFor = session;
}

bool SkyloomClientManager::takeEndingShown(std::uint64_t session) {
    if (fEndingShownFor != session) {
        return false;
    }
    fEndingShownFor.reset();
    if (!fQuitAfterClose) {
        skyloomClientWindowManager()->closeProgressNotice();
    }
    return true;
}

std::optional<std::string> SkyloomClientManager::endUserSession(const EndUserSessionRequest& request) {
    LOG_INFO(logger, "Call skyloomSessionService.endUserSession");
    try {
        const auto response = skyloomSessionService->endUserSession(request);
        auto redirectUrl = response.endSessionModel().redirectURL.value_or("");
        LOG_DEBUG(logger, "endUserSession returned redirectUrl: {} after end session", loggedUrl(redirectUrl));
        return redirectUrl;
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "skyloomSessionService.endUserSession failed: {}", error.what());
        return std::nullopt;
    }
}

// The portal's redirect belongs to the ended session and opens whatever came
// after it; the windows and the page belong to the session now current. A
// session the portal could not end may still run on the service, and the user
// is told so, above the page the close brings back (shown before, the alert
// would end up under the main window, and the close would look like a
// success), as is the reason the client stopped the session for. A quit that
// waited for the close comes last; once a quit has been let go, a close
// finishing shows no page of its own. An "End session" whose page came back
// when it began brings only its outcome.
void SkyloomClientManager::finishClose(bool endSession, bool shouldNavigateHome,
                                       const std::optional<std::string>& redirectUrl, std::uint64_t session,
                                       const std::optional<std::string>& reason) {
    --fClosesUnderWay;
    if (fQuitting) {
        LOG_INFO(logger, "A close finished after the quit was let go");
        return;
    }
    const auto windowManager = skyloomClientWindowManager();
    const bool stillCurrent = currentUserContext->sessionNumber() == session;
    const bool pageShown = takeEndingShown(session);
    if (stillCurrent) {
        windowManager->closeModalWindow();
        windowManager->closeSwitchUserWindow();
    }
    if (endSession && redirectUrl && !isBlank(*redirectUrl)) {
        LOG_INFO(logger, "Redirecting to: {} after end session", loggedUrl(*redirectUrl));
        if (const auto url = parsedUrl(*redirectUrl); !url) {
            LOG_WARNING(logger, "Cannot open redirect url in system browser as it is invalid");
        } else if (!uiUtilityInUse()->openHttpOrHttpsUrl(*url)) {
            LOG_WARNING(logger, "Could not launch url: {}", loggedUrl(*redirectUrl));
        }
    }
    const bool endFailed = endSession && !redirectUrl;
    const bool quitMayRun = fClosesUnderWay == 0 && fClosesBegun > fQuitWaitsForClosesAfter;
    if (auto quit = quitMayRun ? takeWaitingQuit() : nullptr) {
        if (endFailed) {
            fQuitting = true;
            quitTellingEndFailed(std::move(quit));
        } else {
            quit();
        }
        return;
    }
    showPageAfterClose(windowManager, shouldNavigateHome && !pageShown, stillCurrent);
    if (endFailed) {
        tellEndFailed(nullptr);
    }
    if (reason && stillCurrent) {
        tellStopReason(*reason);
    }
}

void SkyloomClientManager::tellEndFailed(std::function<void()> done) {
    const auto message =
        fEndLeftToOtherSignIn
            ? TranslationMessages::localize("EndSessionLeftToOtherSignIn",
                                            "Your earlier session was not ended, because a new sign-in began before it "
                                            "could be. It may still be running on the service: sign in to that "
                                            "account and end the session.")
            : TranslationMessages::localize("EndSessionFailed",
                                            "Your session could not be ended on the service and may still be running. "
                                            "Check your network connection, then sign in again and end the session.");
    skyloomClientWindowManager()->showAlert(TranslationLabels::localize("EndSessionFailedTitle", "Session not ended"),
                                            message, std::move(done));
}

void SkyloomClientManager::quitTellingEndFailed(std::function<void()> quit) {
    if (!fQuitWithoutAsking) {
        tellEndFailed(std::move(quit));
        return;
    }
    LOG_WARNING(logger, "The session could not be ended on the service and may still be running");
    quit();
}

void SkyloomClientManager::showPageAfterClose(const std::shared_ptr<ISkyloomClientWindowManager>& windowManager,
                                              bool shouldNavigateHome, bool stillCurrent) {
    if (!stillCurrent) {
        LOG_INFO(logger, "A newer session began while the earlier one was closing; its windows and page are kept");
        return;
    }
    if (!shouldNavigateHome) {
        return;
    }
    returnToSessionOrigin(windowManager);
}

// Leaving a session, whether it keeps running on the service or was ended
// there, leaves the user signed in at the portal: the user goes back to the
// page the session was started from, the catalog or the portal page, as it was
// left. Its applications then start a new launch rather than asking the
// stopped session. A session started elsewhere goes home.
void SkyloomClientManager::returnToSessionOrigin(const std::shared_ptr<ISkyloomClientWindowManager>& windowManager) {
    const auto page = windowManager->getCurrentViewController();
    if (!std::dynamic_pointer_cast<IAppLaunchViewController>(page) &&
        !std::dynamic_pointer_cast<IPreSessionViewController>(page)) {
        try {
            windowManager->navigateHome();
        } catch (const std::exception& error) {
            LOG_ERROR(logger, "navigation after close/end session failed: {}", error.what());
        }
        return;
    }
    LOG_INFO(logger, "Returning to the page the session was started from");
    currentUserContext->clearUserSession();
    currentUserContext->setIsAppLaunchStreamingInProgress(false);
    windowManager->hideLoadingPage();
    windowManager->showMainWindow();
}

// Asked before the quit, the user may also cancel it: nothing then waits for a close. A close already under way
// (an "End session" whose portal call has not answered) is waited for as well, so that the client never quits
// before the portal heard of it. The quit is armed only once the question is answered: a close finishing while it is
// open must not quit past the user's answer. A session the user chose to leave is waited for until its own close has
// finished, not only the closes that were under way before. A session that ended while the question was open leaves
// nothing to ask about: the quit goes on. A repeated request while the quit waits shows its notice again, so the user
// sees why nothing else happens; it never starts a second quit, nor does one while the question or the quit's last
// alert is open.
void SkyloomClientManager::requestQuit(std::function<void()> quit) {
    if (fQuitting || fQuitQuestionOpen) {
        LOG_INFO(logger, "Quit already requested: still waiting for the answer or for the last alert");
        return;
    }
    if (fQuitAfterClose) {
        LOG_INFO(logger, "Quit already requested: still waiting for the session to close");
        showQuitNotice();
        return;
    }
    const ViewerLeaveSessionQuestion question{TranslationLabels::localize("QuitSkyloom", "Quit Skyloom"),
                                              TranslationLabels::localize("EndSessionAndQuit", "End session and quit"),
                                              TranslationLabels::localize("DisconnectAndQuit", "Disconnect and quit")};
    fQuitQuestionOpen = true;
    viewer()->leaveSession(question, false,
                           [weakSelf = weak_from_this(), closesBeforeQuestion = fClosesBegun,
                            quit = std::move(quit)](ViewerLeaveSessionChoice choice) mutable {
                               const auto self = weakSelf.lock();
                               if (!self) {
                                   return;
                               }
                               self->fQuitQuestionOpen = false;
                               // A quit the system asked for meanwhile took this one's place.
                               if (!self->fQuitWithoutAsking && !self->fQuitting) {
                                   self->onQuitQuestionAnswered(choice, closesBeforeQuestion, std::move(quit));
                               }
                           });
}

void SkyloomClientManager::onQuitQuestionAnswered(ViewerLeaveSessionChoice choice, std::uint64_t closesBeforeQuestion,
                                                  std::function<void()> quit) {
    switch (choice) {
    case ViewerLeaveSessionChoice::noSession:
        if (fClosesUnderWay > 0) {
            LOG_INFO(logger, "Quitting once the session being closed is closed");
            fQuitWaitsForClosesAfter = 0;
            quitAfterCloses(std::move(quit));
            return;
        }
        LOG_INFO(logger, "Quitting: no session is running");
        quit();
        return;
    case ViewerLeaveSessionChoice::cancel:
        LOG_INFO(logger, "Quit cancelled: the session goes on");
        return;
    case ViewerLeaveSessionChoice::endSession:
    case ViewerLeaveSessionChoice::disconnect:
        if (fClosesUnderWay == 0 && fClosesBegun > closesBeforeQuestion) {
            LOG_INFO(logger, "Quitting: the session is closed");
            quit();
            return;
        }
        LOG_INFO(logger, "Quitting once the session is closed");
        fQuitWaitsForClosesAfter = closesBeforeQuestion;
        quitAfterCloses(std::move(quit));
        return;
    }
}

// The system asks the client to end at a logout or a service's stop, and kills it a few seconds later: nobody is
// there to answer a question, so none is asked. The session is left as Disconnect leaves it, running on the service
// for the user to reconnect to later (ending it is the user's choice, not the desktop's), and the client quits once
// the closes under way have finished, or at a short deadline. A quit of the user's that waits for its closes, or
// whose last alert is open, gives way to this one: it ends the same application.
void SkyloomClientManager::quitLeavingSession(std::function<void()> quit) {
    fQuitWithoutAsking = true;
    if (fQuitting) {
        LOG_INFO(logger, "Quitting now: the quit was let go already");
        quit();
        return;
    }
    takeWaitingQuit();
    const auto closesBefore = fClosesBegun;
    if (viewer()->disconnectWithoutAsking(false)) {
        LOG_INFO(logger, "The running session was left as Disconnect leaves it");
    }
    if (fClosesUnderWay == 0) {
        if (closesBefore == fClosesBegun) {
            LOG_INFO(logger, "Quitting: no session is running");
        } else {
            LOG_INFO(logger, "Quitting: the session is closed");
        }
        quit();
        return;
    }
    LOG_INFO(logger, "Quitting once the sessions being closed are closed, within {} s", unaskedQuitDeadlineInSecs);
    fQuitWaitsForClosesAfter = 0;
    quitAfterCloses(std::move(quit), unaskedQuitDeadlineInSecs);
}

bool SkyloomClientManager::quitHasBegun() const {
    return fQuitQuestionOpen || fQuitting || fQuitWithoutAsking || fQuitAfterClose != nullptr;
}

// A portal that answers slowly but steadily would hold the quit for as long as it likes: past the deadline the
// client quits anyway, and a session still being ended may go on running on the service, which the user is told.
void SkyloomClientManager::quitAfterCloses(std::function<void()> quit, double deadlineInSecs) {
    fQuitAfterClose = std::move(quit);
    fQuitDeadlineInSecs = deadlineInSecs;
    showQuitNotice();
    fQuitDeadline = timerFactory->scheduledTimer("quitDeadline", deadlineInSecs, false,
                                                 [weakSelf = weak_from_this()](ISkyloomTimer&) {
                                                     if (const auto self = weakSelf.lock()) {
                                                         self->quitPastDeadline();
                                                     }
                                                 });
}

void SkyloomClientManager::showQuitNotice() {
    const auto message = fEndsUnderWay > 0 ? TranslationMessages::localize("EndingSession", "Ending your session…")
                                           : TranslationLabels::localize("TransitionTextDisconnecting");
    skyloomClientWindowManager()->showProgressNotice(TranslationLabels::localize("QuitSkyloom", "Quit Skyloom"),
                                                     message);
}

std::function<void()> SkyloomClientManager::takeWaitingQuit() {
    if (!fQuitAfterClose) {
        return nullptr;
    }
    if (const auto deadline = std::exchange(fQuitDeadline, nullptr)) {
        deadline->invalidate();
    }
    skyloomClientWindowManager()->closeProgressNotice();
    return std::exchange(fQuitAfterClose, nullptr);
}

void SkyloomClientManager::quitPastDeadline() {
    auto quit = takeWaitingQuit();
    if (!quit) {
        return;
    }
    fQuitting = true;
    if (fEndsUnderWay == 0) {
        LOG_WARNING(logger, "The session did not close within {} s; quitting without waiting", fQuitDeadlineInSecs);
        quit();
        return;
    }
    LOG_WARNING(logger, "The portal did not end the session within {} s; quitting, the session may still run",
                fQuitDeadlineInSecs);
    quitTellingEndFailed(std::move(quit));
}

void SkyloomClientManager::cancelLogon() {
    mirelViewerOrchestrator->cancelLogon();
}

void SkyloomClientManager::stopStreaming(bool shouldNavigateHome) {
    LOG_INFO(logger, "Stop streaming");
    const auto result = mirelViewerOrchestrator->stopStreaming(false, shouldNavigateHome);
    if (!result.success) {
        LOG_ERROR(logger, "mirelViewerOrchestrator stopStreaming failed. error: {}",
                  result.errorMessage.value_or("(nil)"));
    }
}

// The user opened a link to see its portal page: the main window comes forward with it, as showMainWindow() brings it,
// restored if the user put it away and with the token of the start that brought the link.
void SkyloomClientManager::navigateToPreSession(const std::string& url) {
    const auto windowManager = skyloomClientWindowManager();
    windowManager->navigate(K::preSessionRoute, {NavParam("url", url)});
    windowManager->showMainWindow();
}

void SkyloomClientManager::navigateToErrorPage(const std::string& errorTitle, const std::string& errorDescription) {
    auto model = std::make_shared<ErrorViewModel>(errorTitle, errorDescription, ReturnAction::navigateHome);
    model->errorTroubleshootingEnabled = true;
    try {
        skyloomClientWindowManager()->navigate(K::errorPageRoute, {NavParam("errorModel", model)});
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Navigation to error page failed: {}", error.what());
    }
}

} // namespace skyloom
