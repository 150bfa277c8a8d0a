#include "Pages/Catalog/AppLaunchViewController.h"

#include "Core/CurrentUserContext.h"
#include "Core/ISkyloomClientManager.h"
#include "Navigation/INavigationWindowController.h"
#include "Pages/Catalog/BackgroundCall.h"

namespace skyloom {

// ---- Leaving the dropped session of a reconnect ---------------------------------------------------------------------

// The session being reconnected stopped while the page waited for its
// instance (the user closed its window): the wait ends as the overlay's Cancel
// ends it, without a second stop, and the close decides which page comes next.
void AppLaunchViewController::streamedSessionStopped() {
    if (!fReservation) {
        return;
    }
    LOG_INFO(logger, "The session being reconnected was left; the wait for its instance is cancelled");
    voidReservation();
    ++fArrival;
}

// A reconnect that does not bring the dropped session back (cancelled, no session left to reconnect, or the instance
// never came back) leaves it as a failed reconnect does: its window must not stay up over a catalog shown in a hidden
// main window.
void AppLaunchViewController::showCatalogs(bool reconnect) {
    leaveDroppedSessionThen(reconnect, [this] { showCatalogsOrError(); });
}

void AppLaunchViewController::arrivalFailed(bool reconnect, std::exception_ptr error) {
    currentUserContext()->setIsAppLaunchStreamingInProgress(false);
    hideLoadingPage();
    leaveDroppedSessionThen(reconnect, [this, error] { goToErrorPage(error); });
}

// The dropped session is stopped exactly once whichever way its reconnect fails: a session still standing is stopped
// here, one already stopped some other way (the user closed its window, which clears the reconnect mark) is not. Its
// record goes with it, so that a tile starts a new launch instead of asking the stopped session. The main window was
// put away while the session streamed; the page the user is sent to must be seen, so it comes back, after the stop.
void AppLaunchViewController::leaveDroppedSessionThen(bool reconnect, std::function<void()> next) {
    if (!reconnect) {
        next();
        return;
    }
    auto showWindowThen = [this, next = std::move(next)] {
        if (const auto window = windowController()) {
            window->restoreWindow();
        }
        next();
    };
    if (!currentUserContext()->isReconnect()) {
        showWindowThen();
        return;
    }
    stopStreamingThen([this, showWindowThen = std::move(showWindowThen)] {
        currentUserContext()->clearUserSession();
        showWindowThen();
    });
}

void AppLaunchViewController::stopStreamingThen(std::function<void()> next) {
    callInBackground(
        this, [clientManager = skyloomClientManager()] { return clientManager->stopStreaming(false, false); },
        [next = std::move(next)](BackgroundOutcome<ViewerCommandResult>) { next(); });
}

} // namespace skyloom
