/*
 * Runs the windows around the stream and the notices shown to the user: file browser, settings,
 * performance, alerts and notification cards. Work on these windows is mostly handed to the main
 * thread with a weak hold on the manager, so a command may return before its window is shown and
 * the outcome then goes to the log. Notices become job items in the notification manager, and an
 * alert may show the same item. An idle warning is remembered so that its later withdrawal can
 * remove the right card. Closing the main streaming window stops the stream and closes the side
 * windows with it.
 */
#include "Viewer/ViewerManager.h"

#include "Interfaces/ViewerManagerOperations.h"
#include "Jobs/PrintJobItem.h"
#include "Threading/MainThread.h"
#include "Views/StreamingNoticeView.h"
#include "Windows/WindowMinimizing.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <algorithm>

namespace skyloom {

// The file browser and the settings window are configured once per viewer.
void ViewerManager::configureSideWindows(const std::shared_ptr<ViewerConfiguration>& config, bool isReconnect) {
    if (!fAreWindowControllersConfigured) {
        if (fUserSettingsWindowController) {
            // The pages and the controller get the manager as a weak pointer, so they do not keep
            // it alive.
            fUserSettingsWindowController->configure(
                weak_from_this(), fWindowControllerFactory->createUserSettingsPages(weak_from_this()));
        }
        if (fFileStorageManagerWindowController) {
            fFileStorageManagerWindowController->configure(
                weak_from_this(), fWindowControllerFactory->createFileStorageManagerViewController(
                                      weak_from_this(), fNotificationManager));
        }
        // The flag is set even if a controller was missing, so later starts go straight on to the
        // steps below, which run on each start and reconnect.
        fAreWindowControllersConfigured = true;
    }
    if (config && config->viewerUserSettings) {
        // This has to come before the first layout request, which beginStart reaches only after
        // this method, so that the request can use the user's resolution.
        fDisplayLayoutManager->setRequestedDisplayResolution(config->viewerUserSettings->DisplayResolution);
    }
    if (fFileStorageManagerWindowController) {
        fFileStorageManagerWindowController->onStart(isReconnect);
    }
    if (fUserSettingsWindowController) {
        fUserSettingsWindowController->onStart(isReconnect);
    }
}

// Each controller may be absent and is tested by itself. The streaming windows are not touched
// here; whoever ends the session deals with them.
void ViewerManager::closeSideWindows() {
    if (fFileStorageManagerWindowController) {
        fFileStorageManagerWindowController->close();
    }
    if (fUserSettingsWindowController) {
        fUserSettingsWindowController->close();
    }
    if (fViewerPopupController) {
        fViewerPopupController->close();
    }
    if (fStreamingPerformanceWindowController) {
        fStreamingPerformanceWindowController->closeStreamingPerformanceWindow();
    }
    if (fSelectedMonitorsWindowController) {
        fSelectedMonitorsWindowController->closeWindow();
    }
    if (fViewerAlertController) {
        fViewerAlertController->close();
    }
}

// A main window closed by the user ends the stream, and with it the other windows of the session; a window closed
// by the viewer itself was prepared for that and ends nothing.
std::vector<std::shared_ptr<IStreamingWindowController>>
ViewerManager::onWindowClosing(const std::shared_ptr<IStreamingWindowController>& window) {
    // An empty list tells the caller that no other window is affected, both for a missing window
    // and for one closed by the viewer.
    if (!window || !window->shouldStopStreamingOnClose()) {
        return {};
    }
    // The role is read before the stream is stopped, so the filtering below does not depend on
    // what stopping does to the window.
    const bool closingMain = window->isMainWindow();
    if (closingMain) {
        stopStreaming(false, true);
        closeSideWindows();
    }
    std::vector<std::shared_ptr<IStreamingWindowController>> others;
    for (const auto& controller : fDisplayLayoutManager->windowControllers()) {
        // The windows are only collected here, not closed. With main window A and further windows
        // B and C, closing A returns B and C, while closing B returns A and C and leaves the
        // stream running. Identity is compared by controller id, not by pointer.
        if (controller->controllerId() == window->controllerId() || (closingMain && controller->isMainWindow())) {
            continue;
        }
        others.push_back(controller);
    }
    return others;
}

// The user closing the session's main window leaves the session: asked first, like ending it. The close is refused
// while the question is open, so the window closes only as the answer's stop closes it, and a session ended
// meanwhile closes it as any end does.
bool ViewerManager::onWindowShouldClose(const std::shared_ptr<IStreamingWindowController>& window) {
    // The question is asked only for the main window of a shown session, and only if the user is
    // closing it and a popup controller exists to ask with. In the other cases the window may
    // close at once.
    if (!window || !window->isMainWindow() || !window->shouldStopStreamingOnClose() || !isSessionWindowShown() ||
        !fViewerPopupController) {
        return true;
    }
    const ViewerLeaveSessionQuestion question{"", translate({ViewerTranslateType::label, "EndSession", "End session"}),
                                              translate({ViewerTranslateType::label, "Disconnect", "Disconnect"})};
    // The callback has nothing to do: this close is refused whatever the answer, and leaving the
    // session is left to leaveSession.
    leaveSession(question, true, [](ViewerLeaveSessionChoice) {});
    return false;
}

std::shared_ptr<FileStorage> ViewerManager::getFileStorage() {
    // The local pointer keeps the adapter alive during the call. Callers must expect null, which
    // is the answer while there is no adapter.
    const auto adapter = protocolAdapter();
    return adapter ? adapter->fileStorage() : nullptr;
}

std::shared_ptr<Printer> ViewerManager::getPrinter() {
    const auto adapter = protocolAdapter();
    return adapter ? adapter->printer() : nullptr;
}

std::pair<bool, bool> ViewerManager::getFilePermissions() {
    const auto config = viewerConfig();
    // A missing configuration denies both directions. The pair holds upload first and download
    // second; as both are plain booleans, the compiler would not notice a swap.
    if (!config || !config->viewerUserSessionConfiguration) {
        LOG_ERROR(fLogger, "viewerConfig is null");
        return {false, false};
    }
    return {config->viewerUserSessionConfiguration->isUploadAllowed,
            config->viewerUserSessionConfiguration->isDownloadAllowed};
}

bool ViewerManager::getPrinterPermissions() {
    const auto config = viewerConfig();
    // As with files, printing is denied until a session configuration says otherwise.
    if (!config || !config->viewerUserSessionConfiguration) {
        LOG_ERROR(fLogger, "ViewerConfig is nil when trying to get printer permissions.");
        return false;
    }
    return config->viewerUserSessionConfiguration->isPrintAllowed;
}

void ViewerManager::updateViewerUserSetting(const ViewerUserSetting& setting) {
    viewer_operations::updateViewerUserSetting(viewerConfig(), mirelViewerDelegate(), setting);
}

bool ViewerManager::isRememberAVSettingsEnabled() {
    return viewer_operations::isRememberAVSettingsEnabled(viewerConfig());
}

void ViewerManager::triggerSwitchUser() {
    viewer_operations::triggerSwitchUser(mirelViewerDelegate());
}

bool ViewerManager::hasNotifications() {
    return fNotificationManager->hasNotifications();
}

void ViewerManager::showInfoNotification(const std::string& title, const std::string& message) {
    // The two empty values leave out the timer, unlike the card of an idle warning, which counts
    // down.
    fNotificationManager->addInfoJob(makeInfoJobItem(title, message, std::nullopt, std::nullopt));
}

// A minimised window is given back first: raising it alone would leave it in the task bar. On Wayland the client can
// neither un-minimise nor raise it; the notice shows in it all the same.
void ViewerManager::showStreamingNotice(const std::string& text, bool underWay) {
    const auto mainWindow = fDisplayLayoutManager->mainWindowController();
    QWidget* window = mainWindow ? mainWindow->window() : nullptr;
    if (!window) {
        return;
    }
    // Only a notice of something under way may restore the window and bring it forward; any other
    // is placed in the window as it stands, without disturbing the user.
    if (underWay) {
        WindowMinimizing::unminimize(*window);
        mainWindow->bringToFront();
    }
    StreamingNoticeView::of(*window)->showNotice(QString::fromStdString(text), underWay);
}

void ViewerManager::hideStreamingNotice(const std::string& text) {
    const auto mainWindow = fDisplayLayoutManager->mainWindowController();
    if (QWidget* window = mainWindow ? mainWindow->window() : nullptr) {
        StreamingNoticeView::of(*window)->hideNotice(QString::fromStdString(text));
    }
}

std::shared_ptr<const ViewerInfoJobItem>
ViewerManager::makeInfoJobItem(const std::string& title, const std::string& message, std::optional<bool> showTimer,
                               std::optional<std::int64_t> timerSeconds) const {
    // A fresh identifier is made for each item, so two notices with the same title and message
    // remain two cards. The identifier is also what a later removal goes by, so the item must be
    // kept by whoever wants to withdraw it.
    return std::make_shared<ViewerInfoJobItem>(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), title,
                                               message, showTimer, timerSeconds, std::chrono::system_clock::now());
}

void ViewerManager::hideNotificationWindow() {
    performOnMainThread([weakSelf = weak_from_this()] {
        const auto self = weakSelf.lock();
        if (self && self->fUserSettingsWindowController) {
            self->fUserSettingsWindowController->hideNotificationWindow();
        }
    });
}

// ---- Side windows ----

void ViewerManager::showNotificationWindow() {
    performOnMainThread([weakSelf = weak_from_this()] {
        const auto self = weakSelf.lock();
        if (self && self->fViewerPopupController) {
            self->fViewerPopupController->show();
        }
    });
}

// The card is added at once, also when no window can show the alert, so the alert is never lost.
void ViewerManager::showSessionAlertWindow(const std::shared_ptr<const ViewerInfoJobItem>& item) {
    // Without an item neither the alert nor the card is made.
    if (!item) {
        return;
    }
    performOnMainThread([weakSelf = weak_from_this(), item] {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        // The visibility is read when the call runs on the main thread, not when the alert was
        // asked for. Returning here gives up the alert only.
        if (!std::get<0>(self->getMainWindowState())) {
            LOG_WARNING(self->fLogger,
                        "Notification window (title: {}, msg: {}) can not be shown as streaming window is not visible.",
                        item->title(), item->message());
            return;
        }
        if (self->fViewerAlertController) {
            self->fViewerAlertController->showSessionAlertWindow(item);
        }
    });
    fNotificationManager->addInfoJob(item);
}

void ViewerManager::closeSessionAlertWindow() {
    performOnMainThread([weakSelf = weak_from_this()] {
        const auto self = weakSelf.lock();
        if (!self || !self->fViewerAlertController) {
            return;
        }
        self->fViewerAlertController->close();
        LOG_INFO(self->fLogger, "Session Alert window was closed.");
    });
}

// The function runs on the main thread while the manager is held, so its reference stays valid
// throughout. The two texts are kept as bare pointers until then and must outlive the queued call;
// the callers here pass string literals.
void ViewerManager::showSideWindow(std::function<bool(ViewerManager&)> show, const char* shownText,
                                   const char* failedText) {
    performOnMainThread([weakSelf = weak_from_this(), show = std::move(show), shownText, failedText] {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (show(*self)) {
            LOG_INFO(self->fLogger, "{}", shownText);
        } else {
            LOG_ERROR(self->fLogger, "{}", failedText);
        }
    });
}

ViewerCommandResult ViewerManager::showFileStorageManagerUI() {
    showSideWindow(
        [](ViewerManager& self) {
            // A missing controller counts as a failed show and is logged as one.
            return self.fFileStorageManagerWindowController &&
                   self.fFileStorageManagerWindowController->showWindow(self.fFileManagerWindowSize);
        },
        "File storage manager window shown", "File storage manager window show failed");
    // The result says that the command was taken, not that the window opened; a failure to show
    // appears only in the log.
    return {};
}

ViewerCommandResult ViewerManager::showUserSettingsUI() {
    showSideWindow(
        [](ViewerManager& self) {
            return self.fUserSettingsWindowController &&
                   self.fUserSettingsWindowController->showWindow(self.fUserSettingsWindowSize);
        },
        "User settings window shown", "User settings show failed");
    return {};
}

// The window reads the adapter on the main thread, so it is also handed the adapter there.
ViewerCommandResult ViewerManager::showPerformanceWindow() {
    const auto adapter = protocolAdapter();
    // This is the one failure the caller is told of, since it is known before the work is handed
    // over.
    if (!adapter) {
        LOG_ERROR(fLogger, "Protocol adapter is nil, hence performance window cannot be opened");
        return ViewerCommandResult(false, std::nullopt);
    }
    showSideWindow(
        [adapter](ViewerManager& self) {
            const auto& window = self.fStreamingPerformanceWindowController;
            if (!window) {
                return false;
            }
            // Configuring comes before showing, and on each opening, so a window used with an
            // earlier connection does not open with that old adapter. createProtocolAdapter does
            // the same for a window when the connection is replaced.
            window->configure(self.weak_from_this(), adapter);
            return window->show();
        },
        "Streaming performance window opened", "Streaming performance window show failed");
    return {};
}

// Windows are only touched on the main thread; a window deleted before the queued call runs is skipped.
void ViewerManager::centerOnStreamingWindow(QWidget* window, bool closeViewerWindows) {
    performOnMainThread([weakSelf = weak_from_this(), target = QPointer<QWidget>(window), closeViewerWindows] {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (target) {
            self->fDisplayLayoutManager->centerOnMainWindow(target.data());
        }
        // The side windows are closed even if the window to be centred has been deleted meanwhile.
        if (closeViewerWindows) {
            self->closeSideWindows();
        }
    });
}

// ---- Notices of the instance ----

void ViewerManager::onHandleFilePrintedNotification(const std::string& resourceId) {
    // The time is that of the notice's arrival here, not of the printing itself.
    fNotificationManager->addPrintJob(std::make_shared<PrintJobItem>(resourceId, std::chrono::system_clock::now()));
}

void ViewerManager::onHandleIdleWarningNotification(std::optional<std::chrono::system_clock::time_point> date) {
    LOG_DEBUG(fLogger, "Idle warning was found.");
    performOnMainThread([weakSelf = weak_from_this(), date] {
        if (const auto self = weakSelf.lock()) {
            self->handleIdleWarning(date);
        }
    });
}

// The card of the warning is the main thread's, like the rest of the session.
void ViewerManager::handleIdleWarning(std::optional<std::chrono::system_clock::time_point> date) {
    // The local copy keeps this configuration alive until the method ends, even if a new start
    // replaces the member.
    const auto config = fViewerConfig;
    if (!config) {
        LOG_ERROR(fLogger, "viewerConfig is null");
        return;
    }
    // With the handler switched off, or without a session configuration, warnings and withdrawals
    // are both ignored.
    if (!config->viewerUserSessionConfiguration || !config->viewerUserSessionConfiguration->setupIdleWarningHandler) {
        return;
    }
    LOG_DEBUG(fLogger, "Idle Warning Notification is being handled in skyloom client.");
    // A warning without a date is its withdrawal: the user became active again, so the card and
    // the alert of the earlier warning have to go.
    if (!date) {
        LOG_INFO(fLogger, "Idle warning received, disconnect time is nil. The user brought the session to active and "
                          "the idle warning is withdrawn");
        if (const auto item = fIdleDisconnectInfoJobItem) {
            // The card is taken out of the notification manager and the popup separately, both by
            // the identifier of the remembered item.
            fNotificationManager->removeInfoJob(item->id());
            if (fViewerPopupController) {
                fViewerPopupController->removeNotification(item->id());
            }
        } else {
            LOG_ERROR(
                fLogger,
                "IdleDisconnectInfoJobItem is nil when trying to close warning notification for idle disconnect.");
        }
        // The alert is closed even when no item was remembered, so a countdown does not stay on
        // screen after the withdrawal.
        closeSessionAlertWindow();
        return;
    }
    const auto now = std::chrono::system_clock::now();
    // The time is logged in UTC with milliseconds, so the entry does not depend on the time zone
    // of the computer.
    LOG_INFO(fLogger, "Idle warning received, disconnect time is: {}",
             QDateTime::fromMSecsSinceEpoch(
                 std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count(), Qt::UTC)
                 .toString(Qt::ISODateWithMs)
                 .toStdString());
    const auto title = translate({ViewerTranslateType::label, "SessionEndAlertTitle", "Session Alert"});
    // The application keeps this text with its messages.
    const auto message = translate({ViewerTranslateType::message, "IdleWarningNotificationMessage",
                                    "You are about to be disconnected due to inactivity. Perform an action to prevent "
                                    "being disconnected. Time until disconnection:"});
    // Whole seconds, truncated; a moment already past counts down from zero, never from below it.
    const auto secondsLeft =
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(*date - now).count());
    // With 90.7 seconds left the countdown starts at 90; with a date 5 seconds in the past the -5
    // is raised to 0. The flag before the seconds asks for the timer to be shown.
    const auto item = makeInfoJobItem(title, message, true, secondsLeft);
    // The item is remembered before it is shown, because a withdrawal carries no identifier and
    // can find the card only through this field. A newer warning takes the place of the older one.
    fIdleDisconnectInfoJobItem = item;
    showSessionAlertWindow(item);
}

} // namespace skyloom
