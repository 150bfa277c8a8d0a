#include "Windows/StreamingWindowController.h"

#include "Toolbar/ViewerToolbar.h"
#include "Viewer/LocalMicrophone.h"
#include "Viewer/MissingDeviceNotice.h"
#include "Windows/FullScreenSwitchHold.h"
#include "Windows/MenuBarHosts.h"
#include "Windows/ScreenFit.h"
#include "Windows/TransientParent.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QUuid>

#include <fmt/format.h>

namespace skyloom {

namespace {

std::string describe(const ViewerRect& rect) {
    return fmt::format("(({}, {}), ({}, {}))", rect.x, rect.y, rect.width, rect.height);
}

std::string describe(const QSizeF& size) {
    return fmt::format("({}, {})", size.width(), size.height());
}

std::string describe(const QPointF& point) {
    return fmt::format("({}, {})", point.x(), point.y());
}

} // namespace

StreamingWindowController::StreamingWindowController(std::shared_ptr<const ScreenProvider> screenProvider)
    : WindowControllerBase(std::move(screenProvider)),
      fControllerId(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString()) {}

void StreamingWindowController::configure(std::optional<QPointF> initialOrigin, bool isMainWindow,
                                          std::weak_ptr<IViewerManager> viewerManager,
                                          std::shared_ptr<IStreamingViewController> streamingViewController,
                                          const ViewerSize& initialContentSize) {
    fInitialFrameOrigin = initialOrigin;
    fIsMainWindow = isMainWindow;
    fViewerManager = std::move(viewerManager);
    fStreamingViewController = std::move(streamingViewController);
    fInitialContentSize = QSizeF(initialContentSize.width, initialContentSize.height);
    loadWindow();
}

void StreamingWindowController::loadWindow() {
    LOG_DEBUG(logger, "StreamingWindowController windowWillLoad called");
    fIsWindowClosed = false;
    auto* mainWindow = new QMainWindow;
    // The compositor opens a new window where the user works and tells where only once it shows: the window is sized
    // for that screen from the start.
    if (ScreenFit::windowSystemPlacesWindows()) {
        mainWindow->setScreen(ScreenFit::screenInUse());
    }
    setWindow(mainWindow);
    MenuBarHosts::shared().add(mainWindow, MenuBarHostKind::streamingWindow);
    LOG_DEBUG(logger, "StreamingWindowController windowLoaded called");

    auto* viewerToolbar = new ViewerToolbar(kToolbarIdentifier, screenProvider(), mainWindow);
    viewerToolbar->configure(weak_from_this(), weak_from_this());
    // Named after the streamed application, so that it can be told from the client's own window; without a name it
    // keeps the client's.
    const auto viewerManager = viewer();
    mainWindow->setWindowTitle(viewerManager ? QString::fromStdString(viewerManager->getStreamedApplicationName())
                                             : QString());
    mainWindow->addToolBar(Qt::TopToolBarArea, viewerToolbar);
    mainWindow->setContextMenuPolicy(Qt::NoContextMenu);
    followScale();
    QPalette white = mainWindow->palette();
    white.setColor(QPalette::Window, Qt::white);
    mainWindow->setPalette(white);
    if (fStreamingViewController && fStreamingViewController->view()) {
        mainWindow->setCentralWidget(fStreamingViewController->view());
    }
    if (fInitialContentSize) {
        setContentSize(*fInitialContentSize);
    }
    if (!WindowControllerBase::isFullscreen()) {
        center();
    }
    if (fInitialFrameOrigin) {
        moveFrameOrigin(*fInitialFrameOrigin);
    }
    watchWindow();
}

void StreamingWindowController::show() {
    keepOnScreen();
    WindowControllerBase::show();
    if (!fActivated && fInitialFrameOrigin) {
        moveFrameOrigin(*fInitialFrameOrigin);
        keepOnScreen();
    }
}

QWidget* StreamingWindowController::getStreamingView() {
    return fStreamingViewController ? fStreamingViewController->getStreamingView() : nullptr;
}

std::shared_ptr<const ScreenEntity> StreamingWindowController::currentScreen() const {
    if (!fSavedScreenName.empty() && WindowControllerBase::isFullscreen()) {
        for (auto& screen : screenProvider()->makeScreenEntities()) {
            if (screen->screenName == fSavedScreenName) {
                return screen;
            }
        }
    }
    return WindowControllerBase::currentScreen();
}

std::string StreamingWindowController::getScreenName() {
    return currentScreen()->screenName;
}

QPointF StreamingWindowController::getScreenOrigin() {
    const auto screen = currentScreen();
    return {screen->screenFrame.minX(), screen->screenFrame.minY()};
}

ViewerSize StreamingWindowController::getContentSize() const {
    const QWidget* content = contentView();
    if (content == nullptr) {
        return {};
    }
    return {static_cast<double>(content->width()), static_cast<double>(content->height())};
}

int StreamingWindowController::getWindowLevel() const {
    // The floating level of a window kept above the others; every other window is at the normal level 0.
    constexpr int kFloatingLevel = 3;
    const QWidget* mainWindow = window();
    return mainWindow && mainWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? kFloatingLevel : 0;
}

ViewerSize StreamingWindowController::getStreamingViewSize() const {
    return fStreamingViewController ? fStreamingViewController->getStreamingViewSize() : ViewerSize{};
}

bool StreamingWindowController::updateStreamingViewSize(bool isAdaptive, const ViewerSize& size) {
    if (!fStreamingViewController || !fStreamingViewController->updateStreamingViewSize(isAdaptive, size)) {
        return false;
    }
    fSavedIsAdaptiveDisplayLayout = isAdaptive;
    fSavedStreamingViewSize = size;
    return true;
}

void StreamingWindowController::updateTransitionView(bool isVisible, const std::string& text, bool showProgress) {
    if (fStreamingViewController) {
        fStreamingViewController->updateTransitionView(isVisible, text, showProgress);
    }
}

void StreamingWindowController::updateTransitionText(const std::string& text, bool showProgress) {
    if (fStreamingViewController) {
        fStreamingViewController->updateTransitionText(text, showProgress);
    }
}

void StreamingWindowController::notifyResolutionChange(const ViewerSize& size) {
    const auto viewerManager = viewer();
    const auto me = self();
    if (viewerManager && me) {
        viewerManager->onWindowChangeResolution(me, size);
    }
}

// A full-screen window covers its screen, less the bars it keeps above its content (menu bar, toolbar). Those bars
// are measured in the window itself rather than as the screen's height less the content's: a window that has just
// been asked to go full screen (every window of a multi-monitor set, whose head is asked for at once) still has its
// windowed size, and the remote head would be as tall as the screen while its view is not.
double StreamingWindowController::getScreenHeightInset() const {
    QWidget* mainWindow = window();
    const QWidget* content = contentView();
    if (mainWindow == nullptr || content == nullptr || !windowScreenFrame()) {
        return 0.0;
    }
    if (QLayout* layout = mainWindow->layout()) {
        layout->activate();
    }
    return mainWindow->height() - content->height();
}

void StreamingWindowController::enterFullscreen(const ScreenEntity& screen) {
    fSavedScreenName = screen.screenName;
    if (WindowControllerBase::isFullscreen()) {
        return;
    }
    const auto viewerManager = viewer();
    QWidget* mainWindow = window();
    if (mainWindow == nullptr || !viewerManager) {
        return;
    }
    if (fIsMainWindow && !viewerManager->isInMultiMonitorMode()) {
        saveWindowLocation();
    }
    const auto contentSize = getContentSize();
    LOG_INFO(logger, "Entering Fullscreen mode for window with frame: {} and contentSize :{}",
             describe(frameInScreenSpace()), contentSize.description());
    // On Wayland the compositor ignores the position, but the move gives the window the screen, and Qt asks for full
    // screen on that screen's output.
    moveFrameOrigin({screen.screenFrame.minX(), screen.screenFrame.minY()});
    // The limit set when full screen was last left would keep the window from covering the whole screen.
    mainWindow->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    FullScreenSwitchHold::holdPainting(mainWindow);
    mainWindow->showFullScreen();
}

void StreamingWindowController::exitFullscreen() {
    if (!WindowControllerBase::isFullscreen()) {
        return;
    }
    QWidget* mainWindow = window();
    const QWidget* content = contentView();
    if (mainWindow->screen() != nullptr && content != nullptr) {
        LOG_INFO(logger, "Exiting full screen mode for window with frame: {}", describe(frameInScreenSpace()));
        mainWindow->showNormal();
        mainWindow->setMaximumSize(ScreenFit::availableGeometry(*screenToReturnTo()).size());
        LOG_INFO(logger, "Window restored with frame: {} and contentView frame: {}", describe(frameInScreenSpace()),
                 getContentSize().description());
    }
    fSavedScreenName.clear();
}

bool StreamingWindowController::restoresItsLocation() const {
    const auto viewerManager = viewer();
    return fIsMainWindow && !(viewerManager && viewerManager->isInMultiMonitorMode());
}

// Full screen may have been moved to another screen meanwhile (a desktop's shortcut), whose logical size may be far
// smaller than the place the window goes back to (a screen of a higher scale).
QScreen* StreamingWindowController::screenToReturnTo() const {
    QScreen* current = window()->screen();
    if (!restoresItsLocation() || !fSavedFrameOrigin || !fSavedContentSize) {
        return current;
    }
    const auto place = screenProvider()->toPlatformGeometry(
        {fSavedFrameOrigin->x(), fSavedFrameOrigin->y(), fSavedContentSize->width(), fSavedContentSize->height()});
    const auto centre = QRectF(place.x, place.y, place.width, place.height).center().toPoint();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (ScreenFit::geometry(*screen).contains(centre)) {
            return screen;
        }
    }
    return current;
}

ViewerToolbar* StreamingWindowController::toolbar() const {
    return window() ? window()->findChild<ViewerToolbar*>(kToolbarIdentifier) : nullptr;
}

void StreamingWindowController::refreshToolbar() {
    if (auto* viewerToolbar = toolbar()) {
        viewerToolbar->refresh();
        return;
    }
    LOG_WARNING(logger, "StreamingWindow Toolbar is null, hence it cannot be refreshed.");
}

bool StreamingWindowController::setToolbarVisibility(bool isVisible) {
    if (auto* viewerToolbar = toolbar()) {
        viewerToolbar->setVisible(isVisible);
        return true;
    }
    LOG_WARNING(logger, "StreamingWindow Toolbar is null, hence its visibility cannot be set.");
    return false;
}

void StreamingWindowController::setAllToolBarItemsEnabled(bool enabled) {
    if (auto* viewerToolbar = toolbar()) {
        viewerToolbar->setEnabled(enabled);
        return;
    }
    LOG_WARNING(logger, "StreamingWindow Toolbar is null, hence its toolbar cannot be enabled or disabled.");
}

bool StreamingWindowController::isToolbarVisible() const {
    const auto* viewerToolbar = toolbar();
    return viewerToolbar != nullptr && !viewerToolbar->isHidden();
}

void StreamingWindowController::setToolbarRelativeMouseMode(bool isRelativeMouseMode,
                                                            const std::string& exitRelativeModeText) {
    if (auto* viewerToolbar = toolbar()) {
        viewerToolbar->setRelativeMouseMode(isRelativeMouseMode, exitRelativeModeText);
        return;
    }
    LOG_WARNING(logger, "StreamingWindow Toolbar is null, hence its toolbar relative mouse state cannot be updated.");
}

void StreamingWindowController::centerWindow(QWidget* other) {
    const QWidget* mainWindow = window();
    if (mainWindow == nullptr || other == nullptr) {
        return;
    }
    // A full-screen window stays where it is: moving it would end its full screen. On Wayland the compositor places
    // the window wherever it likes.
    if (!other->isFullScreen()) {
        QRect frame = other->frameGeometry();
        frame.moveCenter(mainWindow->frameGeometry().center());
        other->move(frame.topLeft());
        // Centred on a window that reaches past a screen's edge, it would reach past it too.
        ScreenFit::keepOnScreen(other, freeScreenAreas());
    }
    TransientParent::showInFront(*other);
}

void StreamingWindowController::prepareForClose() {
    fShouldStopStreamingOnClose = false;
    fIsWindowClosing = true;
}

ViewerRect StreamingWindowController::getWindowFrame() const {
    const QWidget* content = contentView();
    if (window() == nullptr || content == nullptr) {
        return {0, 0, 800, 600};
    }
    const auto frame = frameInScreenSpace();
    return {frame.x, frame.y, static_cast<double>(content->width()), static_cast<double>(content->height())};
}

std::shared_ptr<ViewerConfiguration> StreamingWindowController::getViewerConfiguration() const {
    const auto viewerManager = viewer();
    return viewerManager ? viewerManager->getViewerConfiguration() : nullptr;
}

std::string StreamingWindowController::translate(const std::string& key, const std::string& defaultText) const {
    const auto viewerManager = viewer();
    const auto delegate = viewerManager ? viewerManager->mirelViewerDelegate() : nullptr;
    return delegate ? delegate->onTranslationRequest(ViewerTranslateType::label, key, defaultText) : defaultText;
}

std::vector<DeviceEntity> StreamingWindowController::getWebcamDevices() {
    const auto viewerManager = viewer();
    return viewerManager ? viewerManager->getWebcamDevices() : std::vector<DeviceEntity>{};
}

bool StreamingWindowController::attachWebcam(const std::string& id) {
    const auto viewerManager = viewer();
    return viewerManager && viewerManager->attachWebcam(id);
}

bool StreamingWindowController::detachWebcam() {
    const auto viewerManager = viewer();
    if (!viewerManager) {
        return false;
    }
    viewerManager->detachWebcam();
    return !viewerManager->isWebcamEnabled();
}

bool StreamingWindowController::isWebcamEnabled() {
    const auto viewerManager = viewer();
    return viewerManager && viewerManager->isWebcamEnabled();
}

bool StreamingWindowController::isWebcamAvailable() {
    const auto viewerManager = viewer();
    return viewerManager && viewerManager->isWebcamAvailable();
}

bool StreamingWindowController::isMicrophoneAvailable() {
    const auto viewerManager = viewer();
    return viewerManager && viewerManager->isMicrophoneAvailable();
}

bool StreamingWindowController::isMicrophoneEnabled() {
    const auto viewerManager = viewer();
    return viewerManager && viewerManager->isMicrophoneEnabled();
}

bool StreamingWindowController::isFullscreen() {
    const auto viewerManager = viewer();
    return viewerManager && std::get<1>(viewerManager->getMainWindowState());
}

bool StreamingWindowController::isAutomaticDisplayResolution() {
    const auto viewerManager = viewer();
    return viewerManager && viewerManager->getCurrentDisplayResolution().isAutomatic();
}

bool StreamingWindowController::hasNotifications() {
    const auto viewerManager = viewer();
    return viewerManager && viewerManager->hasNotifications();
}

void StreamingWindowController::handleToolbarAction(ViewerToolbarAction action) {
    const auto viewerManager = viewer();
    if (!viewerManager) {
        return;
    }
    using A = ViewerToolbarAction;
    switch (action) {
    case A::apps:
        if (const auto delegate = viewerManager->mirelViewerDelegate()) {
            delegate->onActivateApplicationManagerRequest();
        }
        break;
    case A::switchWindows:
        viewerManager->triggerSwitchApp();
        break;
    case A::homeFolders:
        viewerManager->showFileStorageManagerUI();
        break;
    case A::microphone:
        toggleMicrophone(*viewerManager);
        break;
    case A::webcam:
        toggleWebcam(*viewerManager);
        break;
    case A::preferences:
        viewerManager->showUserSettingsUI();
        break;
    case A::toggleFullscreen:
        try {
            viewerManager->toggleFullscreen();
        } catch (const std::exception& error) {
            LOG_ERROR(logger, "toggleFullscreen failed {}", error.what());
        }
        break;
    case A::toggleFullscreenSelectedMonitors:
        viewerManager->showSelectedMonitorsWindow();
        break;
    case A::toggleFullscreenAllMonitors:
        try {
            viewerManager->toggleFullscreenAllMonitors();
        } catch (const std::exception& error) {
            LOG_ERROR(logger, "toggleFullscreenAllMonitors failed {}", error.what());
        }
        break;
    case A::notifications:
        viewerManager->showNotificationWindow();
        break;
    case A::disconnect:
        viewerManager->disconnectSession(false, true);
        break;
    case A::endSession:
        viewerManager->disconnectSession(true, true);
        break;
    case A::switchUser:
        viewerManager->triggerSwitchUser();
        break;
    case A::clipboard:
    case A::userProfile:
    case A::learnMore:
    case A::relativeMouseMode:
        break;
    }
}

void StreamingWindowController::toggleMicrophone(IViewerManager& viewerManager) {
    if (viewerManager.isMicrophoneEnabled()) {
        viewerManager.disableMicrophone();
        return;
    }
    if (!microphoneMaySwitchOn(viewerManager)) {
        return;
    }
    viewerManager.enableMicrophone();
    // The switch completes later: the viewer stores the state it reaches when the instance reports it.
}

void StreamingWindowController::toggleWebcam(IViewerManager& viewerManager) {
    if (viewerManager.isWebcamEnabled()) {
        if (detachWebcam()) {
            viewerManager.updateViewerUserSetting(ViewerUserSetting::lastActiveWebcamName(""));
        }
        return;
    }
    const auto devices = viewerManager.getWebcamDevices();
    if (devices.empty()) {
        // The button would otherwise do nothing at all: the notifications say why.
        tellNoCameraFound(viewerManager);
        return;
    }
    const DeviceEntity& first = devices.front();
    if (viewerManager.attachWebcam(first.id())) {
        viewerManager.updateViewerUserSetting(ViewerUserSetting::lastActiveWebcamName(first.name()));
    }
}

// The user's close asks whether to leave the session, and the session may end while it is asked: the viewer then
// lets go of this controller, and its owner keeps it until the close is over (isHandlingItsClose). The reference held
// here keeps it for the rest of the handling should nobody else.
bool StreamingWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close) {
        return WindowControllerBase::eventFilter(watched, event);
    }
    const auto me = self();
    ++fClosesUnderWay;
    const bool handled = WindowControllerBase::eventFilter(watched, event);
    --fClosesUnderWay;
    return handled;
}

bool StreamingWindowController::windowShouldClose() {
    LOG_DEBUG(logger, "InSession window is closing");
    const auto viewerManager = viewer();
    const auto me = self();
    if (!viewerManager || !me || !viewerManager->onWindowShouldClose(me)) {
        return false;
    }
    fIsWindowClosing = true;
    return true;
}

void StreamingWindowController::saveWindowLocation() {
    const QWidget* content = contentView();
    if (window() == nullptr || content == nullptr) {
        return;
    }
    const auto frame = frameInScreenSpace();
    fSavedFrameOrigin = QPointF(frame.x, frame.y);
    fSavedContentSize = QSizeF(content->size());
    LOG_INFO(logger, "Streaming Window Location Saved {{ frame:{}, contentSize:{} }}", describe(frame),
             describe(*fSavedContentSize));
}

void StreamingWindowController::restoreWindowLocation(std::optional<QPointF> origin, std::optional<QSizeF> size) {
    QWidget* mainWindow = window();
    if (mainWindow == nullptr) {
        LOG_WARNING(logger, "restoreWindowLocation failed as window is nil");
        return;
    }
    if (!origin || !size) {
        return;
    }
    moveFrameOrigin(*origin);
    std::optional<ViewerSize> shown;
    if (fSavedIsAdaptiveDisplayLayout) {
        if (updateStreamingViewSize(true, {size->width(), size->height()})) {
            shown = ViewerSize{size->width(), size->height()};
        }
    } else if (fSavedStreamingViewSize) {
        if (updateStreamingViewSize(false, *fSavedStreamingViewSize)) {
            shown = fSavedStreamingViewSize;
        }
    }
    if (!shown) {
        keepOnScreen();
        return;
    }
    setContentSize(*size);
    moveFrameOrigin(*origin);
    // The saved place may lie on a screen that is gone or has shrunk.
    keepOnScreen();
    LOG_INFO(logger, "Streaming Window Location Restored {{ origin:{}, contentSize:{} }}",
             describe(QPointF(frameInScreenSpace().x, frameInScreenSpace().y)), shown->description());
}

void StreamingWindowController::onWindowActivated() {
    LOG_DEBUG(logger, "InSession window activated");
    WindowControllerBase::onWindowActivated();
    if (!fActivated && fInitialFrameOrigin) {
        moveFrameOrigin(*fInitialFrameOrigin);
    }
    fActivated = true;
}

void StreamingWindowController::onWindowClosing() {
    LOG_DEBUG(logger, "InSession window is closing");
    WindowControllerBase::onWindowClosing();
    if (fIsWindowClosed) {
        return;
    }
    // Held to the end: the viewer may drop its own reference to this controller now.
    const auto me = self();
    std::vector<std::shared_ptr<IStreamingWindowController>> others;
    if (const auto viewerManager = viewer(); viewerManager && me) {
        others = viewerManager->onWindowClosing(me);
    }
    fIsWindowClosed = true;
    for (const auto& other : others) {
        other->close();
    }
}

void StreamingWindowController::onWindowResize() {
    LOG_DEBUG(logger, "InSession window is resized");
    if (fIsWindowClosing) {
        LOG_TRACE(logger, "Ignore onWindowResize as window is closing");
        return;
    }
    WindowControllerBase::onWindowResize();
    if (contentView() == nullptr) {
        return;
    }
    try {
        notifyResolutionChange(getContentSize());
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Failed to change adaptive resolution. error: {}", error.what());
    }
}

void StreamingWindowController::onWindowChangeScreen() {
    LOG_DEBUG(logger, "InSession window screen is changed");
    if (fIsWindowClosing) {
        LOG_TRACE(logger, "Ignore onWindowChangeScreen as window is closing");
        return;
    }
    WindowControllerBase::onWindowChangeScreen();
    // The window manager moved the full-screen window (a desktop's shortcut, its screen gone): it now belongs to the
    // screen it covers, whose head it asks for as a window moved to another screen does.
    if (WindowControllerBase::isFullscreen() && !fSavedScreenName.empty()) {
        fSavedScreenName = WindowControllerBase::currentScreen()->screenName;
    }
    const auto viewerManager = viewer();
    if (contentView() == nullptr || !viewerManager) {
        return;
    }
    // The layout asks for a head named after the window's screen, at its scale.
    const bool sameScreen = fRequestedDisplayHead == nullptr || fRequestedDisplayHead->name == getScreenName();
    const bool rescaled = scaleFactor() != fCurrentScalingFactor;
    const bool rescaledInPlace = followScale();
    // A window of a multi-monitor set stands where the layout put it, on its monitor: it asks anew only when that
    // monitor's scale changes.
    if (viewerManager->isInMultiMonitorMode() ? !rescaledInPlace : !rescaled && sameScreen) {
        return;
    }
    try {
        notifyResolutionChange(getContentSize());
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Failed to change adaptive resolution when window screen changed. error: {}", error.what());
    }
}

bool StreamingWindowController::followScale() {
    const auto screen = WindowControllerBase::currentScreen()->screenName;
    const bool rescaledInPlace = scaleFactor() != fCurrentScalingFactor && screen == fCurrentScalingScreen;
    fCurrentScalingFactor = scaleFactor();
    fCurrentScalingScreen = screen;
    return rescaledInPlace;
}

void StreamingWindowController::onWindowEnterFullscreen() {
    LOG_DEBUG(logger, "InSession window entered fullscreeen mode");
    if (fIsWindowClosing) {
        LOG_TRACE(logger, "Ignore onWindowEnterFullscreen as window is closing");
        return;
    }
    WindowControllerBase::onWindowEnterFullscreen();
    // The window stands on the monitor it fills now, whose head the layout asks for.
    followScale();
    refreshToolbar();
    const auto viewerManager = viewer();
    if (const auto me = self(); viewerManager && me) {
        viewerManager->onWindowEnteredFullscreen(me);
    }
}

void StreamingWindowController::onWindowExitFullscreen() {
    if (fIsWindowClosing) {
        LOG_TRACE(logger, "Ignore onWindowExitFullscreen as window is closing");
        return;
    }
    WindowControllerBase::onWindowExitFullscreen();
    refreshToolbar();
    if (restoresItsLocation()) {
        restoreWindowLocation(fSavedFrameOrigin, fSavedContentSize);
    }
    const auto viewerManager = viewer();
    if (const auto me = self(); viewerManager && me) {
        viewerManager->onWindowExitFullscreen(me);
    }
}

std::shared_ptr<IStreamingWindowController> StreamingWindowController::self() {
    return weak_from_this().lock();
}

} // namespace skyloom
