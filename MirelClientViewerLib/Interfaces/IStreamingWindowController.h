#pragma once

#include "Adapter/ProtocolStreamingWindow.h"
#include "Interfaces/IStreamingViewController.h"
#include "Interfaces/WindowController.h"
#include "ViewerModels/ViewerSize.h"

#include <QPointF>

#include <memory>
#include <optional>
#include <string>

namespace skyloom {

class IViewerManager;

// One streaming window as the viewer and the display layout manager reach it.
// Points and frames are in the ScreenEntity coordinate system. Main thread only.
class IStreamingWindowController : public ProtocolStreamingWindow, public WindowController {
public:
    virtual const std::string& controllerId() const = 0;
    virtual bool isMainWindow() const = 0;
    virtual bool shouldStopStreamingOnClose() const = 0;
    // True while the window's own close event is being handled: whoever lets go of the controller then keeps it until
    // the close is over.
    virtual bool isHandlingItsClose() const { return false; }
    // Called once by the factory before the window is made. The viewer is held
    // weakly: it owns its windows.
    virtual void configure(std::optional<QPointF> initialOrigin, bool isMainWindow,
                           std::weak_ptr<IViewerManager> viewerManager,
                           std::shared_ptr<IStreamingViewController> streamingViewController,
                           const ViewerSize& initialContentSize) = 0;
    virtual ViewerSize getContentSize() const = 0;
    virtual int getWindowLevel() const = 0;
    virtual ViewerSize getStreamingViewSize() const = 0;
    virtual bool updateStreamingViewSize(bool isAdaptive, const ViewerSize& size) = 0;
    virtual void updateTransitionView(bool isVisible, const std::string& text, bool showProgress) = 0;
    virtual void updateTransitionText(const std::string& text, bool showProgress) = 0;
    // Throws what the viewer's resolution change throws.
    virtual void notifyResolutionChange(const ViewerSize& size) = 0;
    virtual double getScreenHeightInset() const = 0;
    virtual void enterFullscreen(const ScreenEntity& screen) = 0;
    virtual void exitFullscreen() = 0;
    virtual void refreshToolbar() = 0;
    virtual bool setToolbarVisibility(bool isVisible) = 0;
    virtual void setAllToolBarItemsEnabled(bool enabled) = 0;
    virtual bool isToolbarVisible() const = 0;
    virtual void setToolbarRelativeMouseMode(bool isRelativeMouseMode, const std::string& exitRelativeModeText) = 0;
    // Centres another top-level window over this one and brings it to the front.
    virtual void centerWindow(QWidget* window) = 0;
    // Closing the window from now on neither stops the stream nor reports window events.
    virtual void prepareForClose() = 0;
    virtual ViewerRect getWindowFrame() const = 0;
};

} // namespace skyloom
