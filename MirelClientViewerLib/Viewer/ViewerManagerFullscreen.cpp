/*
 * Moves the streaming window in and out of full screen, on one monitor or several. A toggle goes
 * through runFullscreenChange, which under automatic resolution raises a cover, waits, then runs
 * the change, ignoring further toggles meanwhile. Entering several monitors stores the main
 * window's frame, and onWindowExitFullscreen uses it to put the window back. The handlers for
 * windows that entered or left full screen tell the delegate the window state and, where the
 * resolution or the monitor set calls for it, request a new display layout.
 */
#include "Viewer/ViewerManager.h"

#include "Models/ViewerError.h"
#include "Threading/MainThread.h"

#include <QCoreApplication>
#include <QTimer>

namespace skyloom {

ViewerStreamingWindowState ViewerManager::getStreamingWindowState() {
    ViewerStreamingWindowState state;
    // The task fills a local by reference, so it must finish before this call returns. Without a
    // main window only isMultiMonitorMode is set and the other fields keep their defaults.
    runOnMainThreadForCaller([&] {
        state.isMultiMonitorMode = fDisplayLayoutManager->isMultiMonitorMode();
        const auto mainWindow = fDisplayLayoutManager->mainWindowController();
        if (!mainWindow) {
            return;
        }
        state.isVisible = mainWindow->isVisible();
        state.isFullscreen = mainWindow->isFullscreen();
        // Never true on Wayland, whose desktop does not tell the client that its window was minimised.
        state.isMinimized = mainWindow->isMiniaturized();
        state.size = mainWindow->getContentSize();
        state.windowLevel = mainWindow->getWindowLevel();
    });
    return state;
}

// A hidden main window counts as neither full screen nor minimised.
std::tuple<bool, bool, bool> ViewerManager::getMainWindowState() {
    std::tuple<bool, bool, bool> state{false, false, false};
    runOnMainThreadForCaller([&] {
        const auto mainWindow = fDisplayLayoutManager->mainWindowController();
        // The values are visible, full screen and minimised, in that order. A hidden window that
        // is full screen gives all false here, while getStreamingWindowState still reports its
        // isFullscreen as true.
        if (mainWindow && mainWindow->isVisible()) {
            state = {true, mainWindow->isFullscreen(), mainWindow->isMiniaturized()};
        }
    });
    return state;
}

// ---- Full screen and monitors ----

// The application may ask from a worker; the windows and the modes are the main thread's.
ViewerCommandResult ViewerManager::updateStreamingWindowState(ViewerStreamingWindowStateAction action) {
    ViewerCommandResult result;
    runOnMainThreadForCaller([&] { result = changeStreamingWindowState(action); });
    return result;
}

ViewerCommandResult ViewerManager::changeStreamingWindowState(ViewerStreamingWindowStateAction action) {
    const auto text = std::string(description(action));
    LOG_INFO(fLogger, "MirelViewer updateStreaminWindow({}", text);
    if (!fDisplayLayoutManager->isMainWindowVisible()) {
        return ViewerCommandResult(false, std::nullopt);
    }
    // The toggles report trouble by throwing, for example on too few screens, and that becomes a
    // failed result here. Only what is thrown before the toggle returns is caught: a change
    // delayed by runFullscreenChange handles its own errors, after this call has given its result.
    try {
        switch (action) {
        case ViewerStreamingWindowStateAction::toggleFullscreen:
            toggleFullscreen();
            break;
        case ViewerStreamingWindowStateAction::toggleFullscreenAllMonitors:
            toggleFullscreenAllMonitors();
            break;
        // This action only opens a window; the mode itself changes through
        // toggleFullscreenSelectedMonitors.
        case ViewerStreamingWindowStateAction::toggleFullscreenSelectedMonitors:
            showSelectedMonitorsWindow();
            break;
        case ViewerStreamingWindowStateAction::minimize:
        case ViewerStreamingWindowStateAction::activate:
        case ViewerStreamingWindowStateAction::deactivate:
            // The application core's window commands that the viewer leaves to the desktop.
            break;
        }
    } catch (const std::exception& error) {
        LOG_ERROR(fLogger, "updateStreaminWindow(state: {}) failed, error: {}", text, error.what());
        return ViewerCommandResult(false, std::string(error.what()));
    }
    return {};
}

// Under a fixed resolution the change runs at once and its exceptions reach the caller. Under an
// automatic one it runs later from a timer, so it must own what it needs and not refer to the
// caller's locals. The operation text is kept as a bare pointer and has to outlive the pause, as a
// string literal does.
void ViewerManager::runFullscreenChange(const char* operation, std::function<void(ViewerManager&)> change) {
    if (fFullscreenChangePending) {
        LOG_INFO(fLogger, "{} is ignored while a full-screen change is under way", operation);
        return;
    }
    if (!getCurrentDisplayResolution().isAutomatic()) {
        change(*this);
        return;
    }
    // The cover hides the windows while they change size; it goes when the new layout has arrived.
    updateTransitionView(true, "", true);
    // Raised before the timer starts and lowered at the start of its task, so neither a dropped
    // nor a failed change can block later ones. A second toggle during the pause is ignored, not
    // queued.
    fFullscreenChangePending = true;
    QTimer::singleShot(fLayoutWaits.fullscreenPause, qApp,
                       [weakSelf = weak_from_this(), operation, change = std::move(change)] {
                           const auto self = weakSelf.lock();
                           if (!self) {
                               return;
                           }
                           self->fFullscreenChangePending = false;
                           // The toggles checked this before the pause, but the session may have
                           // stopped streaming during it.
                           if (!self->fIsInStreamingMode) {
                               LOG_INFO(self->fLogger, "{} is dropped: the session no longer streams", operation);
                               return;
                           }
                           try {
                               change(*self);
                           } catch (const std::exception& error) {
                               // The caller has long returned, so the error ends in the log, and
                               // the cover is taken down here because a failed change may bring no
                               // new layout to end it.
                               LOG_ERROR(self->fLogger, "{} failed, error: {}", operation, error.what());
                               self->updateTransitionView(false, "", false);
                           }
                       });
}

void ViewerManager::toggleFullscreen() {
    if (!fIsInStreamingMode) {
        LOG_INFO(fLogger, "toggleFullscreen cannot be applied when not in streaming mode");
        return;
    }
    runFullscreenChange("toggleFullscreen", [](ViewerManager& self) {
        // The mode is read when the change runs, not when it was asked for. Any full-screen mode,
        // on one monitor or several, is left; only a windowed viewer enters.
        if (self.fDisplayLayoutManager->getFullScreenMode() != FullScreenMode::windowed) {
            self.exitFullscreenMode();
            return;
        }
        const auto mainWindow = self.fDisplayLayoutManager->mainWindowController();
        if (!mainWindow) {
            throw ViewerError::error("main window controller is nil");
        }
        // The window reports the end of the change, which asks for the new layout.
        mainWindow->enterFullscreen(*mainWindow->currentScreen());
    });
}

namespace {

std::string screenNames(const std::vector<std::shared_ptr<ScreenEntity>>& screens) {
    std::string names;
    for (const auto& screen : screens) {
        names += (names.empty() ? "" : ", ") + (screen ? screen->screenName : std::string());
    }
    return names;
}

} // namespace

void ViewerManager::toggleFullscreenAllMonitors() {
    if (!fIsInStreamingMode) {
        LOG_INFO(fLogger, "toggleFullscreenAllMonitors cannot be applied when not in streaming mode");
        return;
    }
    auto screens = fScreenProvider->makeScreenEntities();
    LOG_INFO(fLogger, "toggleFullscreenAllMonitors called for screens: {}", screenNames(screens));
    toggleFullscreenMultipleMonitors(std::move(screens));
}

void ViewerManager::toggleFullscreenSelectedMonitors(std::vector<std::shared_ptr<ScreenEntity>> selectedScreens) {
    if (!fIsInStreamingMode) {
        LOG_INFO(fLogger, "toggleFullscreenSelectedMonitors cannot be applied when not in streaming mode");
        return;
    }
    LOG_INFO(fLogger, "toggleFullscreenSelectedMonitors called for screens: {}", screenNames(selectedScreens));
    toggleFullscreenMultipleMonitors(std::move(selectedScreens));
}

// Fewer than two screens are refused before anything changes: the layout manager would not ask for their layout,
// leaving the viewer in multi-monitor mode with the transition view up and no layout to end it.
void ViewerManager::toggleFullscreenMultipleMonitors(std::vector<std::shared_ptr<ScreenEntity>> screens) {
    const bool isWindowed = fDisplayLayoutManager->getFullScreenMode() == FullScreenMode::windowed;
    // Null entries go first so that they do not count: a windowed viewer given one screen and one
    // null has one left and is refused. Outside windowed mode the count does not matter, because
    // the change then only leaves full screen.
    std::erase(screens, nullptr);
    if (isWindowed && screens.size() < 2) {
        LOG_WARNING(fLogger, "Full screen on several monitors needs at least two screens, {} given", screens.size());
        throw ViewerError::error("Full screen on several monitors needs at least two screens");
    }
    runFullscreenChange("toggleFullscreenMultipleMonitors", [screens = std::move(screens)](ViewerManager& self) {
        if (self.fDisplayLayoutManager->getFullScreenMode() != FullScreenMode::windowed) {
            self.exitFullscreenMode();
            return;
        }
        self.enterMultiMonitorFullscreen(screens);
    });
}

void ViewerManager::enterMultiMonitorFullscreen(const std::vector<std::shared_ptr<ScreenEntity>>& screens) {
    closeSideWindows();
    fDisplayLayoutManager->enterMultiMonitorMode(screens);
    if (const auto mainWindow = fDisplayLayoutManager->mainWindowController()) {
        const auto frame = mainWindow->getWindowFrame();
        // onWindowExitFullscreen hands these two values to createMainController. Without a main
        // window here, the values of an earlier entry stay in place.
        fSavedOrigin = QPointF(frame.x, frame.y);
        fSavedContentSize = ViewerSize{frame.width, frame.height};
        LOG_INFO(fLogger,
                 "Save Main Streaming Window Location {{ origin: ({:.1f}, {:.1f}), contentSize: ({:.1f}, {:.1f}) }} "
                 "for MultiMonitor Mode",
                 frame.x, frame.y, frame.width, frame.height);
    }
    // The layout manager opens one full-screen window per screen; the answer maps a head onto each.
    fDisplayLayoutManager->sendRequestNewLayout(true);
}

void ViewerManager::showSelectedMonitorsWindow() {
    if (!fIsInStreamingMode) {
        LOG_INFO(fLogger, "SelectedMonitorsWindow cannot be shown when not in streaming mode.");
        return;
    }
    if (!fSelectedMonitorsWindowController) {
        LOG_WARNING(fLogger, "Selected monitors window did not open!");
        return;
    }
    fSelectedMonitorsWindowController->configure(weak_from_this());
    showSideWindow([](ViewerManager& self) { return self.fSelectedMonitorsWindowController->showWindow(); },
                   "Selected monitors window opened", "Selected monitors window did not open!");
}

void ViewerManager::onWindowEnteredFullscreen(const std::shared_ptr<IStreamingWindowController>& window) {
    // Only the main window asks, so a multi-monitor set does not send one request per window. The
    // delegate is told in every case, also for other windows and after a failed request, which is
    // why the exception stops here.
    if (getCurrentDisplayResolution().isAutomatic() && window && window->isMainWindow()) {
        try {
            fDisplayLayoutManager->sendRequestNewLayout(false);
        } catch (const std::exception& error) {
            LOG_ERROR(fLogger, "sendRequestNewLayout failed in onWindowEnteredFullscreen. error: {}", error.what());
        }
    }
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onStreamingWindowStatusChanged(getStreamingWindowState());
    }
}

// Leaving full screen in any window of a multi-monitor set ends the whole set: the other windows close and the main
// window comes back where it was before.
void ViewerManager::onWindowExitFullscreen(const std::shared_ptr<IStreamingWindowController>&) {
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onStreamingWindowStatusChanged(getStreamingWindowState());
    }
    // Read once before the windows close and the main controller is made again, so the three
    // checks below all judge the mode being left.
    const bool wasMultiMonitor = fDisplayLayoutManager->isMultiMonitorMode();
    if (wasMultiMonitor) {
        for (const auto& controller : fDisplayLayoutManager->windowControllers()) {
            if (!controller->isMainWindow()) {
                controller->prepareForClose();
                controller->close();
            }
        }
    }
    closeSideWindows();
    if (wasMultiMonitor) {
        fDisplayLayoutManager->createMainController(fSavedOrigin, fSavedContentSize);
        if (const auto mainWindow = fDisplayLayoutManager->mainWindowController()) {
            mainWindow->show();
        }
    }
    if (fAutoReconnect) {
        // The reconnect's own layout request follows its connection.
        showText(viewer_connection_texts::reconnecting(), true, false);
        return;
    }
    // Leaving several monitors needs a new layout even under a fixed resolution, because the set
    // of windows has changed. So a fixed resolution on one monitor asks for nothing, while fixed
    // on several, or automatic on any number, asks once.
    if (getCurrentDisplayResolution().isAutomatic() || wasMultiMonitor) {
        try {
            fDisplayLayoutManager->sendRequestNewLayout(false);
        } catch (const std::exception& error) {
            LOG_ERROR(fLogger, "requestNewLayout failed: {}", error.what());
        }
    }
}

} // namespace skyloom
