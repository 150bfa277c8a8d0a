#include "Navigation/NavigationWindowController.h"

#include "Controls/WindowPlacement.h"
#include "Navigation/INavigationController.h"
#include "Navigation/IViewController.h"
#include "Navigation/InputEventTurns.h"

#include "TypeKey.h"
#include "Windows/MenuBarHosts.h"
#include "Windows/OutputLayout.h"
#include "Windows/ScreenFit.h"
#include "Windows/WindowActivation.h"
#include "Windows/WindowMinimizing.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <cassert>

namespace skyloom {

namespace {

void queueApplicationQuit() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace

// Routes the window's close requests and state changes to the controller.
class NavigationWindowController::EventRouter : public QObject {
public:
    explicit EventRouter(NavigationWindowController& controller) : fController(controller) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != fController.fWindow.get()) {
            return false;
        }
        if (event->type() == QEvent::Close) {
            return onClose(static_cast<QCloseEvent*>(event));
        }
        if (event->type() == QEvent::WindowStateChange) {
            onStateChange(static_cast<QWindowStateChangeEvent*>(event)->oldState());
        }
        switch (event->type()) {
        case QEvent::WindowActivate:
            fController.fHadKeyboardSinceShown = true;
            break;
        case QEvent::Hide:
            fController.fHadKeyboardSinceShown = false;
            break;
        case QEvent::LayoutRequest:
            // The menu bar filled or changed height: the page keeps its size, the window follows.
            fController.fitWindowToPage();
            break;
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            // Once the window system has framed the shown window, the room for the page counts the frame.
            if (fController.fFramedFit.isDue(*fController.fWindow)) {
                fController.fitWindowToPage();
            }
            break;
        case QEvent::ScreenChangeInternal:
            // On Wayland the compositor picks the output the window opens on. On X11 the screen changes under a window
            // the user drags across screens, which a fit would pull back.
            if (ScreenFit::windowSystemPlacesWindows()) {
                fController.fitWindowToPage();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool onClose(QCloseEvent* event) {
        const bool withoutAsking = std::exchange(fController.fClosingWithoutAsking, false);
        if (!withoutAsking && !fController.windowShouldClose()) {
            event->ignore();
            return true;
        }
        fController.windowWillClose();
        return false;
    }

    void onStateChange(Qt::WindowStates oldState) {
        const auto newState = fController.fWindow->windowState();
        const auto changed = [&](Qt::WindowState state) {
            return (oldState & state) != (newState & state);
        };
        const auto logger = fController.logger;
        if (changed(Qt::WindowMinimized)) {
            if (newState & Qt::WindowMinimized) {
                LOG_TRACE(logger, "NavigationWindowController windowDidMiniaturize called");
            } else {
                LOG_TRACE(logger, "NavigationWindowController windowDidDeminiaturize called");
                // Brought back from the task bar: fitted to what changed while it was minimised.
                fController.fitWindowToPage();
            }
        }
        if (changed(Qt::WindowFullScreen)) {
            if (newState & Qt::WindowFullScreen) {
                LOG_TRACE(logger, "NavigationWindowController windowDidEnterFullScreen called");
            } else {
                LOG_TRACE(logger, "NavigationWindowController windowDidExitFullScreen called");
            }
        }
    }

    NavigationWindowController& fController;
};

NavigationWindowController::NavigationWindowController(std::function<void()> terminateApplication)
    : logger(LogManager::defaultLogger()),
      fTerminateApplication(terminateApplication ? std::move(terminateApplication) : queueApplicationQuit) {
    windowWillLoad();
    fWindow = std::make_unique<QMainWindow>();
    // Quitting is this controller's decision, taken by route.
    fWindow->setAttribute(Qt::WA_QuitOnClose, false);
    // The page keeps its size in a window that a small screen makes smaller: it scrolls there.
    fPageArea = new QScrollArea(fWindow.get());
    fPageArea->setFrameShape(QFrame::NoFrame);
    fPageArea->setWidgetResizable(true);
    // The page's own controls take the keyboard; a focused one is scrolled into view.
    fPageArea->setFocusPolicy(Qt::NoFocus);
    fPageStack = new QStackedWidget(fPageArea);
    fPageArea->setWidget(fPageStack);
    fWindow->setCentralWidget(fPageArea);
    MenuBarHosts::shared().add(fWindow.get(), MenuBarHostKind::mainWindow);
    fEventRouter = std::make_unique<EventRouter>(*this);
    InputEventTurns::watch();
    fWindow->installEventFilter(fEventRouter.get());
    // Until the compositor has said how it lays its outputs out, their size may be taken for twice what it is.
    QObject::connect(&OutputLayout::shared(), &OutputLayout::changed, fEventRouter.get(),
                     [this] { fitWindowToPage(); });
    windowDidLoad();
}

NavigationWindowController::~NavigationWindowController() {
    fWindow->removeEventFilter(fEventRouter.get());
    // The pages belong to the navigator, not to the window: take them out
    // before the window goes.
    while (fPageStack->count() > 0) {
        auto* page = fPageStack->widget(0);
        fPageStack->removeWidget(page);
        page->setParent(nullptr);
    }
}

void NavigationWindowController::windowWillLoad() {
    LOG_TRACE(logger, "NavigationWindowController windowWillLoad called");
}

void NavigationWindowController::windowDidLoad() {
    LOG_TRACE(logger, "NavigationWindowController windowLoaded called");
    fWindow->setWindowFlags(windowFlags());
    fWindow->resize(fWindow->sizeHint());
    centerOnScreen(fWindow.get());
    LOG_INFO(logger, "Window did loaded with frame: {}", describeFrame(fWindow->frameGeometry()));
}

// Titled, closable (while the route allows) and minimisable; never resizable.
Qt::WindowFlags NavigationWindowController::windowFlags() const {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint;
    if (fCloseButtonEnabled) {
        flags |= Qt::WindowCloseButtonHint;
    }
    return flags;
}

void NavigationWindowController::setNavigator(std::shared_ptr<INavigationController> navigator) {
    _navigator = std::move(navigator);
}

void NavigationWindowController::setMenuManager(std::shared_ptr<IApplicationMenuManager> menuManager) {
    _menuManger = std::move(menuManager);
}

std::shared_ptr<INavigationController> NavigationWindowController::navigator() const {
    assert(_navigator && "the factory sets the navigator");
    return _navigator;
}

std::shared_ptr<IApplicationMenuManager> NavigationWindowController::menuManager() const {
    return _menuManger;
}

void NavigationWindowController::setCurrentViewController(const std::shared_ptr<IViewController>& page) {
    auto* view = page->view();
    if (view) {
        if (fPageStack->indexOf(view) < 0) {
            fPageStack->addWidget(view);
        }
        fPageStack->setCurrentWidget(view);
    }
    fPageStack->setMinimumSize(page->minimumContentSize());
    fPageStack->setMaximumSize(page->maximumContentSize());
    fHasPage = true;
    fitWindowToPage();
    LOG_INFO(logger, "Current view controller set to {}.\nWindow frame: {}\nWindow content frame: {}",
             di::unqualifiedTypeName(typeid(*page)), describeFrame(fWindow->frameGeometry()),
             describeFrame(fPageStack->geometry()));
}

// The window is the page plus whatever the window adds around it (its menu bar), where the free area of its screen
// has room for that. Where it has not, the window gives way to the screen, its minimum too, and the page keeps its
// size and scrolls in it: a window larger than the screen would have its edges, and what is there, out of reach.
// A minimised window waits until it comes back: fitted meanwhile (a page of another size, a screen's new scale while a
// session streams), it came in front of the session's windows.
void NavigationWindowController::fitWindowToPage() {
    if (!fHasPage || fWindow->isMinimized()) {
        return;
    }
    const QMargins margins = fFramedFit.fitting(*fWindow);
    // The menu bar's height, which does not depend on the window's width: it takes no second row.
    const auto chrome = fWindow->layout()->totalMinimumSize() - fWindow->layout()->minimumSize();
    const QSize frameAdds(margins.left() + margins.right(), margins.top() + margins.bottom());
    const auto room = roomForThePage(frameAdds + chrome);
    const auto shownMinimum = shownOfThePage(fPageStack->minimumSize(), room);
    fPageArea->setMinimumSize(shownMinimum);
    fPageArea->setMaximumSize(fPageStack->maximumSize().boundedTo(room).expandedTo(shownMinimum));
    const auto minimum = fPageArea->minimumSize() + chrome;
    const auto maximum = fPageArea->maximumSize() + chrome;
    if (fWindow->minimumSize() == minimum && fWindow->maximumSize() == maximum) {
        return;
    }
    // The window keeps its centre when a page changes its size, so the window
    // centred before its first page stays centred instead of growing off the
    // bottom of the screen. Where the window system places the windows, a move
    // shows nothing, and the toolkit would take the screen under the position,
    // which it has not moved yet when it tells of a new screen, for the window's.
    const auto centre = fWindow->frameGeometry().center();
    fWindow->setMinimumSize(minimum);
    fWindow->setMaximumSize(maximum);
    fWindow->adjustSize();
    if (!ScreenFit::windowSystemPlacesWindows()) {
        auto frame = fWindow->frameGeometry();
        frame.moveCenter(centre);
        fWindow->move(frame.topLeft());
    }
    ScreenFit::keepOnScreen(fWindow.get());
}

// The free area of the window's screen less what the window and its frame add around the page.
QSize NavigationWindowController::roomForThePage(const QSize& around) const {
    const QScreen* screen = fWindow->screen();
    if (screen == nullptr) {
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    }
    return (ScreenFit::freeArea(*screen).size() - around).expandedTo({0, 0});
}

// How much of a page of that size the window shows in that room: the whole page where it fits, else the room, a
// scroll bar along each side the page reaches past, which takes room from the other side.
QSize NavigationWindowController::shownOfThePage(const QSize& page, const QSize& room) const {
    const int bar = fPageArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, fPageArea);
    QSize shown = page;
    const bool scrollsDown = page.height() > room.height();
    if (scrollsDown) {
        shown.rwidth() += bar;
    }
    if (shown.width() > room.width()) {
        shown.rheight() += bar;
        if (!scrollsDown && shown.height() > room.height()) {
            shown.rwidth() += bar;
        }
    }
    return shown.boundedTo(room);
}

void NavigationWindowController::centerWindow() {
    centerOnScreen(fWindow.get());
}

void NavigationWindowController::goBack() {
    navigator()->goBack();
}

// Whatever happened to the window while it was hidden (pages of other sizes, screens that went), it comes back
// inside a screen's free area.
void NavigationWindowController::showWindow() {
    fitWindowToPage();
    ScreenFit::keepOnScreen(fWindow.get());
    fWindow->show();
    WindowActivation::activate(*fWindow);
}

// Asked for in a turn that delivers an input event, the close may come from inside one of the window's widgets: it
// waits for the next turn.
void NavigationWindowController::closeWindow() {
    if (InputEventTurns::isInputTurn()) {
        QMetaObject::invokeMethod(
            fEventRouter.get(), [this] { closeWindowNow(); }, Qt::QueuedConnection);
        return;
    }
    closeWindowNow();
}

void NavigationWindowController::closeWindowNow() {
    if (!fWindow->isVisible()) {
        return;
    }
    fClosingWithoutAsking = true;
    fWindow->close();
    fClosingWithoutAsking = false;
}

// Where asking for the keyboard brings no window forward (weston), a shown window that lost the keyboard to another
// is mapped anew, as one that the client minimised is there: a window that opens comes in front. One that has not had
// the keyboard yet since it was shown (a start's link followed as the window opens, on a loaded desktop) is left where
// the compositor placed it: mapped anew, it could open on another output.
void NavigationWindowController::restoreWindow() {
    WindowMinimizing::bringBack(*fWindow);
    if (fWindow->isVisible() && fHadKeyboardSinceShown && !fWindow->isActiveWindow() &&
        !WindowActivation::comesForwardWhenAsked()) {
        fWindow->hide();
    }
    showWindow();
}

// Minimised on X11; hidden on Wayland, where the client could not bring a minimised window back.
void NavigationWindowController::minimizeWindow() {
    WindowMinimizing::putAway(*fWindow);
}

// A window put away, minimised or hidden, is not visible; on Wayland one the user minimised through the desktop still
// counts as visible, as the desktop never says otherwise.
bool NavigationWindowController::isWindowVisible() const {
    return fWindow->isVisible() && !WindowMinimizing::isMinimized(*fWindow);
}

void NavigationWindowController::updateLocalizedTexts(const std::string& language) {
    if (_navigator) {
        _navigator->updateLocalizedTexts(language);
    }
}

void NavigationWindowController::setCloseButtonEnabled(bool enabled) {
    fCloseButtonEnabled = enabled;
    if (!fWindow->testAttribute(Qt::WA_WState_Created) || !fWindow->windowHandle()) {
        fWindow->setWindowFlags(windowFlags());
        return;
    }
    // Changing the flags of a shown widget would hide it; the native window
    // takes the new buttons in place.
    fWindow->overrideWindowFlags(windowFlags());
    fWindow->windowHandle()->setFlags(windowFlags());
}

bool NavigationWindowController::windowShouldClose() {
    LOG_TRACE(logger, "NavigationWindowController windowShouldClose called");
    if (navigator()->canQuit()) {
        LOG_INFO(logger, "Main window close called which need to terminate the application");
        fTerminateApplication();
    }
    return false;
}

void NavigationWindowController::windowWillClose() {
    LOG_TRACE(logger, "NavigationWindowController windowWillClose called");
    LOG_INFO(logger, "Main window closed called");
}

} // namespace skyloom
