#include "Pages/Catalog/AppLaunchViewController.h"

#include "Controls/TransitionView.h"
#include "Core/CurrentUserContext.h"
#include "Core/ISkyloomClientManager.h"
#include "Errors/ApplicationError.h"
#include "Errors/ErrorViewModel.h"
#include "Localization/LocalizedText.h"
#include "Navigation/INavigationController.h"
#include "Navigation/INavigationWindowController.h"
#include "Pages/Catalog/BackgroundCall.h"

#include "Session/ISkyloomSessionService.h"

#include <QDateTime>

namespace skyloom {

// ---- Launching from a tile or the portal, and the waits the user may cancel -----------------------------------------

// A session reserved for a page the user has left must not start streaming
// later: the user has moved on (home, another page, a new catalog request).
void AppLaunchViewController::voidReservation() {
    if (!fReservation) {
        return;
    }
    LOG_INFO(logger, "The session being reserved is voided; it will not be streamed");
    fReservation.reset();
    if (fPolling.timer) {
        fPolling.timer->invalidate();
    }
    fPolling = Polling{};
    fIsSessionPollingInProgress = false;
    currentUserContext()->setIsAppLaunchStreamingInProgress(false);
    hideLoadingPage();
}

// The user gave up waiting (for the portal, or for the on-demand instance):
// the reservation is voided as when the page is left, and whatever the page
// still had under way (a catalog request, a launch, a poll) counts for
// nothing. The catalog is shown again and waits for a click; before any
// catalog arrived there is nothing to show, and the user goes back to the
// start.
void AppLaunchViewController::cancelWait() {
    LOG_INFO(logger, "The user cancelled the wait on the catalog page");
    voidReservation();
    ++fArrival;
    currentUserContext()->setIsAppLaunchStreamingInProgress(false);
    hideLoadingPage();
    if (hasApplications()) {
        showCatalogs(fArrivalReconnects);
        return;
    }
    const auto goHome = [this] {
        try {
            windowController()->navigator()->navigateHome();
        } catch (const std::exception& error) {
            LOG_ERROR(logger, "Cannot go home after a cancelled wait: {}", error.what());
        }
    };
    leaveDroppedSessionThen(fArrivalReconnects, goHome);
}

void AppLaunchViewController::launchApplication(const CatalogApplicationEntity& catalogApp) {
    const auto name = catalogApp.appName();
    LOG_INFO(logger, "appItem: {} selected to be launched", name);
    const auto context = currentUserContext();
    if (context->isAppLaunchStreamingInProgress()) {
        LOG_WARNING(logger, "Application Launch is In Progress. Failed to launch application: {}.", name);
        return;
    }
    context->setApplicationClickTimeInUtc(static_cast<double>(QDateTime::currentMSecsSinceEpoch()));
    if (context->hasInstanceStatus()) {
        // The running session's agent starts the application.
        callInBackground(
            this,
            [clientManager = skyloomClientManager(), name] {
                clientManager->launchAppAsync(name, std::nullopt);
                return true;
            },
            [this, name](BackgroundOutcome<bool> outcome) {
                if (outcome.error) {
                    LOG_WARNING(logger, "Failed to launch application: {}.", name);
                }
            });
        return;
    }
    context->setIsAppLaunchStreamingInProgress(true);
    showLoadingPage(TranslationLabels(TranslationLabels::Loading).localized(), false, "");
    offerCancelOnLoadingPage([this] { cancelWait(); });
    openUserSession(name, [this](std::exception_ptr error) {
        LOG_WARNING(logger, "Failed to reserve session for the user.");
        currentUserContext()->setIsAppLaunchStreamingInProgress(false);
        hideLoadingPage();
        goToErrorPage(error);
    });
}

void AppLaunchViewController::openUserSession(const std::optional<std::string>& appId, ErrorHandler onError) {
    LOG_INFO(logger, "Launching user session");
    const auto reservation = fArrival;
    RequestParameters parameters;
    try {
        parameters = getRequestParameters();
    } catch (...) {
        onError(std::current_exception());
        return;
    }
    fReservation = reservation;
    LaunchUserSessionRequest request{parameters.apiEndpoint, parameters.csrfToken, appId, parameters.cookies, true,
                                     parameters.fleetName};
    callInBackground(
        this,
        [sessionService = skyloomSessionService, request] { return sessionService->launchUserSessionAsync(request); },
        [this, reservation, parameters, appId, onError](BackgroundOutcome<LaunchUserSessionResponse> outcome) {
            if (isStale(reservation)) {
                return;
            }
            if (outcome.error) {
                fReservation.reset();
                onError(outcome.error);
                return;
            }
            const auto& response = *outcome.value;
            if (response.initSessionPolling) {
                LOG_INFO(logger, "Instance is in CREATING state.");
                initSessionPolling(response.userSession, parameters, appId);
                return;
            }
            fReservation.reset();
            preSessionHandoff(response, [] {});
        });
}

void AppLaunchViewController::preSessionHandoff(const LaunchUserSessionResponse& response, std::function<void()> done) {
    LOG_TRACE(logger, "Initiate preSessionHandoff");
    // The session is being handed to streaming: it can no longer be called off here.
    if (auto* overlay = transitionView()) {
        overlay->hideCancelButton();
    }
    currentUserContext()->updateUserSession(
        response.gatewayEndpoint, response.isImageBuilder, response.isOnDemand, response.applicationId,
        response.stovraStorageAccessInformation, response.oAuth2StorageAccessInformation, response.reconnectEndpoint,
        response.isLifecycleHookEnabled, response.userSession, response.preSessionData);
    struct Handoff {
        std::exception_ptr failure;
    };
    callInBackground(
        this,
        [clientManager = skyloomClientManager(), appId = response.applicationId, logger = logger] {
            Handoff handoff;
            try {
                clientManager->startStreaming(appId);
                return handoff;
            } catch (...) {
                handoff.failure = std::current_exception();
            }
            LOG_ERROR(logger, "Failed to start streaming window. Stopping streaming");
            const auto stopped = clientManager->stopStreaming(false, false);
            if (!stopped.success) {
                LOG_ERROR(logger,
                          "stopStreaming failed before navigating to error page in AppLaunchViewController. "
                          "error: {}",
                          stopped.errorMessage.value_or("(Null)"));
            }
            return handoff;
        },
        [this, done = std::move(done)](BackgroundOutcome<Handoff> outcome) {
            const auto failure = outcome.error ? outcome.error : outcome.value->failure;
            if (!failure) {
                currentUserContext()->forgetFailedStart();
                done();
                return;
            }
            // The launch is over and its session never streamed: a later
            // click starts a new launch.
            currentUserContext()->setIsAppLaunchStreamingInProgress(false);
            currentUserContext()->abandonFailedStart();
            hideLoadingPage();
            std::string description;
            bool refused = false;
            try {
                std::rethrow_exception(failure);
            } catch (const ApplicationError& error) {
                description = error.errorDescription();
                refused = error.key() == TranslationErrorMessages(TranslationErrorMessages::SessionRefusedByInstance);
            } catch (...) {
                description = TranslationErrorMessages(TranslationErrorMessages::UnexpectedErrorOccured).localized();
            }
            auto model =
                std::make_shared<ErrorViewModel>(TranslationLabels(TranslationLabels::ApplicationError).localized(),
                                                 description, ReturnAction::navigateHome);
            // The text sends the user to the portal to sign in again: the page offers the way there.
            model->errorOffersPortal = refused;
            navigateToErrorPage(model);
            done();
        });
}

} // namespace skyloom
