#pragma once

#include "Interfaces/MirelViewerDelegate.h"
#include "Models/ViewerClientInfo.h"
#include "Models/ViewerConfiguration.h"
#include "Models/ViewerInfoJobItem.h"
#include "Models/ViewerLeaveSessionChoice.h"
#include "Models/ViewerLeaveSessionQuestion.h"
#include "Models/ViewerShortcut.h"
#include "Models/ViewerStreamingWindowState.h"
#include "Models/ViewerStreamingWindowStateAction.h"
#include "ViewerModels/CustomChannelMessageSender.h"
#include "ViewerModels/ViewerCommandResult.h"
#include "ViewerModels/ViewerDisplayResolution.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace skyloom {

// What the application drives of the viewer. Operations run on the caller's
// thread unless noted; those that touch windows hop to the main thread where
// their own description says so.
class MirelViewer : public CustomChannelMessageSender {
public:
    // The owner of the callbacks, held weakly: the owner keeps the viewer alive.
    virtual std::shared_ptr<MirelViewerDelegate> mirelViewerDelegate() const = 0;
    virtual void setMirelViewerDelegate(std::weak_ptr<MirelViewerDelegate> delegate) = 0;

    // Blocks until the session start has run; call it off the main thread.
    virtual ViewerCommandResult start(std::shared_ptr<ViewerClientInfo> client,
                                      std::shared_ptr<ViewerConfiguration> config, bool isReconnect) = 0;
    virtual ViewerCommandResult stop(bool shouldNavigateHome) = 0;
    // Asks first and returns at once: the stop, and the end, follow the user's yes.
    virtual ViewerCommandResult stopAndEndSession(bool shouldNavigateHome) = 0;
    // Main thread. While a session's streaming window is shown, asks whether to end the session, or to disconnect
    // and leave it running, and returns; on the answer it stops streaming as chosen (reported as every stop is), then
    // `answered` hears the choice. It hears noSession at once, without a question, when no session runs, and later
    // when the session ended before the answer.
    virtual void leaveSession(const ViewerLeaveSessionQuestion& question, bool shouldNavigateHome,
                              std::function<void(ViewerLeaveSessionChoice)> answered) = 0;
    // Main thread. While a session's streaming window is shown, stops streaming as the question's Disconnect does,
    // without asking anybody (the system asked the client to end), and returns true; false without a session.
    virtual bool disconnectWithoutAsking(bool shouldNavigateHome) = 0;
    virtual void centerOnStreamingWindow(QWidget* window, bool closeViewerWindows) = 0;
    virtual ViewerCommandResult updateStreamingWindowState(ViewerStreamingWindowStateAction action) = 0;
    virtual ViewerCommandResult triggerRelativeMouseMode() = 0;
    virtual bool isRelativeMouseModeActive() = 0;
    virtual bool updateStreamingViewSize(const ViewerDisplayResolution& resolution) = 0;
    // Every streaming window, in the layout manager's order; on the caller's thread.
    virtual void updateTransitionView(bool isVisible, const std::string& text, bool showProgress) = 0;
    virtual void updateRegionalSettingsEnabled(bool enabled) = 0;
    virtual void showNotificationWindow() = 0;
    virtual void showInfoNotification(const std::string& title, const std::string& message) = 0;
    // Main thread. A short notice over the top of the main streaming window's picture. While the work it tells of is
    // under way it stays, and the window comes to the front, so that the user sees the session answer; otherwise it
    // goes by itself after a few seconds. A later notice replaces it; nothing without a streaming window.
    virtual void showStreamingNotice(const std::string& text, bool underWay) = 0;
    // Main thread. Takes the notice away while it still shows the text.
    virtual void hideStreamingNotice(const std::string& text) = 0;
    virtual void showSessionAlertWindow(const std::shared_ptr<const ViewerInfoJobItem>& item) = 0;
    virtual ViewerCommandResult showFileStorageManagerUI() = 0;
    virtual ViewerCommandResult showUserSettingsUI() = 0;
    virtual ViewerCommandResult showPerformanceWindow() = 0;
    virtual ViewerCommandResult triggerShortcut(const ViewerShortcut& shortcut) = 0;
    virtual ViewerCommandResult triggerSwitchApp() = 0;
    // Moves to the main thread first.
    virtual void setAllToolBarItemsEnabled(bool enabled) = 0;
    virtual ViewerCommandResult setToolbarVisibility(bool isVisible) = 0;
    virtual ViewerStreamingWindowState getStreamingWindowState() = 0;
    // The main streaming window; null before it exists. Owned by its controller.
    virtual QWidget* getStreamingWindow() = 0;
    virtual std::vector<ViewerDisplayResolution> getSupportedDisplayResolutions() = 0;
    virtual ViewerDisplayResolution getCurrentDisplayResolution() = 0;
    // 0 without an adapter.
    virtual std::uint64_t getConnectToFirstFrameDuration() = 0;
};

} // namespace skyloom
