/*
 * Puts each alert into a new box and shows it in one reused floating window.
 * showSessionAlertWindow reads the item and creates the box, then a main-thread task fills in the
 * text, starts any countdown and passes the box to show. configure has to come first, since
 * without a factory an alert is only logged. Tasks hold the controller weakly, so one that runs
 * after its end does no more than delete its box.
 */
#include "Notifications/SessionAlertWindowController.h"

#include "Interfaces/IViewerManager.h"
#include "Notifications/CountdownText.h"
#include "Notifications/ISessionAlertBoxViewControllerFactory.h"
#include "Notifications/SessionAlertBoxViewController.h"
#include "Threading/MainThread.h"
#include "Windows/FloatingWindow.h"
#include "Windows/TransientParent.h"

namespace skyloom {

namespace {

const QSize kSessionAlertContentSize(650, 115);

} // namespace

// The client shows an alert by itself, while the user works in the session: the keys typed go on to the session.
SessionAlertWindowController::SessionAlertWindowController()
    : fWindow(new FloatingWindow(kSessionAlertContentSize, SessionAlertBoxViewController::cornerRadius)) {
    fWindow->setAttribute(Qt::WA_ShowWithoutActivating);
}

// The QPointer is null if the window was already deleted along with its parent, and deleting null
// does nothing.
SessionAlertWindowController::~SessionAlertWindowController() {
    delete fWindow.data();
}

void SessionAlertWindowController::configure(std::weak_ptr<IViewerManager> delegate,
                                             std::shared_ptr<ISessionAlertBoxViewControllerFactory> factory) {
    viewerManager = std::move(delegate);
    sessionAlertViewControllerFactory = std::move(factory);
}

QWidget* SessionAlertWindowController::getWindow() const {
    return fWindow.data();
}

// Null when the window is gone, holds no content or holds a widget of another class.
SessionAlertBoxViewController* SessionAlertWindowController::currentBox() const {
    return fWindow ? qobject_cast<SessionAlertBoxViewController*>(fWindow->content()) : nullptr;
}

void SessionAlertWindowController::showSessionAlertWindow(const std::shared_ptr<const ViewerInfoJobItem>& item) {
    const auto title = item->title();
    const auto message = item->message();
    const bool showTimer = item->showTimer().value_or(false);
    // Kept apart from the value, because value_or(0) makes a missing number look like a real 0.
    const bool hasTimerSeconds = item->timerSeconds().has_value();
    const auto timerSeconds = item->timerSeconds().value_or(0);
    if (!sessionAlertViewControllerFactory) {
        LOG_ERROR(logger, "SessionAlert window cannot be shown since SessionAlertBoxViewControllerFactory is not set");
        return;
    }
    // Owned by this call until the window takes it.
    auto* box = sessionAlertViewControllerFactory->createViewController().release();
    // weak_from_this needs a shared_ptr holding this controller. Without one it is empty, and the
    // task below deletes the box unshown.
    box->setDelegate(weak_from_this());
    performOnMainThread([weakSelf = weak_from_this(), box, title, message, showTimer, hasTimerSeconds, timerSeconds] {
        auto self = weakSelf.lock();
        if (!self) {
            delete box;
            return;
        }
        if (showTimer && timerSeconds >= 1) {
            box->setSessionAlertTextWithTimer(title, message, timerSeconds);
        } else if (showTimer && hasTimerSeconds) {
            // The moment has come already: the countdown stands at zero rather than the sentence ending unfinished.
            box->setSessionAlertText(title, message + " " + countdownText(0).value_or("0:00"));
        } else {
            box->setSessionAlertText(title, message);
        }
        self->show(box);
    });
}

void SessionAlertWindowController::show(SessionAlertBoxViewController* box) {
    if (!fWindow) {
        LOG_ERROR(logger, "Session Alert window cannot be show since it is not initialized.");
        delete box;
        return;
    }
    // currentBox reads the window's content, so the old box must be stopped before setContent puts
    // the new one there. Its delegate is this same controller, and its countdown would otherwise
    // close the window under the new alert.
    if (auto* replaced = currentBox()) {
        replaced->stopCountdown();
    }
    fWindow->setContent(box);
    auto viewer = viewerManager.lock();
    // Without a viewer the box is already the window's content, but the window is neither attached
    // nor centred.
    if (!viewer) {
        return;
    }
    if (auto* streamingWindow = viewer->getStreamingWindow()) {
        TransientParent::set(*fWindow, streamingWindow);
    }
    viewer->centerOnStreamingWindow(fWindow.data(), false);
}

// The box's finish arrives here with its countdown already stopped; other callers may close while
// it still runs, so it is stopped before the window closes.
void SessionAlertWindowController::close() {
    performOnMainThread([weakSelf = weak_from_this()] {
        auto self = weakSelf.lock();
        if (!self || !self->fWindow) {
            return;
        }
        if (auto* box = self->currentBox()) {
            box->stopCountdown();
        }
        self->fWindow->close();
    });
}

} // namespace skyloom
