/*
 * Abstract contract for the settings window, which gets its sidebar entries and their pages
 * through configure() and is then refreshed one settings area at a time. The entries are shared
 * objects whose isHidden is their only non-const field, so a page can be hidden without building a
 * new entry.
 */
#pragma once

#include "Interfaces/SidebarButtonConfiguration.h"
#include "ViewerModels/ViewerSize.h"

#include <memory>
#include <vector>

namespace skyloom {

class IViewerManager;

// The viewer's settings window. Main thread only.
class IUserSettingsWindowController {
public:
    virtual ~IUserSettingsWindowController() = default;

    // The viewer is held weakly: it owns the window.
    virtual void configure(std::weak_ptr<IViewerManager> viewerManager,
                           std::vector<std::shared_ptr<SidebarButtonConfiguration>> configurations) = 0;
    virtual bool showWindow(const ViewerSize& size) = 0;
    virtual void close() = 0;
    virtual void hideNotificationWindow() = 0;
    virtual void refreshGeneralSettings() = 0;
    virtual void refreshDisplaySettings() = 0;
    virtual void refreshAudioVideoSettings() = 0;
    virtual void refreshKeyboardSettings() = 0;
    virtual void refreshRegionalSettings(bool isHidden) = 0;
    virtual void onStart(bool isReconnect) = 0;
};

} // namespace skyloom
