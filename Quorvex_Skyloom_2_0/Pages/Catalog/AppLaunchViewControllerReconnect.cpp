#include "Pages/Catalog/AppLaunchViewController.h"

#include "Core/CurrentUserContext.h"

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

} // namespace skyloom
