#include "Windows/WindowControllerBase.h"

#include "Screens/QtScreenProvider.h"
#include "Windows/OutputLayout.h"
#include "Windows/ScreenFit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>

namespace skyloom {

namespace {

// Where the compositor draws no decorations, Qt draws the window's frame itself and keeps the pointer from the
// content's edges: a press right on the content's left edge goes to the frame, and the last columns and rows as wide
// as the frame's right and bottom borders reach no widget (Qt's Wayland plugin takes the content for its size less
// those borders, and rounds the pointer's position to whole pixels before it asks). The content keeps clear of them,
// by a pixel more for the rounding. A frame drawn by the window system (X11, a compositor's decorations) takes none.
QMargins edgesTheFrameTakes(const QMargins& frame) {
    if (!ScreenFit::windowSystemPlacesWindows() || frame.isNull()) {
        return {};
    }
    return {1, 0, frame.right() + 1, frame.bottom() + 1};
}

} // namespace

WindowControllerBase::WindowControllerBase(std::shared_ptr<const ScreenProvider> screenProvider)
    : fScreenProvider(screenProvider ? std::move(screenProvider) : std::make_shared<QtScreenProvider>()) {
    fLiveResizeTimer.setSingleShot(true);
    fLiveResizeTimer.setInterval(kLiveResizeSettleMs);
    connect(&fLiveResizeTimer, &QTimer::timeout, this, &WindowControllerBase::windowDidEndLiveResize);
    fFullscreenTimer.setSingleShot(true);
    fFullscreenTimer.setInterval(kFullscreenSettleMs);
    connect(&fFullscreenTimer, &QTimer::timeout, this, [this] {
        if (fWasFullscreen) {
            windowDidEnterFullScreen();
        } else {
            windowDidExitFullScreen();
        }
    });
}

WindowControllerBase::~WindowControllerBase() {
    if (!fWindow) {
        return;
    }
    // The window may be in the middle of delivering one of its own events.
    fWindow->removeEventFilter(this);
    fWindow->hide();
    fWindow->deleteLater();
}

bool WindowControllerBase::isVisible() const {
    return fWindow && fWindow->isVisible() && !fWindow->isMinimized();
}

bool WindowControllerBase::isMiniaturized() const {
    return fWindow && fWindow->isMinimized();
}

bool WindowControllerBase::isFullscreen() const {
    return fWindow && fWindow->isFullScreen();
}

double WindowControllerBase::scaleFactor() const {
    return fWindow ? fWindow->devicePixelRatioF() : 1.0;
}

ScreenRotation WindowControllerBase::rotation() const {
    if (!fWindow || fWindow->screen() == nullptr) {
        return ScreenRotation::Degree0;
    }
    if (isFullscreen()) {
        return screenRotationForFrame(QtScreenProvider::toViewerRect(fWindow->screen()->geometry()));
    }
    const QWidget* content = contentView();
    return content ? screenRotationForFrame(QtScreenProvider::toViewerRect(content->geometry()))
                   : ScreenRotation::Degree0;
}

std::optional<ViewerRect> WindowControllerBase::windowScreenFrame() const {
    if (!fWindow || fWindow->screen() == nullptr) {
        return std::nullopt;
    }
    return fScreenProvider->toScreenFrame(QtScreenProvider::platformScreen(*fWindow->screen()).geometry);
}

std::shared_ptr<const ScreenEntity> WindowControllerBase::currentScreen() const {
    if (const auto frame = windowScreenFrame()) {
        for (auto& screen : fScreenProvider->makeScreenEntities()) {
            if (screen->screenFrame.intersects(*frame)) {
                return screen;
            }
        }
    }
    LOG_WARNING(logger, "WindowController does not intersect with any screen!");
    return ScreenEntity::empty();
}

ViewerRect WindowControllerBase::displayFrame() const {
    if (!fWindow) {
        return {};
    }
    if (isFullscreen()) {
        if (const auto frame = windowScreenFrame()) {
            return *frame;
        }
    }
    const QRect frame = fWindow->frameGeometry();
    return {0, 0, static_cast<double>(frame.width()), static_cast<double>(frame.height())};
}

void WindowControllerBase::show() {
    if (!fWindow) {
        return;
    }
    fWindow->show();
    bringToFront();
}

void WindowControllerBase::close() {
    if (!fWindow) {
        return;
    }
    fClosingByCall = true;
    fWindow->close();
    fClosingByCall = false;
}

// On Wayland the compositor places windows itself and ignores the move.
void WindowControllerBase::center() {
    if (!fWindow || fWindow->screen() == nullptr || fWindow->isFullScreen()) {
        return;
    }
    QRect frame = fWindow->frameGeometry();
    frame.moveCenter(fWindow->screen()->availableGeometry().center());
    fWindow->move(frame.topLeft());
    keepOnScreen();
}

// On Wayland a window cannot raise itself, and its activation is a request that the compositor grants only through
// xdg-activation: where it does not, the keyboard stays where the compositor put it (after full screen, after a
// reconnect), with the window the user last clicked or the one that was mapped last.
void WindowControllerBase::bringToFront() {
    if (!fWindow) {
        return;
    }
    fWindow->raise();
    fWindow->activateWindow();
}

void WindowControllerBase::windowDidBecomeMain() {
    LOG_TRACE(logger, "WindowControllerBase windowDidBecomeMain");
    onWindowActivated();
}

void WindowControllerBase::windowWillClose() {
    LOG_TRACE(logger, "WindowControllerBase windowWillClose");
    onWindowClosing();
}

void WindowControllerBase::windowWillStartLiveResize() {
    LOG_TRACE(logger, "WindowControllerBase windowWillStartLiveResize");
    fIsLiveResizing = true;
}

void WindowControllerBase::windowDidEndLiveResize() {
    LOG_TRACE(logger, "WindowControllerBase windowDidEndLiveResize");
    fIsLiveResizing = false;
    if (!fIsTogglingFullscreen) {
        onWindowResize();
    }
}

void WindowControllerBase::windowDidChangeScreen() {
    LOG_TRACE(logger, "WindowControllerBase windowDidChangeScreen");
    // On Wayland the compositor picks the output a window opens on: it was sized for the one expected. On X11 the
    // screen changes under a window the user drags across screens, which a fit would pull back.
    if (ScreenFit::windowSystemPlacesWindows()) {
        fitToScreen();
    }
    if (!fIsTogglingFullscreen) {
        onWindowChangeScreen();
    }
}

// The toolkit keeps the window's size in device pixels when its screen's scale changes, but on X11 leaves the widget at
// its old logical size, drawn at the new scale past the window's edges: the widget is told its window's new logical
// size, as the window system tells it of a resize (full screen stays). The window's owner reads the new scale as that
// of a screen the window moved to.
void WindowControllerBase::windowDidChangeScreenScale() {
    LOG_TRACE(logger, "WindowControllerBase windowDidChangeScreenScale");
    QWindow* handle = fWindow ? fWindow->windowHandle() : nullptr;
    if (handle == nullptr || handle->handle() == nullptr) {
        return;
    }
    if (fWindow->size() != handle->size()) {
        GeometryChange change(*this);
        QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
            handle, handle->handle()->geometry());
    }
    windowDidChangeScreen();
}

void WindowControllerBase::watchScreenScale() {
    QScreen* screen = fWindow && fWindow->windowHandle() ? fWindow->windowHandle()->screen() : nullptr;
    if (screen == fScaledScreen) {
        return;
    }
    if (fScaledScreen) {
        fScaledScreen->disconnect(this);
    }
    fScaledScreen = screen;
    if (screen == nullptr) {
        return;
    }
    // The toolkit tells of the new scale before it gives the screens their new logical geometry: the window follows on
    // the loop's next turn, when every screen has it.
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &WindowControllerBase::windowDidChangeScreenScale,
            Qt::QueuedConnection);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &WindowControllerBase::windowDidChangeScreenScale,
            Qt::QueuedConnection);
}

void WindowControllerBase::windowWillEnterFullScreen() {
    LOG_TRACE(logger, "WindowControllerBase windowWillEnterFullScreen");
    fIsTogglingFullscreen = true;
}

void WindowControllerBase::windowDidEnterFullScreen() {
    LOG_DEBUG(logger, "WindowControllerBase windowDidEnterFullScreen");
    onWindowEnterFullscreen();
    fIsTogglingFullscreen = false;
}

void WindowControllerBase::windowWillExitFullScreen() {
    LOG_TRACE(logger, "WindowControllerBase windowWillExitFullScreen");
    fIsTogglingFullscreen = true;
}

void WindowControllerBase::windowDidExitFullScreen() {
    LOG_TRACE(logger, "WindowControllerBase windowDidExitFullScreen");
    onWindowExitFullscreen();
    fIsTogglingFullscreen = false;
}

void WindowControllerBase::onWindowActivated() {
    LOG_TRACE(logger, "WindowControllerBase onWindowActivated");
}

void WindowControllerBase::onWindowClosing() {
    LOG_TRACE(logger, "WindowControllerBase onWindowClosing");
}

void WindowControllerBase::onWindowResize() {
    LOG_TRACE(logger, "WindowControllerBase onWindowResize");
}

void WindowControllerBase::onWindowChangeScreen() {
    LOG_TRACE(logger, "WindowControllerBase onWindowChangeScreen");
}

void WindowControllerBase::onWindowEnterFullscreen() {
    LOG_TRACE(logger, "WindowControllerBase onWindowEnterFullscreen");
}

void WindowControllerBase::onWindowExitFullscreen() {
    LOG_TRACE(logger, "WindowControllerBase onWindowExitFullscreen");
}

void WindowControllerBase::setWindow(QMainWindow* window) {
    fWindow = window;
    fWasFullscreen = window->isFullScreen();
}

void WindowControllerBase::watchWindow() {
    if (!fWindow) {
        return;
    }
    fWindow->installEventFilter(this);
    if (QWidget* content = contentView()) {
        content->installEventFilter(this);
    }
    // The compositor's word on how it lays its outputs out changes the room a screen has for the window.
    connect(&OutputLayout::shared(), &OutputLayout::changed, this, [this] {
        if (fWindow && fWindow->isVisible()) {
            fitToScreen();
        }
    });
}

QWidget* WindowControllerBase::contentView() const {
    return fWindow ? fWindow->centralWidget() : nullptr;
}

ViewerRect WindowControllerBase::frameInScreenSpace() const {
    return fWindow ? fScreenProvider->toScreenFrame(QtScreenProvider::toViewerRect(fWindow->frameGeometry()))
                   : ViewerRect{};
}

// A full-screen window stays where and as large as it is: moving or resizing it would silently end its full screen.
void WindowControllerBase::moveFrameOrigin(const QPointF& origin) {
    if (!fWindow || fWindow->isFullScreen()) {
        return;
    }
    const QRect frame = fWindow->frameGeometry();
    const auto geometry = fScreenProvider->toPlatformGeometry(
        {origin.x(), origin.y(), static_cast<double>(frame.width()), static_cast<double>(frame.height())});
    GeometryChange change(*this);
    fWindow->move(qRound(geometry.x), qRound(geometry.y));
}

void WindowControllerBase::setContentSize(const QSizeF& size) {
    QWidget* content = contentView();
    if (!fWindow || content == nullptr || fWindow->isFullScreen()) {
        return;
    }
    if (QLayout* layout = fWindow->layout()) {
        layout->activate();
    }
    const QSize chrome = fWindow->size() - content->size();
    GeometryChange change(*this);
    fWindow->resize(size.toSize() + chrome);
}

void WindowControllerBase::keepOnScreen() {
    if (!fWindow || fWindow->isFullScreen()) {
        return;
    }
    // The controller's own change, as when it gives the content a size: whoever asks for a layout next reads it.
    GeometryChange change(*this);
    ScreenFit::keepOnScreen(fWindow, freeScreenAreas());
}

std::vector<QRect> WindowControllerBase::freeScreenAreas() const {
    auto screens = fScreenProvider->platformScreens();
    if (const auto primary = fScreenProvider->primaryScreen()) {
        std::stable_partition(screens.begin(), screens.end(),
                              [&](const PlatformScreen& screen) { return screen.name == primary->name; });
    }
    std::vector<QRect> areas;
    for (const auto& screen : screens) {
        const ViewerRect& area = screen.freeArea();
        areas.push_back(QRectF(area.x, area.y, area.width, area.height).toRect());
    }
    return areas;
}

bool WindowControllerBase::eventFilter(QObject* watched, QEvent* event) {
    // The window system frames a window before it exposes it.
    if (fWindow && watched == fWindow->windowHandle() && event->type() == QEvent::Expose) {
        fitOnceFramed();
        return false;
    }
    if (fWindow && watched == contentView() && event->type() == QEvent::Resize) {
        followResize(*static_cast<QResizeEvent*>(event));
        return false;
    }
    if (watched != fWindow) {
        return false;
    }
    switch (event->type()) {
    case QEvent::WindowActivate:
        windowDidBecomeMain();
        break;
    case QEvent::Show:
        if (!fScreenWatched && fWindow->windowHandle() != nullptr) {
            fScreenWatched = true;
            connect(fWindow->windowHandle(), &QWindow::screenChanged, this, &WindowControllerBase::watchScreenScale);
            connect(fWindow->windowHandle(), &QWindow::screenChanged, this,
                    &WindowControllerBase::windowDidChangeScreen);
            watchScreenScale();
            fWindow->windowHandle()->installEventFilter(this);
        }
        fitOnceFramed();
        break;
    case QEvent::WindowStateChange:
        onWindowStateChanged();
        break;
    case QEvent::Move:
        followFullscreenEndedByGeometry();
        fitOnceFramed();
        break;
    case QEvent::Resize:
        followFullscreenEndedByGeometry();
        followResize(*static_cast<QResizeEvent*>(event));
        fitOnceFramed();
        break;
    case QEvent::Close:
        if (!fClosingByCall && !windowShouldClose()) {
            event->ignore();
            return true;
        }
        windowWillClose();
        break;
    default:
        break;
    }
    return false;
}

// The window's resize, and its content's alone (the bars above it shown or hidden), go the same way: during a
// full-screen transition they put its end off; otherwise a resize of the shown window starts or prolongs a live
// resize, whose end reports the content's size once.
void WindowControllerBase::followResize(const QResizeEvent& resize) {
    if (fIsTogglingFullscreen) {
        fFullscreenTimer.start();
        return;
    }
    if (fGeometryChanges != 0 || !fWindow->isVisible() || !resize.oldSize().isValid()) {
        return;
    }
    if (!fIsLiveResizing) {
        windowWillStartLiveResize();
    }
    fLiveResizeTimer.start();
}

// Whoever moves or resizes a full-screen widget ends its full screen without a WindowStateChange, while its native
// window may still cover the screen. The controller takes it as the end of full screen, as if the window manager had
// ended it, and the native window follows, so that what is shown, the window's state and the viewer's idea of it
// agree again.
void WindowControllerBase::followFullscreenEndedByGeometry() {
    if (fWindow->isFullScreen() == fWasFullscreen) {
        return;
    }
    const QWindow* handle = fWindow->windowHandle();
    if (!fWindow->isFullScreen() && handle != nullptr && handle->windowStates().testFlag(Qt::WindowFullScreen)) {
        LOG_WARNING(logger, "The window was moved or resized in full screen, which ended its full screen");
        QMetaObject::invokeMethod(
            fWindow,
            [window = fWindow] {
                QWindow* native = window ? window->windowHandle() : nullptr;
                if (native != nullptr && !window->isFullScreen() &&
                    native->windowStates().testFlag(Qt::WindowFullScreen)) {
                    native->setWindowStates(native->windowStates() & ~Qt::WindowStates(Qt::WindowFullScreen));
                }
            },
            Qt::QueuedConnection);
    }
    onWindowStateChanged();
}

// A window hidden, minimised or maximised is left as it is until the user brings it back.
void WindowControllerBase::fitOnceFramed() {
    if (fWindow->isFullScreen()) {
        // Frameless: the content reaches the screen's edges, and takes the frame's edges again once windowed.
        fWindow->setContentsMargins({});
        fFramedFit.forget();
        return;
    }
    if (!fWindow->isVisible() || fWindow->isMinimized() || fWindow->isMaximized() || !fFramedFit.isDue(*fWindow)) {
        return;
    }
    keepContentClearOfTheFrame(fFramedFit.fitting(*fWindow));
    fitToScreen();
}

// The content keeps its size: the window grows or shrinks by what its content gives to or takes from the frame.
void WindowControllerBase::keepContentClearOfTheFrame(const QMargins& frame) {
    const QMargins inset = edgesTheFrameTakes(frame);
    const QMargins before = fWindow->contentsMargins();
    if (inset == before) {
        return;
    }
    GeometryChange change(*this);
    fWindow->setContentsMargins(inset);
    const QMargins grown = inset - before;
    fWindow->resize(fWindow->size() + QSize(grown.left() + grown.right(), grown.top() + grown.bottom()));
}

void WindowControllerBase::fitToScreen() {
    const QWidget* content = contentView();
    const QSize before = content != nullptr ? content->size() : QSize();
    keepOnScreen();
    // The content shown is no longer what the window's owner may have asked others to fill.
    if (content != nullptr && content->size() != before && !fIsTogglingFullscreen) {
        onWindowResize();
    }
}

void WindowControllerBase::onWindowStateChanged() {
    const bool fullscreen = fWindow->isFullScreen();
    if (fullscreen == fWasFullscreen) {
        return;
    }
    fWasFullscreen = fullscreen;
    if (fullscreen) {
        windowWillEnterFullScreen();
    } else {
        windowWillExitFullScreen();
    }
    fFullscreenTimer.start();
}

} // namespace skyloom
