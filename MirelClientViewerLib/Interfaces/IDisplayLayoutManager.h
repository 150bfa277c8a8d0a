#pragma once

#include "Adapter/ProtocolStreamingWindow.h"
#include "Interfaces/IStreamingWindowController.h"
#include "Layout/DisplayLayout.h"
#include "Layout/DisplayLayoutPair.h"
#include "Screens/ScreenEntity.h"
#include "Types/FullScreenMode.h"
#include "ViewerModels/ViewerDisplayResolution.h"
#include "ViewerModels/ViewerSize.h"

#include <QPointF>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace skyloom {

class IViewerManager;

// Keeps the streaming windows in step with the remote display layout and the
// local monitors. Main thread only, except where the adapter's layout
// callbacks reach it on the requester's thread.
class IDisplayLayoutManager {
public:
    virtual ~IDisplayLayoutManager() = default;

    // The viewer is held weakly: it owns the manager.
    virtual void configure(std::weak_ptr<IViewerManager> viewerManager) = 0;
    virtual void setRequestedDisplayResolution(std::optional<ViewerDisplayResolution> resolution) = 0;
    virtual std::shared_ptr<IStreamingWindowController> mainWindowController() const = 0;
    virtual std::vector<std::shared_ptr<IStreamingWindowController>> windowControllers() const = 0;
    virtual std::optional<ViewerDisplayResolution> currentDisplayResolution() const = 0;
    virtual std::optional<ViewerDisplayResolution> maxDisplayResolution() = 0;
    virtual bool isRequestDisplayLayoutInProgress() const = 0;
    virtual bool isMainWindowVisible() const = 0;
    virtual bool isMultiMonitorMode() const = 0;
    virtual std::shared_ptr<DisplayLayoutPair> getDisplayLayout(bool multiScreens) = 0;
    // Passes the adapter's errors through.
    virtual void sendRequestNewLayout(bool multiScreens) = 0;
    // The windows showing the received heads, in head order; empty when none can.
    virtual std::vector<std::shared_ptr<ProtocolStreamingWindow>>
    updateReceivedDisplayLayout(const std::shared_ptr<DisplayLayout>& layout) = 0;
    virtual void setRequestDisplayLayoutInProgress() = 0;
    virtual void updateRequestedDisplayResolution(std::optional<ViewerDisplayResolution> resolution) = 0;
    virtual void onDisplayLayoutApplied() = 0;
    virtual FullScreenMode getFullScreenMode() const = 0;
    virtual void refreshToolbars() = 0;
    // True when every window's toolbar took the visibility (also without windows).
    virtual bool setToolbarVisibility(bool isVisible) = 0;
    virtual void setAllToolBarItemsEnabled(bool enabled) = 0;
    virtual bool areAllToolbarsVisible() const = 0;
    virtual void setToolbarRelativeMouseMode(bool isRelativeMouseMode, const std::string& exitRelativeModeText) = 0;
    // Ends multi-monitor mode with the windows.
    virtual void closeAllWindows(bool stopStreaming) = 0;
    // Keeps multi-monitor mode: the main window's own exit from full screen ends it.
    virtual void closeAllWindowsExceptMain() = 0;
    virtual void centerOnMainWindow(QWidget* window) = 0;
    // One new main window in place of every window; ends multi-monitor mode.
    virtual void createMainController(std::optional<QPointF> origin, const ViewerSize& contentSize) = 0;
    virtual void enterMultiMonitorMode(std::vector<std::shared_ptr<ScreenEntity>> screens) = 0;
    virtual void exitMultiMonitorMode() = 0;
};

} // namespace skyloom
