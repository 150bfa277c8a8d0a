/*
 * Describes the local streaming windows to the session as display heads and maps the heads the
 * session sends back onto those windows. sendRequestNewLayout() opens one full-screen window per
 * chosen screen when several are wanted and asks the protocol adapter for a layout;
 * getDisplayLayout() then measures windows and screens and records a requested head on each
 * window. updateReceivedDisplayLayout() matches received heads against those recorded ones and
 * resizes the streaming views, and onDisplayLayoutApplied() ends the request. The methods share
 * the window list, which must hold no null entry, and the multi-monitor flag with its chosen
 * screens. configure() must come first, because looking up the viewer without it ends the process.
 */
#include "Layout/DisplayLayoutManager.h"

#include "Interfaces/IViewerManager.h"
#include "Layout/DisplayLayoutDescription.h"
#include "Layout/DisplayLayoutRequest.h"
#include "Models/ViewerError.h"
#include "Screens/QtScreenProvider.h"
#include "Windows/TransientParent.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace skyloom {

namespace {

// No display has a side longer than this many pixels; the views' sizes are whole numbers of the toolkit's.
constexpr std::uint32_t kLongestDisplaySide = 16384;

// The first head of the layout that no display could be, or null.
std::shared_ptr<DisplayHead> headBeyondAnyDisplay(const DisplayLayout& layout) {
    // Null heads are passed over. The limit itself is allowed: a side of 16384 passes, 16385 makes
    // the head the result.
    for (const auto& head : layout.heads) {
        if (head && (head->width > kLongestDisplaySide || head->height > kLongestDisplaySide)) {
            return head;
        }
    }
    return nullptr;
}

std::string describeRect(const ViewerRect& rect) {
    return fmt::format("({:.1f}, {:.1f}, {:.1f}, {:.1f})", rect.x, rect.y, rect.width, rect.height);
}

std::string describeOrigin(const std::optional<QPointF>& origin) {
    return origin ? fmt::format("({:.1f}, {:.1f})", origin->x(), origin->y()) : std::string("nil");
}

std::string screenNameOf(const IStreamingWindowController& controller) {
    const auto screen = controller.currentScreen();
    return screen ? screen->screenName : ScreenEntity::empty()->screenName;
}

ViewerRect screenFrameOf(const IStreamingWindowController& controller) {
    const auto screen = controller.currentScreen();
    return screen ? screen->screenFrame : ViewerRect{};
}

// Sorted by the left edge; equal edges keep their order.
DisplayLayoutManager::Screens sortedByMinX(DisplayLayoutManager::Screens screens) {
    std::stable_sort(screens.begin(), screens.end(),
                     [](const auto& a, const auto& b) { return a->screenFrame.minX() < b->screenFrame.minX(); });
    return screens;
}

// The smallest left edge and the smallest bottom edge; (0, 0) without screens.
std::pair<double, double> minOrigin(const DisplayLayoutManager::Screens& screens) {
    if (screens.empty()) {
        return {0, 0};
    }
    // Starts from the first screen and not from 0, so that a desktop lying wholly at positive
    // coordinates yields its real edge: left edges of 100 and 2020 give 100, and -1280 and 0 give
    // -1280.
    double minX = screens.front()->screenFrame.minX();
    double minY = screens.front()->screenFrame.minY();
    for (const auto& screen : screens) {
        minX = std::min(minX, screen->screenFrame.minX());
        minY = std::min(minY, screen->screenFrame.minY());
    }
    return {minX, minY};
}

// The value as an unsigned 32-bit field, truncated toward zero; none when it does not fit.
std::optional<std::uint32_t> toHeadValue(double value) {
    // The range is checked before the cast because converting an out-of-range double to an
    // unsigned integer is undefined. The bounds allow for truncation: -0.5 becomes 0 and
    // 4294967295.9 becomes 4294967295, while -1.0 and 4294967296.0 are refused.
    if (!std::isfinite(value) || value <= -1.0 || value >= 4294967296.0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// A head's side as an unsigned 32-bit field, rounded up: a view that has part of a pixel more than a whole number
// shows that part too, and a picture a pixel short would leave it empty. What a scale leaves of floating-point error
// past a whole number is no part of a pixel. None when it does not fit.
std::optional<std::uint32_t> toHeadSide(double value) {
    constexpr double kFloatingError = 1e-6;
    // 1080.5 becomes 1081, but 1080.0000001 stays 1080 because the tolerance is taken off before
    // rounding up. A NaN or infinity goes through unrounded for toHeadValue() to refuse.
    return toHeadValue(std::isfinite(value) ? std::ceil(value - kFloatingError) : value);
}

// Dereferences each head, so a map passed in must hold no null ones; findController() adds an
// entry only when it has a head for it.
std::string headsText(const DisplayLayoutManager::HeadMap& map) {
    std::string text = "[";
    for (std::size_t i = 0; i < map.size(); ++i) {
        text += (i == 0 ? "" : ", ") + describeDisplayHead(*map[i].second);
    }
    return text + "]";
}

} // namespace

// A null provider is replaced by the Qt one, which is why the methods below use fScreenProvider
// without checking it.
DisplayLayoutManager::DisplayLayoutManager(std::shared_ptr<ScreenProvider> screenProvider)
    : logger(LogManager::defaultLogger()),
      fScreenProvider(screenProvider ? std::move(screenProvider) : std::make_shared<QtScreenProvider>()) {}

DisplayLayoutManager::~DisplayLayoutManager() = default;

// ---- State and windows ----

void DisplayLayoutManager::configure(std::weak_ptr<IViewerManager> viewerManager) {
    // The viewer is held weakly, so this object does not keep it alive. The separate flag tells a
    // viewer that was never set, which is a programming error, from one that has since been
    // destroyed, which callers must cope with.
    fViewerManager = std::move(viewerManager);
    fIsConfigured = true;
    registerScreenChangeObserver();
}

// Ends the process through qFatal() when configure() was not called. After that it can still
// return null, once the viewer is gone, so the result has to be checked.
std::shared_ptr<IViewerManager> DisplayLayoutManager::viewerManager() const {
    if (!fIsConfigured) {
        LOG_ERROR(logger, "DisplayLayoutManager.configre has been not call, you must call configure before using "
                          "the object!");
        qFatal("ViewerManager has been not configured!");
    }
    return fViewerManager.lock();
}

std::shared_ptr<ProtocolAdapter> DisplayLayoutManager::protocolAdapter() const {
    const auto viewer = viewerManager();
    return viewer ? viewer->getProtocolAdapter() : nullptr;
}

// Sends nothing by itself: the value is read when the next layout is built or received, and
// becomes the current resolution in onDisplayLayoutApplied(). An empty value, or one without a
// size, means the automatic resolution.
void DisplayLayoutManager::setRequestedDisplayResolution(std::optional<ViewerDisplayResolution> resolution) {
    fRequestedDisplayResolution = std::move(resolution);
}

void DisplayLayoutManager::updateRequestedDisplayResolution(std::optional<ViewerDisplayResolution> resolution) {
    setRequestedDisplayResolution(std::move(resolution));
}

// Looks the main window up in the list each time instead of caching it, so the answer follows
// setControllers() at once. It is null while the list is empty or holds no main window.
std::shared_ptr<IStreamingWindowController> DisplayLayoutManager::mainWindowController() const {
    for (const auto& controller : fWindowContollers) {
        if (controller->isMainWindow()) {
            return controller;
        }
    }
    return nullptr;
}

// Returns a copy, so a caller's loop stays valid even if a call on one of the controllers changes
// the list.
DisplayLayoutManager::Controllers DisplayLayoutManager::windowControllers() const {
    return fWindowContollers;
}

std::optional<ViewerDisplayResolution> DisplayLayoutManager::currentDisplayResolution() const {
    return fCurrentDisplayResolution;
}

// Asks the adapter on first use and keeps the answer until sendRequestNewLayout() drops it. While
// the adapter has no maximum nothing is cached, so the next call asks again.
std::optional<ViewerDisplayResolution> DisplayLayoutManager::maxDisplayResolution() {
    if (!fMaxDisplayResolution) {
        populateMaxDisplayResolution();
    }
    return fMaxDisplayResolution;
}

bool DisplayLayoutManager::isRequestDisplayLayoutInProgress() const {
    return fRequestDisplayLayoutInProgress;
}

bool DisplayLayoutManager::isMainWindowVisible() const {
    const auto main = mainWindowController();
    return main && main->isVisible();
}

bool DisplayLayoutManager::isMultiMonitorMode() const {
    return fIsMultiMonitorMode;
}

// While this is set, sendRequestNewLayout() refuses a multi-screen request;
// onDisplayLayoutApplied() clears it.
void DisplayLayoutManager::setRequestDisplayLayoutInProgress() {
    fRequestDisplayLayoutInProgress = true;
}

void DisplayLayoutManager::onDisplayLayoutApplied() {
    // Cleared before the viewer and its delegate are looked up, so that a missing delegate cannot
    // leave the request marked as in progress.
    fRequestDisplayLayoutInProgress = false;
    fCurrentDisplayResolution = fRequestedDisplayResolution;
    const auto viewer = viewerManager();
    const auto delegate = viewer ? viewer->mirelViewerDelegate() : nullptr;
    if (!delegate) {
        return;
    }
    delegate->onDisplayResolutionChangeUpdated(fRequestedDisplayResolution ? *fRequestedDisplayResolution
                                                                           : ViewerDisplayResolution::automatic());
}

// Derived from the windows and not from fIsMultiMonitorMode: after enterMultiMonitorMode() the
// result stays windowed or fullscreen until the list holds more than one window and the main one
// is full screen.
FullScreenMode DisplayLayoutManager::getFullScreenMode() const {
    const auto main = mainWindowController();
    if (!main || !main->isFullscreen()) {
        return FullScreenMode::windowed;
    }
    return fWindowContollers.size() > 1 ? FullScreenMode::fullscreenMultiMonitor : FullScreenMode::fullscreen;
}

void DisplayLayoutManager::refreshToolbars() {
    for (const auto& controller : windowControllers()) {
        controller->refreshToolbar();
    }
}

bool DisplayLayoutManager::setToolbarVisibility(bool isVisible) {
    bool allTook = true;
    for (const auto& controller : windowControllers()) {
        // The call stands on the left of && on purpose: with the operands swapped, the first
        // toolbar that fails would keep the remaining ones from being changed at all.
        allTook = controller->setToolbarVisibility(isVisible) && allTook;
    }
    return allTook;
}

void DisplayLayoutManager::setAllToolBarItemsEnabled(bool enabled) {
    for (const auto& controller : windowControllers()) {
        controller->setAllToolBarItemsEnabled(enabled);
    }
}

bool DisplayLayoutManager::areAllToolbarsVisible() const {
    const auto controllers = windowControllers();
    // std::all_of() is true for an empty range, so without the first test having no windows would
    // count as all toolbars visible.
    return !controllers.empty() &&
           std::all_of(controllers.begin(), controllers.end(), [](const auto& c) { return c->isToolbarVisible(); });
}

void DisplayLayoutManager::setToolbarRelativeMouseMode(bool isRelativeMouseMode,
                                                       const std::string& exitRelativeModeText) {
    for (const auto& controller : windowControllers()) {
        controller->setToolbarRelativeMouseMode(isRelativeMouseMode, exitRelativeModeText);
    }
}

// Multi-monitor mode ends with the windows that made it: left set, it would refuse every single-window layout of the
// windows that come next (a reconnect's, a new session's), whose screens it no longer describes.
void DisplayLayoutManager::closeAllWindows(bool stopStreaming) {
    // Has to come before the list is emptied and the windows close: it finds the main window
    // through the list and needs it still visible.
    noteSideWindowsAbove();
    // The list is emptied before the first close(), so code that asks this object for its windows
    // while they close finds none of them.
    const auto taken = std::exchange(fWindowContollers, {});
    exitMultiMonitorMode();
    for (const auto& controller : taken) {
        if (!stopStreaming) {
            controller->prepareForClose();
        }
        controller->close();
    }
    fReleased.keep(taken);
}

void DisplayLayoutManager::closeAllWindowsExceptMain() {
    // Works on a copy because setControllers() replaces the member before the side windows are
    // closed below. Unlike closeAllWindows(), this leaves the multi-monitor flag and the chosen
    // screens as they are.
    const auto taken = fWindowContollers;
    Controllers kept;
    for (const auto& controller : taken) {
        if (controller->isMainWindow()) {
            kept.push_back(controller);
        }
    }
    setControllers(kept);
    for (const auto& controller : taken) {
        if (!controller->isMainWindow()) {
            controller->prepareForClose();
            controller->close();
        }
    }
}

// Replaces the list and passes to fReleased the controllers that are no longer in it: going from
// {A, B} to {B, C} releases A. It closes nothing, so a window that should disappear has to be
// closed by the caller.
void DisplayLayoutManager::setControllers(Controllers controllers) {
    auto left = std::exchange(fWindowContollers, std::move(controllers));
    std::erase_if(left, [this](const Controller& controller) {
        return std::find(fWindowContollers.begin(), fWindowContollers.end(), controller) != fWindowContollers.end();
    });
    fReleased.keep(std::move(left));
    // Runs after the exchange, since the new main window is looked up in the new list.
    handOverSideWindows();
}

// A window the side windows stood over, closed with no successor, hands them to none as it goes (TransientParent).
void DisplayLayoutManager::handOverSideWindows() {
    const auto main = mainWindowController();
    QWidget* window = main ? main->window() : nullptr;
    // Layout building calls setControllers() again and again with the same main window; this
    // comparison turns those repeats into no-ops. Without a main window the noted side windows are
    // kept for the next one.
    if (!window || window == fSideWindowsOver) {
        return;
    }
    // The exchange empties the note, so the same side windows are not handed over a second time at
    // the next change of main window.
    TransientParent::handOver(fSideWindowsOver, window, std::exchange(fSideWindowsAbove, {}));
    fSideWindowsOver = window;
}

// Read while the main window still shows: the window that takes its place opens in front of all others.
void DisplayLayoutManager::noteSideWindowsAbove() {
    const auto main = mainWindowController();
    // With no main window, or a hidden one, the earlier note is kept. That lets the note taken in
    // closeAllWindows() survive until createMainController() opens the next window, although that
    // method calls this one again with the list empty.
    if (QWidget* window = main ? main->window() : nullptr; window && window->isVisible()) {
        fSideWindowsAbove = TransientParent::sideWindowsAbove(*window);
    }
}

void DisplayLayoutManager::centerOnMainWindow(QWidget* window) {
    if (const auto main = mainWindowController()) {
        main->centerWindow(window);
    }
}

// Only records the choice. The windows are opened by sendRequestNewLayout(true), which needs at
// least two screens here.
void DisplayLayoutManager::enterMultiMonitorMode(Screens screens) {
    fIsMultiMonitorMode = true;
    fMultiMonitorScreens = std::move(screens);
}

void DisplayLayoutManager::exitMultiMonitorMode() {
    fIsMultiMonitorMode = false;
    fMultiMonitorScreens.clear();
}

void DisplayLayoutManager::registerScreenChangeObserver() {
    if (!fScreenChangeObserver) {
        // The observer is created once and owned by this object; a repeated configure() only
        // starts it again.
        fScreenChangeObserver = std::make_unique<ScreenChangeObserver>([this] { screenDidChange(); });
    }
    fScreenChangeObserver->start();
}

// A monitor of a multi-monitor full screen gone, the window manager puts its window over another one's, and the
// session would keep a head for a monitor that is not there: the full screen ends as when the user leaves it, and
// the session's layout follows the window that remains. The toolkit tells of a screen removed while it still moves
// the windows off it: the viewer acts on the loop's next turn.
void DisplayLayoutManager::screenDidChange() {
    // Toolbars are refreshed on each change of the screens, whether or not a monitor of the full
    // screen was lost.
    LOG_DEBUG(logger, "Screen configuration changed. Number of screens: {}", fScreenProvider->localScreenCount());
    refreshToolbars();
    if (!lostAMultiMonitorScreen()) {
        return;
    }
    QMetaObject::invokeMethod(
        fScreenChangeObserver.get(),
        [this] {
            // Checked again because the state may have changed since the call was queued. Several
            // screen changes in a row can each queue a call, and toggling once more after full
            // screen has already ended would be wrong.
            if (!lostAMultiMonitorScreen()) {
                return;
            }
            LOG_INFO(logger, "A screen of the multi-monitor full screen is gone, hence exit full screen mode");
            viewerManager()->toggleFullscreenAllMonitors();
        },
        Qt::QueuedConnection);
}

bool DisplayLayoutManager::lostAMultiMonitorScreen() const {
    // The flag alone is not enough: it is set before the windows open, and until they cover the
    // screens there is no multi-monitor full screen to end.
    if (!fIsMultiMonitorMode || getFullScreenMode() != FullScreenMode::fullscreenMultiMonitor) {
        return false;
    }
    const auto screens = fScreenProvider->makeScreenEntities();
    // Screens are compared by name and not by frame, so a monitor that was merely moved or given
    // another resolution does not count as lost.
    return std::any_of(fMultiMonitorScreens.begin(), fMultiMonitorScreens.end(), [&](const auto& chosen) {
        return chosen && std::none_of(screens.begin(), screens.end(),
                                      [&](const auto& screen) { return screen->screenName == chosen->screenName; });
    });
}

// Null when the viewer is gone or has no factory, so callers check the result before using it or
// putting it in the list. The new controller is not added to the list here; that is left to
// setControllers().
DisplayLayoutManager::Controller DisplayLayoutManager::openWindow(std::optional<QPointF> origin, bool isMainWindow,
                                                                  const ViewerSize& contentSize) {
    const auto viewer = viewerManager();
    const auto factory = viewer ? viewer->getWindowControllerFactory() : nullptr;
    if (!factory) {
        LOG_ERROR(logger, "WindowControllerFactory is nil, hence no streaming window can be created!");
        return nullptr;
    }
    return factory->createStreamingWindowController(origin, isMainWindow, viewer, contentSize);
}

// ---- Layout requests ----

void DisplayLayoutManager::sendRequestNewLayout(bool multiScreens) {
    // The cached maximum is dropped ahead of the checks below, so even a request that is then
    // refused renews it. If the adapter has none now, the old value does not linger.
    fMaxDisplayResolution.reset();
    populateMaxDisplayResolution();
    if (!multiScreens) {
        if (fIsMultiMonitorMode) {
            LOG_WARNING(logger, "requestNewLayout is ignored since multi-monitor-mode is true.");
            return;
        }
        sendRequestNewLayoutToProtocol(false);
        return;
    }
    // Tested before any window is closed or opened, so a repeated request cannot disturb the
    // windows of the one under way.
    if (fRequestDisplayLayoutInProgress) {
        LOG_WARNING(logger, "Request display layout for multi-monitor mode is already in progress, ignore the new "
                            "layout request.");
        return;
    }
    if (fMultiMonitorScreens.size() < 2) {
        LOG_WARNING(logger,
                    "Request display layout for multi-monitor was not sent, since requested screens count is less "
                    "than 2.");
        return;
    }
    // With two or more windows in the list the existing ones are kept, and only the request is
    // sent again.
    if (fWindowContollers.size() >= 2) {
        LOG_DEBUG(logger, "Already in multi-monitor mode, no need to create new controllers");
    } else {
        // A copy, so the loop keeps its screens even if closing or opening a window leads to
        // exitMultiMonitorMode(), which clears the member.
        const auto screens = fMultiMonitorScreens;
        Controllers opened;
        for (std::size_t i = 0; i < screens.size(); ++i) {
            // The old main window is closed just before its replacement opens on the first chosen
            // screen. The order is that of the choice, not left to right, so the first screen
            // chosen gets the main window.
            if (i == 0) {
                if (const auto main = mainWindowController()) {
                    main->prepareForClose();
                    main->close();
                }
            }
            const auto& frame = screens[i]->screenFrame;
            // The screen's lower-left corner and full size place the window on that screen before
            // enterFullscreen() is called for it.
            auto controller = openWindow(QPointF(frame.x, frame.y), i == 0, ViewerSize{frame.width, frame.height});
            if (!controller) {
                continue;
            }
            controller->enterFullscreen(*screens[i]);
            opened.push_back(std::move(controller));
        }
        // The list is replaced in one step after the loop; until then it still holds the old main
        // window, which this call releases while its side windows pass to the new one.
        setControllers(opened);
    }
    sendRequestNewLayoutToProtocol(true);
}

// Throws ViewerError when there is no adapter instead of returning quietly, so callers of
// sendRequestNewLayout() must be ready for it in both the single-screen and the multi-screen case.
void DisplayLayoutManager::sendRequestNewLayoutToProtocol(bool multiScreens) {
    const auto adapter = protocolAdapter();
    if (!adapter) {
        throw ViewerError::error("Protocol adapter is nil, hence new layout cannot be requested!");
    }
    if (fRequestDisplayLayoutInProgress) {
        LOG_WARNING(logger, "requestNewLayout already in progress, ignoring sending a new layout request.");
    }
    adapter->requestNewLayout(multiScreens);
}

// Leaves the stored value untouched when the adapter is missing or knows no maximum.
void DisplayLayoutManager::populateMaxDisplayResolution() {
    const auto adapter = protocolAdapter();
    const auto size = adapter ? adapter->getMaxDisplayResolution() : std::nullopt;
    if (!size) {
        LOG_WARNING(logger, "ProtocolAdapter or maxDisplayResolution is nil. Cannot populate display resolution.");
        return;
    }
    LOG_INFO(logger, "The maxHeadWidth is {:.1f} and maxHeadHeight is {:.1f} for the display resolution.",
             size->width(), size->height());
    fMaxDisplayResolution = ViewerDisplayResolution("Max Resolution", 0, ViewerSize{size->width(), size->height()});
}

// Null when there is no main window or no valid head could be made. This is more than a query: it
// records the requested head on each window it describes, for matching the answer later, and it
// may shorten or reorder the window list.
std::shared_ptr<DisplayLayoutPair> DisplayLayoutManager::getDisplayLayout(bool multiScreens) {
    const auto mode = getFullScreenMode();
    std::optional<QSizeF> requestedSize;
    if (fRequestedDisplayResolution && fRequestedDisplayResolution->size()) {
        requestedSize = QSizeF(fRequestedDisplayResolution->size()->width, fRequestedDisplayResolution->size()->height);
    }
    const auto request = multiScreens ? DisplayLayoutRequest(FullScreenMode::fullscreenMultiMonitor, std::nullopt)
                                      : DisplayLayoutRequest(mode, requestedSize);
    const auto main = mainWindowController();
    if (!main) {
        return nullptr;
    }
    LayoutAndScaling result;
    // The branch follows the mode the windows are really in; multiScreens only shapes the request,
    // which is read in the fullscreen case alone.
    switch (mode) {
    case FullScreenMode::windowed:
        result = getDisplayLayoutForSingleScreen(main, fRequestedDisplayResolution);
        break;
    case FullScreenMode::fullscreen:
        // With a fixed resolution the head's size comes from the user's choice and not from the
        // screen, so a full-screen window is then treated like a windowed one.
        result = request.isAutomaticResolution() ? getDisplayLayoutForFullScreen(main)
                                                 : getDisplayLayoutForSingleScreen(main, fRequestedDisplayResolution);
        break;
    case FullScreenMode::fullscreenMultiMonitor:
        result = getDisplayLayoutForAllScreens(windowControllers());
        break;
    }
    if (!result.first) {
        return nullptr;
    }
    return std::make_shared<DisplayLayoutPair>(result.first, result.second);
}

// The viewer is asked about device pixels: a 1440 x 900 view at scale 2.0 is put to it as 2880 x
// 1800. At scale 1.0 the result is false, since points and pixels are then the same.
bool DisplayLayoutManager::canUseHighDpiMode(double scale, double width, double height) const {
    const auto viewer = viewerManager();
    return viewer && viewer->canUseHighDpiMode(ViewerSize{scale * width, scale * height}) && scale != 1.0;
}

DisplayLayoutManager::LayoutAndScaling
DisplayLayoutManager::getDisplayLayoutForSingleScreen(const Controller& controller,
                                                      const std::optional<ViewerDisplayResolution>& resolution) {
    // A single head belongs to a single window, so the list shrinks to this controller. That
    // happens before the size is checked and therefore also holds when no layout results.
    setControllers({controller});
    // A fixed resolution wins over the window's own content size.
    const ViewerSize size = resolution && resolution->size() ? *resolution->size() : controller->getContentSize();
    const auto width = toHeadSide(size.width);
    const auto height = toHeadSide(size.height);
    if (!width || !height) {
        LOG_ERROR(logger, "The window size {} cannot be requested as a display head.", size.description());
        return {nullptr, false};
    }
    const double scale = controller->scaleFactor();
    const auto view = controller->getStreamingViewSize();
    const bool displayScaling = canUseHighDpiMode(scale, view.width, view.height);
    // The sides are whole numbers before scaling and are rounded up again after it: a width of
    // 1280.4 becomes 1281, and at scale 1.5 with display scaling 1921.5, hence 1922. A lone head
    // sits at (0, 0).
    auto head = makeDisplayHead(screenNameOf(*controller), ViewerRect{0, 0, double(*width), double(*height)}, scale,
                                displayScaling);
    if (!head) {
        return {nullptr, false};
    }
    // Kept on the window so that findController() can compare the received heads with it.
    controller->setRequestedDisplayHead(head);
    return {std::make_shared<DisplayLayout>(std::vector{head}), displayScaling};
}

DisplayLayoutManager::LayoutAndScaling
DisplayLayoutManager::getDisplayLayoutForFullScreen(const Controller& controller) {
    auto [head, displayScaling] = getDisplayHead(controller);
    if (!head) {
        return {nullptr, false};
    }
    controller->setRequestedDisplayHead(head);
    return {std::make_shared<DisplayLayout>(std::vector{head}), displayScaling};
}

// Places the head by its screen's distance from the left-most and top-most edges of the reference
// screens. Take a primary of 1920 x 1080 at (0, 0) and a second screen of 1280 x 1024 at (1920,
// 0), y up: flipped, the second has y = 1080 - 1024 = 56, so its head lies at (1920, 56).
std::pair<std::shared_ptr<DisplayHead>, bool> DisplayLayoutManager::getDisplayHead(const Controller& controller) {
    const auto current = controller->currentScreen();
    const ScreenEntity& screen = current ? *current : *ScreenEntity::empty();
    const Screens reference = fIsMultiMonitorMode ? fMultiMonitorScreens : fScreenProvider->makeScreenEntities();
    // The window's screen is measured with the reference screens in one
    // top-left system, so that y is the distance below the top-most edge.
    Screens measured = sortedByMinX(reference);
    // Counted before the window's own screen is appended: that screen must be converted along with
    // the others but must not shift the origin, and being last it can be fetched with back()
    // afterwards.
    const std::size_t referenceCount = measured.size();
    measured.push_back(std::make_shared<ScreenEntity>(screen));
    measured = adjustScreens(measured);
    const auto [minX, minY] = minOrigin(Screens(measured.begin(), measured.begin() + long(referenceCount)));
    const auto& frame = measured.back()->screenFrame;

    // A screen left of or above the reference screens would give a negative distance, which a
    // head's unsigned fields cannot hold, so it is clamped to 0.
    const double x = std::max(0.0, frame.minX() - minX);
    const double y = std::max(0.0, frame.minY() - minY);
    // The inset shortens only the head's height; its position and the high-DPI check use the whole
    // screen frame.
    const double height = frame.height - controller->getScreenHeightInset();
    const double scale = controller->scaleFactor();
    const bool displayScaling = canUseHighDpiMode(scale, frame.width, frame.height);
    return {makeDisplayHead(screen.screenName, ViewerRect{x, y, frame.width, height}, scale, displayScaling),
            displayScaling};
}

// Scales the sides but not the position: a 1440 x 900 frame at (1440, 0) with scale 2.0 becomes a
// 2880 x 1800 head still at x 1440. Positions are truncated and sides rounded up. Null when a
// value does not fit its field, and callers then give up the whole layout.
std::shared_ptr<DisplayHead> DisplayLayoutManager::makeDisplayHead(const std::string& name, const ViewerRect& frame,
                                                                   double scaleFactor, bool isScaled) const {
    const double scale = isScaled ? scaleFactor : 1.0;
    const auto x = toHeadValue(frame.minX());
    const auto y = toHeadValue(frame.minY());
    const auto width = toHeadSide(frame.width * scale);
    const auto height = toHeadSide(frame.height * scale);
    if (!x || !y || !width || !height) {
        LOG_ERROR(logger,
                  "Display head {} {} at scale {} does not fit the display head's fields; no layout is "
                  "requested.",
                  name, describeRect(frame), scale);
        return nullptr;
    }
    return std::make_shared<DisplayHead>(name, true, *x, *y, *width, *height, kHeadDpi);
}

DisplayLayoutManager::LayoutAndScaling
DisplayLayoutManager::getDisplayLayoutForAllScreens(const Controllers& controllers) {
    // All screens are paired with windows before the first head is made, so a screen without a
    // window ends the attempt with no requested head changed.
    const auto screens = sortedByMinX(fMultiMonitorScreens);
    Controllers targets;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const auto& screen = *screens[i];
        auto controller = findController(screen, controllers);
        if (!controller) {
            LOG_ERROR(logger, "Could not find target controller for screen: {}", screen.description());
            return {nullptr, false};
        }
        LOG_INFO(logger, "** WindowController[{}]: {} {} MATCHED with  Screen: {} {}", i, screenNameOf(*controller),
                 describeRect(controller->displayFrame()), screen.screenName, describeRect(screen.screenFrame));
        targets.push_back(std::move(controller));
    }
    // One flag serves the whole layout, so a single screen that cannot use high DPI, for instance
    // one at scale 1.0, turns it off.
    bool displayScaling = true;
    for (const auto& screen : screens) {
        const double scale = screen->screenScalingFactor;
        if (!canUseHighDpiMode(scale, screen->screenFrame.width, screen->screenFrame.height)) {
            displayScaling = false;
        }
    }
    std::vector<std::shared_ptr<DisplayHead>> heads;
    for (const auto& controller : targets) {
        auto head = getDisplayHead(controller).first;
        if (!head) {
            return {nullptr, false};
        }
        controller->setRequestedDisplayHead(head);
        heads.push_back(std::move(head));
    }
    // From here on the list holds the matched windows in screen order from left to right; a
    // controller that matched no screen leaves it.
    setControllers(targets);
    return {std::make_shared<DisplayLayout>(std::move(heads)), displayScaling};
}

// Pairs a window with a screen by position and not by name. Both origins are measured from the
// same corner of the local desktop with the same arithmetic, which is what makes the exact
// comparison of doubles workable.
DisplayLayoutManager::Controller DisplayLayoutManager::findController(const ScreenEntity& screen,
                                                                      const Controllers& controllers) const {
    const auto [minX, minY] = minOrigin(fScreenProvider->makeScreenEntities());
    const auto relativeOrigin = [minX = minX, minY = minY](const ViewerRect& frame) {
        return std::pair{std::max(0.0, frame.minX() - minX), std::max(0.0, frame.minY() - minY)};
    };
    const auto wanted = relativeOrigin(screen.screenFrame);
    for (const auto& controller : controllers) {
        if (relativeOrigin(screenFrameOf(*controller)) == wanted) {
            return controller;
        }
    }
    return nullptr;
}

// Turns y-up frames into y-down ones, with y = top edge - maxY. With a primary reaching from 0 to
// 1080, a screen above it reaching to 2160 gets -1080; getDisplayHead() subtracts the smallest y
// later, which puts the upper screen at 0 and the primary at 1080.
DisplayLayoutManager::Screens DisplayLayoutManager::adjustScreens(const Screens& screens) const {
    Screens adjusted;
    for (const auto& screen : screens) {
        // Copies the entities themselves and not just the pointers, because setOrigin() below
        // would otherwise move screens that the caller and fMultiMonitorScreens share.
        adjusted.push_back(std::make_shared<ScreenEntity>(*screen));
    }
    const auto primary =
        std::find_if(adjusted.begin(), adjusted.end(), [](const auto& screen) { return screen->screenIsPrimary; });
    double topEdge = 0;
    if (primary != adjusted.end()) {
        topEdge = (*primary)->screenFrame.maxY();
    } else {
        LOG_WARNING(logger, "getPrimaryScreen for all screens failed");
        // Without a primary, which can happen when the chosen screens leave it out, the highest
        // top edge stands in. For getDisplayHead() the choice makes no difference: the edge is
        // added to each y alike and cancels in the subtraction.
        for (const auto& screen : adjusted) {
            topEdge = std::max(topEdge, screen->screenFrame.maxY());
        }
    }
    for (const auto& screen : adjusted) {
        screen->setOrigin(screen->screenFrame.minX(), topEdge - screen->screenFrame.maxY());
    }
    return adjusted;
}

// ---- Received layouts ----

std::vector<std::shared_ptr<ProtocolStreamingWindow>>
DisplayLayoutManager::updateReceivedDisplayLayout(const std::shared_ptr<DisplayLayout>& layout) {
    // Returns one window per head, or an empty list when the layout is refused. A null layout
    // counts as zero heads and fails the count checks below, so it is not dereferenced.
    const std::size_t count = layout ? layout->heads.size() : 0;
    // Comes first so that an impossible size is turned down before any window is touched.
    if (const auto head = layout ? headBeyondAnyDisplay(*layout) : nullptr) {
        LOG_ERROR(logger, "The received layout is refused: its head {} is beyond what a display can be",
                  describeDisplayHead(*head));
        return {};
    }
    const auto adapter = protocolAdapter();
    // At least one monitor is allowed, also without an adapter or when it reports 0. With a limit
    // of 2, a layout of three heads gives monitors = 2 and is refused as a whole, not cut down to
    // two.
    const std::size_t limit = adapter ? std::size_t(std::max(1, adapter->getMaxMonitorCount())) : 1;
    const std::size_t monitors = std::min(limit, count);
    if (monitors < count) {
        LOG_ERROR(logger, "Number of monitors: {} is less than received topologies count: {}", monitors, count);
        return {};
    }
    auto mode = getFullScreenMode();
    // Several heads force the multi-monitor path whatever the windows' state. The reverse does not
    // hold: a single head arriving while the windows are in multi-monitor full screen is refused
    // below.
    if (monitors > 1) {
        mode = FullScreenMode::fullscreenMultiMonitor;
    }
    std::vector<std::shared_ptr<ProtocolStreamingWindow>> windows;
    if (mode != FullScreenMode::fullscreenMultiMonitor) {
        if (count != 1) {
            LOG_ERROR(logger, "Something went wrong, monitor count should be 1 in Single-Monitor mode!");
            return {};
        }
        windows = updateReceivedDisplayLayoutForSingleScreen(*layout);
    } else {
        if (count < 2 || monitors <= 1) {
            LOG_ERROR(logger, "Something went wrong, monitor count should be greater than 1 in Multi-Monitor mode!");
            return {};
        }
        windows = updateReceivedDisplayLayoutForMultiScreens(*layout);
    }
    // The multi-screen path skips heads it cannot place, and this check turns such a partial
    // result into a refusal. Windows matched before that have already received their head and
    // size.
    if (windows.size() != count) {
        LOG_ERROR(logger,
                  "Layout mappings cannot be done, since display heads' count: {} and target controllers' count: {} "
                  "are not the same",
                  count, windows.size());
        return {};
    }
    return windows;
}

bool DisplayLayoutManager::isAdaptive() const {
    return !fRequestedDisplayResolution || !fRequestedDisplayResolution->size();
}

// Heads are in pixels and view sizes in points, so in high-DPI mode the scale is divided out: a
// head of 2880 x 1800 on a window at scale 2.0 gives 1440 x 900. Otherwise the head's size is used
// as it is.
ViewerSize DisplayLayoutManager::receivedSize(const DisplayHead& head, const IStreamingWindowController& window) const {
    ViewerSize size{double(head.width), double(head.height)};
    const auto viewer = viewerManager();
    if (viewer && viewer->isInHighDpiMode()) {
        const double scale = window.scaleFactor();
        size.width /= scale;
        size.height /= scale;
    }
    return size;
}

std::vector<std::shared_ptr<ProtocolStreamingWindow>>
DisplayLayoutManager::updateReceivedDisplayLayoutForSingleScreen(const DisplayLayout& layout) {
    const auto& head = layout.heads.front();
    const auto main = mainWindowController();
    if (!main) {
        return {};
    }
    main->setReceivedDisplayHead(head);
    const std::vector<std::shared_ptr<ProtocolStreamingWindow>> result{main};
    const auto received = receivedSize(*head, *main);
    // A fixed resolution decides the view's size even when the session sent another one; the
    // difference is only logged.
    const auto target = fRequestedDisplayResolution && fRequestedDisplayResolution->size()
                            ? *fRequestedDisplayResolution->size()
                            : received;
    if (target != received) {
        LOG_INFO(logger, "Requested Resolution: {} is not exactly the same as Received Resolution:{}",
                 target.description(), received.description());
    }
    // A failed resize is logged but the window is still returned, so the head counts as mapped.
    if (!main->updateStreamingViewSize(isAdaptive(), target)) {
        LOG_ERROR(logger, "updateStreamingViewSize to {} failed for displayHead: {}", target.description(),
                  describeDisplayHead(*head));
    }
    return result;
}

std::vector<std::shared_ptr<ProtocolStreamingWindow>>
DisplayLayoutManager::updateReceivedDisplayLayoutForMultiScreens(const DisplayLayout& layout) {
    // A working copy from which each matched window is removed, so that no window is given two
    // heads.
    auto remaining = windowControllers();
    if (remaining.size() != layout.heads.size()) {
        LOG_ERROR(logger, "Requested display heads does not match with received display heads");
        return {};
    }
    // Read once, so all windows of this layout are resized under the same setting.
    const bool adaptive = isAdaptive();
    std::vector<std::shared_ptr<ProtocolStreamingWindow>> result;
    std::string summary;
    for (const auto& head : layout.heads) {
        const auto controller = findController(*head, remaining);
        if (!controller) {
            continue;
        }
        controller->setReceivedDisplayHead(head);
        const auto size = receivedSize(*head, *controller);
        if (!controller->updateStreamingViewSize(adaptive, size)) {
            LOG_ERROR(logger, "updateStreamingViewSize to {} failed for displayHead: {}", size.description(),
                      describeDisplayHead(*head));
        }
        result.push_back(controller);
        const std::string id = controller->controllerId();
        std::erase_if(remaining, [&id](const auto& other) { return other->controllerId() == id; });
        summary += fmt::format("Controller[{}, {}] MATCHED with received DisplayLayoutHead[{}]: {}\n",
                               screenNameOf(*controller), describeRect(controller->displayFrame()), head->name,
                               describeDisplayHead(*head));
    }
    LOG_INFO(logger, "==> Display Layout matched following screen and display heads <<==\n{}", summary);
    return result;
}

// Tries three matches from strict to loose: same size and same x, then same x alone, then the
// nearest position. The last accepts any distance, so null means that no remaining window has a
// head to compare.
DisplayLayoutManager::Controller DisplayLayoutManager::findController(const DisplayHead& head,
                                                                      const Controllers& controllers) {
    HeadMap map;
    for (const auto& controller : controllers) {
        auto requested = controller->getRequestedDisplayHead();
        // A window with no recorded request is judged by the head its screen would give now; that
        // head is used for this comparison only and is not stored on the window.
        if (!requested) {
            requested = getDisplayHead(controller).first;
        }
        if (requested) {
            map.emplace_back(controller, requested);
        }
    }
    const auto text = headsText(map);
    const auto matched = [&](const HeadMap::value_type& entry, const char* how) {
        return fmt::format("Received head[{}]: {} MATCHED with Controller[{}] with head[{}]: {} with {}. "
                           "(ControllerHeads: {})",
                           head.name, describeDisplayHead(head), entry.first->getScreenName(), entry.second->name,
                           describeDisplayHead(*entry.second), how, text);
    };
    HeadMap sameSize;
    std::copy_if(map.begin(), map.end(), std::back_inserter(sameSize), [&head](const auto& entry) {
        return entry.second->width == head.width && entry.second->height == head.height;
    });
    if (const auto entry = findControllerWithSameX(head, sameSize)) {
        LOG_DEBUG(logger, "{}", matched(*entry, "Resolution Match X"));
        return entry->first;
    }
    if (const auto entry = findControllerWithSameX(head, map)) {
        LOG_DEBUG(logger, "{}", matched(*entry, "Match X and First Y"));
        return entry->first;
    }
    if (const auto entry = findControllerWithClosestXY(head, map)) {
        LOG_INFO(logger, "{}", matched(*entry, "Closest Match X and First Y"));
        return entry->first;
    }
    LOG_ERROR(logger, "Received head[{}]: {} did not MATCH with any Controllers. (ControllerHeads: {})", head.name,
              describeDisplayHead(head), text);
    return nullptr;
}

std::optional<DisplayLayoutManager::HeadMap::value_type>
DisplayLayoutManager::findControllerWithSameX(const DisplayHead& head, const HeadMap& map) const {
    HeadMap candidates;
    // Only x is compared. Of windows stacked at the same x the one with the smallest y wins, so
    // heads at y 0 and 1080 are given out from the top down as the caller removes each matched
    // window.
    std::copy_if(map.begin(), map.end(), std::back_inserter(candidates),
                 [&head](const auto& entry) { return entry.second->x == head.x; });
    if (candidates.empty()) {
        return std::nullopt;
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.second->y < b.second->y; });
    return candidates.front();
}

// Nearest by the sum of the x and y distances: for a head at (1920, 0), an entry at (1900, 10)
// scores 30 and one at (0, 0) scores 1920, so the first is taken. On a tie the earlier entry
// stays; an empty map gives none.
std::optional<DisplayLayoutManager::HeadMap::value_type>
DisplayLayoutManager::findControllerWithClosestXY(const DisplayHead& head, const HeadMap& map) const {
    std::optional<HeadMap::value_type> best;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (const auto& entry : map) {
        // Signed 64-bit: the difference of two unsigned 32-bit values may be negative and needs 33 bits.
        const std::int64_t distance = std::llabs(std::int64_t(entry.second->x) - std::int64_t(head.x)) +
                                      std::llabs(std::int64_t(entry.second->y) - std::int64_t(head.y));
        if (!best || distance < bestDistance) {
            best = entry;
            bestDistance = distance;
            LOG_DEBUG(logger, "Received head[{}]: {} with minimumDistance: {} for (head: {} selected.", head.name,
                      describeDisplayHead(head), distance, describeDisplayHead(*entry.second));
        }
    }
    return best;
}

// One main window replaces the whole list, so a multi-monitor set ends here too (see closeAllWindows).
void DisplayLayoutManager::createMainController(std::optional<QPointF> origin, const ViewerSize& contentSize) {
    exitMultiMonitorMode();
    // Must precede close(), since the side windows can only be read off a main window that is
    // still visible.
    noteSideWindowsAbove();
    if (const auto main = mainWindowController()) {
        main->prepareForClose();
        main->close();
    }
    LOG_INFO(logger, "Restore Main Streaming Window Location {{ origin: {}, contentSize: {} }} for MultiMonitor Mode",
             describeOrigin(origin), contentSize.description());
    auto controller = openWindow(origin, true, contentSize);
    // A failed opening leaves an empty list and not one with a null entry, which
    // mainWindowController() and the loops over the list would dereference. On success this call
    // also passes the noted side windows to the new window.
    setControllers(controller ? Controllers{controller} : Controllers{});
}

} // namespace skyloom
