/*
 * Keeps the current session's delegate, client information, configuration and adapter, and carries
 * out the ways of ending it. The main thread works on the fields themselves, while other threads
 * read a snapshot that has to be published after a change. Stop, disconnect and leave requests
 * meet in closeWindowsAndStopStreaming, which closes the windows, abandons pending connection
 * work, closes an open question and the protocol session, and then tells the delegate. A full stop
 * goes on to forgetSession. Questions are answered later, so their callbacks hold the viewer
 * weakly and check again that the session is still current.
 */
#include "Viewer/ViewerManager.h"

#include "Screens/QtScreenProvider.h"
#include "Threading/MainThread.h"
#include "Viewer/ViewerAdapterDelegates.h"

#include <QWidget>

namespace skyloom {

// ---- Construction ----

std::shared_ptr<ViewerManager>
ViewerManager::create(std::shared_ptr<IProtocolAdapterFactory> protocolAdapterFactory,
                      std::shared_ptr<IWindowControllerFactory> windowControllerFactory,
                      std::shared_ptr<IPopupWindowController> popupWindowController,
                      std::shared_ptr<ISessionAlertWindowController> sessionAlertWindowController,
                      std::shared_ptr<IDisplayLayoutManager> displayLayoutManager,
                      std::shared_ptr<INotificationManager> notificationManager, ViewerLayoutWaits layoutWaits,
                      std::shared_ptr<const ScreenProvider> screenProvider) {
    auto viewer = std::make_shared<ViewerManager>(
        std::move(protocolAdapterFactory), std::move(windowControllerFactory), std::move(popupWindowController),
        std::move(sessionAlertWindowController), std::move(displayLayoutManager), std::move(notificationManager),
        layoutWaits, std::move(screenProvider));
    // This cannot move into the constructor, where no shared pointer to the viewer exists yet. It
    // goes through the member because the parameter has been moved from and is null by now.
    viewer->fDisplayLayoutManager->configure(viewer);
    return viewer;
}

// The window factory must not be null, since the body calls it at once. A null screen provider is
// allowed and selects QtScreenProvider.
ViewerManager::ViewerManager(std::shared_ptr<IProtocolAdapterFactory> protocolAdapterFactory,
                             std::shared_ptr<IWindowControllerFactory> windowControllerFactory,
                             std::shared_ptr<IPopupWindowController> popupWindowController,
                             std::shared_ptr<ISessionAlertWindowController> sessionAlertWindowController,
                             std::shared_ptr<IDisplayLayoutManager> displayLayoutManager,
                             std::shared_ptr<INotificationManager> notificationManager, ViewerLayoutWaits layoutWaits,
                             std::shared_ptr<const ScreenProvider> screenProvider)
    : fProtocolAdapterFactory(std::move(protocolAdapterFactory)),
      fWindowControllerFactory(std::move(windowControllerFactory)),
      fDisplayLayoutManager(std::move(displayLayoutManager)), fNotificationManager(std::move(notificationManager)),
      fViewerPopupController(std::move(popupWindowController)),
      fViewerAlertController(std::move(sessionAlertWindowController)), fLayoutWaits(layoutWaits),
      fScreenProvider(screenProvider ? std::move(screenProvider) : std::make_shared<QtScreenProvider>()) {
    // The member is used because the parameter of the same purpose was emptied by the move above.
    fStreamingPerformanceWindowController = fWindowControllerFactory->createStreamingPerformanceWindowController();
    fSelectedMonitorsWindowController = fWindowControllerFactory->createSelectedMonitorsWindowController();
    fUserSettingsWindowController = fWindowControllerFactory->createUserSettingsWindowController();
    fFileStorageManagerWindowController = fWindowControllerFactory->createFileStorageManagerWindowController();
}

// The last reference may go on any thread; the callback set only has its flag set.
ViewerManager::~ViewerManager() {
    if (fAdapterDelegates) {
        fAdapterDelegates->retire();
    }
}

// ---- Session fields ----

std::shared_ptr<MirelViewerDelegate> ViewerManager::mirelViewerDelegate() const {
    // The delegate is held weakly, so this is null once the application has let go of it, even
    // while a session runs. The returned pointer keeps it alive for the caller's use.
    return isMainThread() ? fDelegate.lock() : fSnapshot.get().delegate.lock();
}

void ViewerManager::setMirelViewerDelegate(std::weak_ptr<MirelViewerDelegate> delegate) {
    // Capturing the parameter by reference relies on the block having finished when this call
    // returns.
    runOnMainThreadForCaller([this, &delegate] {
        fDelegate = std::move(delegate);
        publishSession();
    });
}

std::shared_ptr<ViewerClientInfo> ViewerManager::clientInfo() const {
    return isMainThread() ? fClientInfo : fSnapshot.get().clientInfo;
}

std::shared_ptr<ViewerConfiguration> ViewerManager::viewerConfig() const {
    return isMainThread() ? fViewerConfig : fSnapshot.get().viewerConfig;
}

std::shared_ptr<ProtocolAdapter> ViewerManager::protocolAdapter() const {
    return isMainThread() ? fProtocolAdapter : fSnapshot.get().protocolAdapter;
}

void ViewerManager::publishSession() {
    // The four values go out as one set. A change to any of them stays invisible to other threads
    // until this runs. Two separate getter calls may still see different publications, so related
    // values are not guaranteed to match across calls.
    fSnapshot.publish({fDelegate, fClientInfo, fViewerConfig, fProtocolAdapter});
}

void ViewerManager::runOnMainThreadForCaller(const std::function<void()>& block) {
    // On the main thread the block runs in place, so the caller does not end up waiting for its
    // own thread.
    if (isMainThread()) {
        block();
        return;
    }
    performOnMainThreadSync(block);
}

std::shared_ptr<ViewerConfiguration> ViewerManager::getViewerConfiguration() {
    return viewerConfig();
}

std::string ViewerManager::getStreamedApplicationName() {
    const auto client = clientInfo();
    return client ? client->applicationName : std::string();
}

std::shared_ptr<ProtocolAdapter> ViewerManager::getProtocolAdapter() {
    auto adapter = protocolAdapter();
    // The missing adapter is logged but still returned as null, so the caller has to check.
    if (!adapter) {
        LOG_ERROR(fLogger, "Protocol adapter is nil, hence no session can be opened");
    }
    return adapter;
}

std::shared_ptr<IWindowControllerFactory> ViewerManager::getWindowControllerFactory() {
    return fWindowControllerFactory;
}

std::string ViewerManager::translate(const ViewerText& text) const {
    // A text without a key has nothing to look up, so the delegate is not asked. A missing
    // delegate gives the default text too.
    if (text.key.empty()) {
        return text.defaultText;
    }
    const auto delegate = mirelViewerDelegate();
    return delegate ? delegate->onTranslationRequest(text.type, text.key, text.defaultText) : text.defaultText;
}

// ---- Stop ----

// A start whose connect still runs finds its epoch outdated when the connect returns, and a reconnect timer finds
// no reconnect left: neither makes a further adapter or window. The connection such work was still making is not
// listened to any more: its end, which closing it brings, is not a disconnect the application is to hear after the
// stop.
void ViewerManager::abandonSessionWork() {
    ++fSessionEpoch;
    // This must be read before the lines below clear both values; afterwards it would be false
    // every time and the callbacks of an unfinished connection would stay active.
    const bool wasConnecting = fStartSessionInProgress || fAutoReconnect;
    fStartSessionInProgress = false;
    if (fAutoReconnect) {
        LOG_INFO(fLogger, "The session was stopped, so the automatic reconnect ends");
        fAutoReconnect.reset();
    }
    // An established connection keeps its callbacks here, so the disconnect that closing causes
    // can still reach the viewer unless forgetSession retires them.
    if (wasConnecting && fAdapterDelegates) {
        fAdapterDelegates->retire();
    }
}

void ViewerManager::stopStreaming(bool endSession, bool shouldNavigateHome) {
    // This comes before closeSession so that an unfinished connection's callbacks are already
    // retired when closing it produces a report.
    abandonSessionWork();
    closeQuestion();
    // The adapter is closed but stays in fProtocolAdapter, so a non-null adapter does not mean
    // that a session is open.
    if (fProtocolAdapter) {
        fProtocolAdapter->closeSession();
    }
    if (const auto delegate = fDelegate.lock()) {
        delegate->onStreamingStopped(endSession, shouldNavigateHome);
    }
}

// The windows close without stopping the stream themselves: the protocol session is closed here, once.
void ViewerManager::closeWindowsAndStopStreaming(bool endSession, bool shouldNavigateHome) {
    closeSideWindows();
    fDisplayLayoutManager->closeAllWindows(false);
    stopStreaming(endSession, shouldNavigateHome);
}

void ViewerManager::forgetSession() {
    // From here on even an established connection's late disconnect is ignored, which matters
    // because the session data it would refer to is cleared next.
    if (fAdapterDelegates) {
        fAdapterDelegates->retire();
    }
    fIsInStreamingMode = false;
    fMicrophoneSwitchPending = false;
    fViewerConfig.reset();
    fClientInfo.reset();
    // Publishing before the callback lets other threads see the cleared session by the time the
    // application hears of the stop. The delegate itself is not cleared, so the callback can still
    // reach it.
    publishSession();
    if (const auto delegate = fDelegate.lock()) {
        delegate->onViewerStopped();
    }
}

ViewerCommandResult ViewerManager::stop(bool shouldNavigateHome) {
    LOG_INFO(fLogger, "MirelViewer stop");
    // A caller on another thread waits until both steps are done. The delegate gets
    // onStreamingStopped from the first and onViewerStopped from the second, in that order.
    runOnMainThreadForCaller([this, shouldNavigateHome] {
        closeWindowsAndStopStreaming(false, shouldNavigateHome);
        forgetSession();
    });
    return {};
}

// The question opens and returns at once. Whoever ends the session closes it, and it then confirms nothing; a
// reconnect meanwhile made a new streaming window for the same session, which the yes ends.
void ViewerManager::confirmEndSession(std::function<void()> confirmed) {
    // Without a popup controller nobody can confirm, so the callback is not run and the session
    // goes on.
    if (!fViewerPopupController) {
        return;
    }
    const auto title = translate({ViewerTranslateType::label, "EndSession", "End Session"});
    const auto message = translate({ViewerTranslateType::message, "ConfirmEndYourSession",
                                    "Do you want to end your session?\r\nSave your documents. Any changes that are "
                                    "unsaved will be lost if you don\u2019t save before ending your session."});
    fViewerPopupController->showConfirmAlert(
        title, message, [weakSelf = weak_from_this(), confirmed = std::move(confirmed)](bool yes) {
            const auto self = weakSelf.lock();
            if (!yes || !self) {
                return;
            }
            // The broader check is used because a reconnect may be under way with no visible
            // window, and a yes given then still has a session to end.
            if (!self->isSessionCurrent()) {
                LOG_INFO(self->fLogger, "The session ended before the end-session question was answered");
                return;
            }
            confirmed();
        });
}

bool ViewerManager::isSessionWindowShown() {
    const auto* window = getStreamingWindow();
    // A window that exists but is hidden counts as not shown.
    return window && window->isVisible();
}

bool ViewerManager::isSessionCurrent() {
    return isSessionWindowShown() || fAutoReconnect.has_value();
}

// Whoever ends the session closes the question, which then concerns no session any more.
void ViewerManager::askLeaveSession(const ViewerLeaveSessionQuestion& question,
                                    std::function<void(ViewerLeaveSessionChoice)> answered) {
    // Here the answer comes before this call returns, while otherwise it comes from the popup
    // later; callers must cope with both.
    if (!isSessionWindowShown() || !fViewerPopupController) {
        answered(ViewerLeaveSessionChoice::noSession);
        return;
    }
    const auto message =
        translate({ViewerTranslateType::message, "ConfirmLeaveSession",
                   "Your session is still running. Do you want to end it, or disconnect and leave it running so that "
                   "you can return to it?\nSave your documents before you end your session: changes that are not "
                   "saved will be lost."});
    fViewerPopupController->askLeaveSession(
        question, message,
        [weakSelf = weak_from_this(), answered = std::move(answered)](ViewerLeaveSessionChoice choice) {
            const auto self = weakSelf.lock();
            // Cancel passes unchanged even when the session or the viewer is gone, since it asks
            // for nothing. Any other choice becomes noSession then: a disconnect picked after the
            // session ended matches neither case in leaveSession, so nothing is closed a second
            // time.
            if (choice != ViewerLeaveSessionChoice::cancel && (!self || !self->isSessionCurrent())) {
                if (self) {
                    LOG_INFO(self->fLogger, "The session ended while the leave-session question was open");
                }
                answered(ViewerLeaveSessionChoice::noSession);
                return;
            }
            answered(choice);
        });
}

void ViewerManager::closeQuestion() {
    if (fViewerPopupController) {
        fViewerPopupController->closeQuestion();
    }
}

bool ViewerManager::disconnectWithoutAsking(bool shouldNavigateHome) {
    // Only a visible window counts here, so during a reconnect without one this returns false and
    // leaves the reconnect running. On true, the client information and configuration are kept,
    // unlike after stop.
    if (!isSessionWindowShown()) {
        return false;
    }
    LOG_INFO(fLogger, "Leaving the session: disconnecting without a question");
    closeWindowsAndStopStreaming(false, shouldNavigateHome);
    return true;
}

void ViewerManager::leaveSession(const ViewerLeaveSessionQuestion& question, bool shouldNavigateHome,
                                 std::function<void(ViewerLeaveSessionChoice)> answered) {
    askLeaveSession(question, [weakSelf = weak_from_this(), shouldNavigateHome,
                               answered = std::move(answered)](ViewerLeaveSessionChoice choice) {
        const auto self = weakSelf.lock();
        // The session is closed before the answer is passed on, so the application's handler runs
        // after the delegate has been told that streaming stopped.
        if (self &&
            (choice == ViewerLeaveSessionChoice::endSession || choice == ViewerLeaveSessionChoice::disconnect)) {
            LOG_INFO(self->fLogger, "Leaving the session: {}",
                     choice == ViewerLeaveSessionChoice::endSession ? "ending it" : "disconnecting");
            self->closeWindowsAndStopStreaming(choice == ViewerLeaveSessionChoice::endSession, shouldNavigateHome);
        }
        // The answer is passed on even when the viewer is gone; by then it can only be cancel or
        // noSession.
        answered(choice);
    });
}

void ViewerManager::disconnectSession(bool endSession, bool shouldNavigateHome) {
    runOnMainThreadForCaller([this, endSession, shouldNavigateHome] {
        // Leaving the session running loses nothing and happens at once; ending it waits for the
        // user's yes, which arrives after this call has returned.
        if (!endSession) {
            closeWindowsAndStopStreaming(false, shouldNavigateHome);
            return;
        }
        confirmEndSession([weakSelf = weak_from_this(), shouldNavigateHome] {
            if (const auto self = weakSelf.lock()) {
                self->closeWindowsAndStopStreaming(true, shouldNavigateHome);
            }
        });
    });
}

ViewerCommandResult ViewerManager::stopAndEndSession(bool shouldNavigateHome) {
    LOG_INFO(fLogger, "MirelViewer stop and end session");
    runOnMainThreadForCaller([this, shouldNavigateHome] {
        confirmEndSession([weakSelf = weak_from_this(), shouldNavigateHome] {
            if (const auto self = weakSelf.lock()) {
                // Stopping comes first so that the delegate hears onStreamingStopped before
                // onViewerStopped, as with a plain stop.
                self->closeWindowsAndStopStreaming(true, shouldNavigateHome);
                self->forgetSession();
            }
        });
    });
    // The result is returned without waiting for the user's answer, so it does not tell whether
    // the session ended.
    return {};
}

} // namespace skyloom
