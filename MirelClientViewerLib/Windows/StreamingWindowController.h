#pragma once

#include "Interfaces/IStreamingViewController.h"
#include "Interfaces/IStreamingWindowController.h"
#include "Interfaces/IViewerManager.h"
#include "Interfaces/IViewerToolbarController.h"
#include "Interfaces/IViewerToolbarDelegate.h"
#include "Windows/WindowControllerBase.h"

#include <QPointF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QScreen;

namespace skyloom {

class ViewerToolbar;

// One in-session window showing the remote display: a QMainWindow with the
// session toolbar and the streaming view as its content. It reports its
// window's events to the viewer (StreamingWindowDelegate), enters and leaves
// full screen on request, keeps the main window's windowed place and size
// across a full-screen period, answers its toolbar and carries out its
// clicks, and lets the viewer decide what closing it does to the session.
//
// Made by the viewer's window factory, always in a std::shared_ptr (the
// callbacks to the viewer pass that pointer); the window is made by
// configure(). The viewer is held weakly: it owns its windows. A shown or
// restored windowed frame is kept inside the free area of a screen. Main
// thread only.
class StreamingWindowController : public WindowControllerBase,
                                  public IStreamingWindowController,
                                  public IViewerToolbarController,
                                  public IViewerToolbarDelegate,
                                  public std::enable_shared_from_this<StreamingWindowController> {
    Q_OBJECT

public:
    static inline const QString kToolbarIdentifier = QStringLiteral("MainToolbar");

    explicit StreamingWindowController(std::shared_ptr<const ScreenProvider> screenProvider = nullptr);

    // ProtocolStreamingWindow
    QWidget* getStreamingView() override;
    std::string getScreenName() override;
    QPointF getScreenOrigin() override;
    std::shared_ptr<DisplayHead> getRequestedDisplayHead() override { return fRequestedDisplayHead; }
    void setRequestedDisplayHead(std::shared_ptr<DisplayHead> head) override {
        fRequestedDisplayHead = std::move(head);
    }
    std::shared_ptr<DisplayHead> getReceivedDisplayHead() override { return fReceivedDisplayHead; }
    void setReceivedDisplayHead(std::shared_ptr<DisplayHead> head) override { fReceivedDisplayHead = std::move(head); }

    // WindowController
    bool isVisible() const override { return WindowControllerBase::isVisible(); }
    bool isMiniaturized() const override { return WindowControllerBase::isMiniaturized(); }
    bool isFullscreen() const override { return WindowControllerBase::isFullscreen(); }
    double scaleFactor() const override { return WindowControllerBase::scaleFactor(); }
    ScreenRotation rotation() const override { return WindowControllerBase::rotation(); }
    // A window put full screen on a screen belongs to that screen, wherever the windowing system reports it while it
    // goes full screen there; once it is, a move of the window manager's takes it to the screen it moved to.
    std::shared_ptr<const ScreenEntity> currentScreen() const override;
    ViewerRect displayFrame() const override { return WindowControllerBase::displayFrame(); }
    // Shows the window, placing it again at its initial origin until it was first activated:
    // the size of the window's frame is known only once it shows.
    void show() override;
    void close() override { WindowControllerBase::close(); }
    void center() override { WindowControllerBase::center(); }
    void bringToFront() override { WindowControllerBase::bringToFront(); }
    QWidget* window() const override { return WindowControllerBase::window(); }

    // IStreamingWindowController
    const std::string& controllerId() const override { return fControllerId; }
    bool isMainWindow() const override { return fIsMainWindow; }
    bool shouldStopStreamingOnClose() const override { return fShouldStopStreamingOnClose; }
    bool isHandlingItsClose() const override { return fClosesUnderWay > 0; }
    void configure(std::optional<QPointF> initialOrigin, bool isMainWindow, std::weak_ptr<IViewerManager> viewerManager,
                   std::shared_ptr<IStreamingViewController> streamingViewController,
                   const ViewerSize& initialContentSize) override;
    ViewerSize getContentSize() const override;
    int getWindowLevel() const override;
    ViewerSize getStreamingViewSize() const override;
    bool updateStreamingViewSize(bool isAdaptive, const ViewerSize& size) override;
    void updateTransitionView(bool isVisible, const std::string& text, bool showProgress) override;
    void updateTransitionText(const std::string& text, bool showProgress) override;
    void notifyResolutionChange(const ViewerSize& size) override;
    double getScreenHeightInset() const override;
    void enterFullscreen(const ScreenEntity& screen) override;
    void exitFullscreen() override;
    void refreshToolbar() override;
    bool setToolbarVisibility(bool isVisible) override;
    void setAllToolBarItemsEnabled(bool enabled) override;
    bool isToolbarVisible() const override;
    void setToolbarRelativeMouseMode(bool isRelativeMouseMode, const std::string& exitRelativeModeText) override;
    void centerWindow(QWidget* other) override;
    void prepareForClose() override;
    ViewerRect getWindowFrame() const override;

    // IViewerToolbarController
    std::shared_ptr<ViewerConfiguration> getViewerConfiguration() const override;
    std::string translate(const std::string& key, const std::string& defaultText) const override;
    std::vector<DeviceEntity> getWebcamDevices() override;
    bool attachWebcam(const std::string& id) override;
    bool detachWebcam() override;
    bool isWebcamEnabled() override;
    bool isWebcamAvailable() override;
    bool isMicrophoneAvailable() override;
    bool isMicrophoneEnabled() override;
    bool isFullscreen() override;
    bool isAutomaticDisplayResolution() override;
    bool hasNotifications() override;

    // IViewerToolbarDelegate
    void handleToolbarAction(ViewerToolbarAction action) override;

    // Asked before a user's close: the viewer decides.
    bool windowShouldClose() override;
    // Remembers the window's place and content size (main window, windowed).
    void saveWindowLocation();
    // Puts the window back at the place (ScreenEntity system) and gives its content the size.
    void restoreWindowLocation(std::optional<QPointF> origin, std::optional<QSizeF> size);
    std::optional<QPointF> savedFrameOrigin() const { return fSavedFrameOrigin; }
    std::optional<QSizeF> savedContentSize() const { return fSavedContentSize; }
    const std::string& savedScreenName() const { return fSavedScreenName; }
    ViewerToolbar* toolbar() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void onWindowActivated() override;
    void onWindowClosing() override;
    void onWindowResize() override;
    void onWindowChangeScreen() override;
    void onWindowEnterFullscreen() override;
    void onWindowExitFullscreen() override;

private:
    void loadWindow();
    std::shared_ptr<IStreamingWindowController> self();
    std::shared_ptr<IViewerManager> viewer() const { return fViewerManager.lock(); }
    void toggleMicrophone(IViewerManager& viewer);
    void toggleWebcam(IViewerManager& viewer);
    // Remembers the window's scale and screen: true when the scale changed while the window stayed on its screen.
    bool followScale();
    // Whether leaving full screen puts the window back at the place and size saved as it entered full screen: the main
    // window's, outside a set of several monitors.
    bool restoresItsLocation() const;
    // The screen that the window stands on once full screen has ended: that of its saved place when it goes back
    // there, else the one it is on.
    QScreen* screenToReturnTo() const;

    std::string fSavedScreenName;
    std::optional<QPointF> fInitialFrameOrigin;
    std::optional<QSizeF> fInitialContentSize;
    const std::string fControllerId;
    bool fIsMainWindow = false;
    bool fIsWindowClosing = false;
    bool fIsWindowClosed = false;
    bool fShouldStopStreamingOnClose = true;
    // The window's close events being handled now.
    int fClosesUnderWay = 0;
    std::weak_ptr<IViewerManager> fViewerManager;
    std::shared_ptr<IStreamingViewController> fStreamingViewController;
    bool fActivated = false;
    std::shared_ptr<DisplayHead> fRequestedDisplayHead;
    std::shared_ptr<DisplayHead> fReceivedDisplayHead;
    std::optional<QPointF> fSavedFrameOrigin;
    std::optional<QSizeF> fSavedContentSize;
    bool fSavedIsAdaptiveDisplayLayout = true;
    std::optional<ViewerSize> fSavedStreamingViewSize;
    double fCurrentScalingFactor = 1.0;
    // The screen the window stood on at the last look, which tells a screen's scale changed under the window from
    // the window moved to a screen of another scale.
    std::string fCurrentScalingScreen;
};

} // namespace skyloom
