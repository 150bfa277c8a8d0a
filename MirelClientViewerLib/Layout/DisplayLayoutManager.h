#pragma once

#include "Interfaces/IDisplayLayoutManager.h"
#include "Layout/ReleasedWindowKeeper.h"
#include "Layout/ScreenChangeObserver.h"
#include "Screens/ScreenProvider.h"

#include "Logging/LogManager.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skyloom {

class IViewerManager;
class ProtocolAdapter;

// Owns the streaming windows of one viewer session: which layout to ask the
// remote instance for (one window, one full-screen monitor or several chosen
// monitors), which window shows which received head, and the toolbar fan-out.
//
// Main thread only, no lock. A layout request calls back into the manager
// synchronously (adapter -> viewer -> getDisplayLayout), so no operation keeps
// an iterator into the window list while it calls a window, the viewer or the
// adapter: each works on a copy of the list and replaces the list as a whole.
// A window the list lets go of may be inside its own close (the user's close
// asks a question; the session ends meanwhile): the manager keeps its
// controller until that close is over (ReleasedWindowKeeper).
class DisplayLayoutManager : public IDisplayLayoutManager {
public:
    using Controller = std::shared_ptr<IStreamingWindowController>;
    using Controllers = std::vector<Controller>;
    using Screens = std::vector<std::shared_ptr<ScreenEntity>>;
    using HeadMap = std::vector<std::pair<Controller, std::shared_ptr<DisplayHead>>>;
    // A layout and its image scaling; no layout when none can be built.
    using LayoutAndScaling = std::pair<std::shared_ptr<DisplayLayout>, bool>;

    static constexpr std::uint32_t kHeadDpi = 96;

    explicit DisplayLayoutManager(std::shared_ptr<ScreenProvider> screenProvider = nullptr);
    ~DisplayLayoutManager() override;

    void configure(std::weak_ptr<IViewerManager> viewerManager) override;
    void setRequestedDisplayResolution(std::optional<ViewerDisplayResolution> resolution) override;
    std::shared_ptr<IStreamingWindowController> mainWindowController() const override;
    Controllers windowControllers() const override;
    std::optional<ViewerDisplayResolution> currentDisplayResolution() const override;
    std::optional<ViewerDisplayResolution> maxDisplayResolution() override;
    bool isRequestDisplayLayoutInProgress() const override;
    bool isMainWindowVisible() const override;
    bool isMultiMonitorMode() const override;
    std::shared_ptr<DisplayLayoutPair> getDisplayLayout(bool multiScreens) override;
    void sendRequestNewLayout(bool multiScreens) override;
    std::vector<std::shared_ptr<ProtocolStreamingWindow>>
    updateReceivedDisplayLayout(const std::shared_ptr<DisplayLayout>& layout) override;
    void setRequestDisplayLayoutInProgress() override;
    void updateRequestedDisplayResolution(std::optional<ViewerDisplayResolution> resolution) override;
    void onDisplayLayoutApplied() override;
    FullScreenMode getFullScreenMode() const override;
    void refreshToolbars() override;
    bool setToolbarVisibility(bool isVisible) override;
    void setAllToolBarItemsEnabled(bool enabled) override;
    bool areAllToolbarsVisible() const override;
    void setToolbarRelativeMouseMode(bool isRelativeMouseMode, const std::string& exitRelativeModeText) override;
    void closeAllWindows(bool stopStreaming) override;
    void closeAllWindowsExceptMain() override;
    void centerOnMainWindow(QWidget* window) override;
    void createMainController(std::optional<QPointF> origin, const ViewerSize& contentSize) override;
    void enterMultiMonitorMode(Screens screens) override;
    void exitMultiMonitorMode() override;

    // The local screen configuration changed: logs the screen count and refreshes every toolbar; a monitor of a
    // multi-monitor full screen gone ends that full screen.
    void screenDidChange();

    // Copies of the screens with y measured downwards from the top edge of the
    // primary screen among them (of the top-most one when none is primary).
    // The given entities are left as they are.
    Screens adjustScreens(const Screens& screens) const;
    // Whether a screen of the multi-monitor set is gone.
    bool lostAMultiMonitorScreen() const;
    // A head of the frame, its size times the scale factor when isScaled; null
    // when a value does not fit an unsigned 32-bit field.
    std::shared_ptr<DisplayHead> makeDisplayHead(const std::string& name, const ViewerRect& frame, double scaleFactor,
                                                 bool isScaled) const;

protected:
    void populateMaxDisplayResolution();
    std::vector<std::shared_ptr<ProtocolStreamingWindow>>
    updateReceivedDisplayLayoutForSingleScreen(const DisplayLayout& layout);
    std::vector<std::shared_ptr<ProtocolStreamingWindow>>
    updateReceivedDisplayLayoutForMultiScreens(const DisplayLayout& layout);
    void sendRequestNewLayoutToProtocol(bool multiScreens);
    LayoutAndScaling getDisplayLayoutForSingleScreen(const Controller& controller,
                                                     const std::optional<ViewerDisplayResolution>& resolution);
    LayoutAndScaling getDisplayLayoutForFullScreen(const Controller& controller);
    LayoutAndScaling getDisplayLayoutForAllScreens(const Controllers& controllers);
    // The head of one full-screen window and that window's image scaling; a null head when it cannot be built.
    std::pair<std::shared_ptr<DisplayHead>, bool> getDisplayHead(const Controller& controller);
    Controller findController(const ScreenEntity& screen, const Controllers& controllers) const;
    void registerScreenChangeObserver();
    Controller findController(const DisplayHead& head, const Controllers& controllers);
    std::optional<HeadMap::value_type> findControllerWithSameX(const DisplayHead& head, const HeadMap& map) const;
    std::optional<HeadMap::value_type> findControllerWithClosestXY(const DisplayHead& head, const HeadMap& map) const;

private:
    // The configured viewer; stops the process when configure() was never called.
    std::shared_ptr<IViewerManager> viewerManager() const;
    std::shared_ptr<ProtocolAdapter> protocolAdapter() const;
    bool canUseHighDpiMode(double scale, double width, double height) const;
    bool isAdaptive() const;
    ViewerSize receivedSize(const DisplayHead& head, const IStreamingWindowController& window) const;
    Controller openWindow(std::optional<QPointF> origin, bool isMainWindow, const ViewerSize& contentSize);
    // Replaces the window list; the controllers left out are kept until their close is over.
    void setControllers(Controllers controllers);
    // The windows over the session's main window (its settings, notifications, questions) stand over a new main window
    // that takes its place, and the side windows the user kept above it (the file browser) stay above the new one.
    void handOverSideWindows();
    void noteSideWindowsAbove();

    LoggerPtr logger;
    std::shared_ptr<ScreenProvider> fScreenProvider;
    std::unique_ptr<ScreenChangeObserver> fScreenChangeObserver;
    bool fIsConfigured = false;
    std::weak_ptr<IViewerManager> fViewerManager;
    std::optional<ViewerDisplayResolution> fRequestedDisplayResolution;
    std::optional<ViewerDisplayResolution> fCurrentDisplayResolution;
    std::optional<ViewerDisplayResolution> fMaxDisplayResolution;
    bool fRequestDisplayLayoutInProgress = false;
    bool fIsMultiMonitorMode = false;
    Screens fMultiMonitorScreens;
    Controllers fWindowContollers;
    ReleasedWindowKeeper fReleased;
    // The main window that the side windows were last handed to; it may be closed, and leave no successor for a while
    // (a new session's start), or for good.
    QPointer<QWidget> fSideWindowsOver;
    // The side windows above the main window when it last closed, lowest first.
    std::vector<QPointer<QWidget>> fSideWindowsAbove;
};

} // namespace skyloom
