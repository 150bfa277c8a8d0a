#pragma once

#include "Interfaces/IUserSettingsWindowController.h"
#include "Logging/LogManager.h"

#include <QPointer>

class QWidget;

namespace skyloom {

class SidebarViewController;

// The viewer's settings window: a sidebar of page buttons and the selected
// page. It sits above the streaming window as that window's transient child,
// so the window manager keeps it in front of the session and moves it with it.
// Made once per viewer and configured once, at the first session start. Main
// thread only.
class UserSettingsWindowController : public IUserSettingsWindowController {
public:
    // The content size the window is made with.
    static constexpr int kDefaultWidth = 800;
    static constexpr int kDefaultHeight = 600;

    UserSettingsWindowController();
    ~UserSettingsWindowController() override;
    UserSettingsWindowController(const UserSettingsWindowController&) = delete;
    UserSettingsWindowController& operator=(const UserSettingsWindowController&) = delete;

    void configure(std::weak_ptr<IViewerManager> viewerManager,
                   std::vector<std::shared_ptr<SidebarButtonConfiguration>> configurations) override;
    bool showWindow(const ViewerSize& size) override;
    void close() override;
    void hideNotificationWindow() override {}
    void refreshGeneralSettings() override;
    void refreshDisplaySettings() override;
    void refreshAudioVideoSettings() override;
    void refreshKeyboardSettings() override;
    void refreshRegionalSettings(bool isHidden) override;
    void onStart(bool /*isReconnect*/) override {}

    // The top-level window; null once it is gone.
    QWidget* window() const { return fWindow; }
    SidebarViewController* sidebarViewController() const { return fSidebarViewController; }

private:
    template <typename Page> Page* page(SidebarButtonTag tag) const;

    LoggerPtr logger;
    QPointer<QWidget> fWindow;
    QPointer<SidebarViewController> fSidebarViewController;
    std::weak_ptr<IViewerManager> fViewerManager;
    bool fConfigured = false;
};

} // namespace skyloom
