#include "Windows/TransientParent.h"

#include "Windows/ScreenFit.h"
#include "Windows/SideWindow.h"
#include "Windows/WindowMinimizing.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace skyloom {

namespace {

// Set on a widget once its end hands the windows over it to none.
constexpr const char* kEndWatched = "skyloomTransientParentEndWatched";
constexpr const char* kEndWatchName = "skyloomTransientParentEndWatch";
constexpr const char* kMappedWatchName = "skyloomTransientParentMappedWatch";
constexpr const char* kLeftBeneathName = "skyloomTransientParentLeftBeneath";

// None on Wayland (and offscreen): what is asked of the X server there is left undone.
xcb_connection_t* displayConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The kinds of windows for which Qt names a transient parent on the window system; of the others it names none.
bool namesItsParent(const QWindow& window) {
    switch (window.type()) {
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Popup:
    case Qt::Tool:
    case Qt::ToolTip:
    case Qt::SplashScreen:
        return true;
    default:
        return false;
    }
}

// Tells the window system whom the window stands over, as Qt does when it maps the window. A window over none names
// none, and stands over no window of the client until Qt maps it again.
void nameOnTheDisplay(QWindow& window) {
    auto* connection = displayConnection();
    if (!connection || !window.handle() || !namesItsParent(window)) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const QWindow* parent = window.transientParent();
    if (parent && parent->handle()) {
        const auto parentId = static_cast<xcb_window_t>(parent->winId());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &parentId);
    } else {
        xcb_delete_property(connection, id, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(connection);
}

std::vector<QPointer<QWidget>> sideWindowsAboveWindow(const QWindow& window) {
    auto* connection = displayConnection();
    if (!connection || !window.handle()) {
        return {};
    }
    constexpr std::string_view kStackingName = "_NET_CLIENT_LIST_STACKING";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> stacking(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 1, static_cast<uint16_t>(kStackingName.size()), kStackingName.data()), nullptr),
        &std::free);
    if (!stacking || stacking->atom == XCB_ATOM_NONE) {
        return {};
    }
    const auto root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The window manager lists each window it manages once; a long list is read no further than this.
    constexpr uint32_t kMostWindows = 4096;
    const auto cookie = xcb_get_property(connection, 0, root, stacking->atom, XCB_ATOM_WINDOW, 0, kMostWindows);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || reply->format != 32) {
        return {};
    }
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(xcb_window_t));
    std::vector<QWidget*> sideWindows;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (candidate->isVisible() && SideWindow::is(*candidate) && candidate->windowHandle()) {
            sideWindows.push_back(candidate);
        }
    }
    const auto* end = ids + count;
    const auto* past = std::find(ids, end, static_cast<xcb_window_t>(window.winId()));
    std::vector<QPointer<QWidget>> above;
    for (const auto* id = past == end ? end : past + 1; id != end; ++id) {
        for (QWidget* candidate : sideWindows) {
            if (static_cast<xcb_window_t>(candidate->winId()) == *id) {
                above.emplace_back(candidate);
            }
        }
    }
    return above;
}

std::vector<QWindow*> standingOver(const QWindow* parent) {
    std::vector<QWindow*> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->transientParent() == parent) {
            windows.push_back(window);
        }
    }
    return windows;
}

// Qt works out which windows a window-modal one blocks when the modal window is shown or hidden, and for a window
// that is given a transient parent; not for the window that a modal window already shown now stands over, nor for
// that window's own dependents. So every window is given its own parent again.
void reviewBlocking() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        window->setTransientParent(window->transientParent());
    }
}

void raise(const std::vector<QPointer<QWidget>>& windows) {
    for (const auto& window : windows) {
        if (window && window->isVisible()) {
            window->raise();
        }
    }
}

// Qt names the window's parent to the compositor as it maps the window, and the compositor stacks a window it maps
// above the one it stands over. The widget keeps its size, state and contents.
void mapAnew(QWidget& window) {
    window.hide();
    window.show();
}

bool hasAModalWindowOver(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    if (!handle) {
        return false;
    }
    const auto over = standingOver(handle);
    return std::any_of(over.begin(), over.end(), [](const QWindow* question) {
        return question->isVisible() && question->modality() != Qt::NonModal;
    });
}

// Where the compositor stacks the windows, a shown window of the client that a newer one was mapped over (a reconnect's
// streaming window) stays beneath it, as a raise does nothing there. It is known to be beneath until it is mapped anew
// (a hide ends its mapping) or the user activates it, which brings it in front.
class LeftBeneath : public QObject {
public:
    static void mark(QWidget& window) {
        if (!is(window)) {
            new LeftBeneath(window);
        }
    }

    static bool is(const QWidget& window) {
        return window.findChild<QObject*>(kLeftBeneathName, Qt::FindDirectChildrenOnly) != nullptr;
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Hide || event->type() == QEvent::WindowActivate) {
            // Gone from the search at once; a window left beneath again before this one ends has a new one.
            setObjectName({});
            deleteLater();
        }
        return false;
    }

private:
    explicit LeftBeneath(QWidget& window) : QObject(&window) {
        setObjectName(kLeftBeneathName);
        window.installEventFilter(this);
    }
};

// The open windows that a window mapped for the first time comes in front of, where the compositor maps a new window
// above the others: those that stand over it, and the side windows shown beside it (the file browser) or kept above
// the window it replaces. Modal ones and those the user put away aside.
void leaveBeneath(const QWindow& mapped, const std::vector<QPointer<QWidget>>& keptAbove) {
    std::vector<QWidget*> windows;
    for (QWindow* window : standingOver(&mapped)) {
        if (window->modality() == Qt::NonModal) {
            windows.push_back(QWidget::find(window->winId()));
        }
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (SideWindow::is(*window)) {
            windows.push_back(window);
        }
    }
    windows.insert(windows.end(), keptAbove.begin(), keptAbove.end());
    for (QWidget* window : windows) {
        if (window && window->isVisible() && !WindowMinimizing::isMinimized(*window)) {
            LeftBeneath::mark(*window);
        }
    }
}

// Maps the open windows that merely stand over the parent anew, each where and as it was: Qt names their parent to the
// compositor then, which stacks them above it. A modal window is left alone (a dialog that runs a loop would end it),
// and so is one the user put away.
void mapAnewOver(const QWindow& parent) {
    std::vector<QPointer<QWidget>> windows;
    for (QWindow* window : standingOver(&parent)) {
        QWidget* widget = QWidget::find(window->winId());
        if (widget && widget->isVisible() && window->modality() == Qt::NonModal &&
            !WindowMinimizing::isMinimized(*widget)) {
            windows.emplace_back(widget);
        }
    }
    for (const auto& window : windows) {
        if (window && window->isVisible()) {
            mapAnew(*window);
        }
    }
}

// The window manager finds the parent that a window names only among the windows it holds, and looks only when the
// name changes. Once the parent is mapped, the windows over it name it again, and it is raised: the window manager
// brings the windows over it along, above it. The side windows that stood above the window it replaces come above it
// then, in their order.
// On Wayland the compositor forgets whom a window stands over once that window is unmapped, hears it only as Qt maps
// the window, and a raise does nothing. So a parent that comes back (hidden, then shown: the main window at the end of
// a session) has the windows over it mapped anew once it is mapped: those it had, and those handed to it as it showed,
// on the turn that follows. A parent mapped for the first time (a session's window, a reconnect's) leaves them where
// they are, beneath it: mapped anew there, they would take the keys typed for the session. They are known to be
// beneath it, for the user who asks for one of them again (showInFront).
class MappedWatch : public QObject {
public:
    explicit MappedWatch(QWindow& parent) : QObject(&parent), fParent(parent) {
        setObjectName(kMappedWatchName);
        parent.installEventFilter(this);
    }

    // The watch of the parent, made.
    static MappedWatch& of(QWindow& parent) {
        auto* made = parent.findChild<QObject*>(kMappedWatchName, Qt::FindDirectChildrenOnly);
        return made ? *static_cast<MappedWatch*>(made) : *new MappedWatch(parent);
    }

    void raiseOnceMapped(std::vector<QPointer<QWidget>> windows) {
        fSideWindowsAbove.insert(fSideWindowsAbove.end(), windows.begin(), windows.end());
    }

    // The parent was unmapped, on Wayland.
    void mapAnewOnceMapped() { fMapsAnew = true; }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::Expose || !fParent.isExposed()) {
            return false;
        }
        fParent.removeEventFilter(this);
        // A window that goes away again before this watch ends has a new one.
        setObjectName({});
        if (fMapsAnew) {
            QTimer::singleShot(0, this, [this] {
                mapAnewOver(fParent);
                deleteLater();
            });
            return false;
        }
        if (ScreenFit::windowSystemPlacesWindows()) {
            leaveBeneath(fParent, fSideWindowsAbove);
        }
        bool shownOver = false;
        for (QWindow* window : standingOver(&fParent)) {
            nameOnTheDisplay(*window);
            shownOver = shownOver || window->isVisible();
        }
        if (shownOver) {
            fParent.raise();
        }
        raise(fSideWindowsAbove);
        deleteLater();
        return false;
    }

private:
    QWindow& fParent;
    std::vector<QPointer<QWidget>> fSideWindowsAbove;
    bool fMapsAnew = false;
};

void place(const std::vector<QWindow*>& windows, QWidget* over, std::vector<QPointer<QWidget>> sideWindowsAbove = {});

// The windows that stood over a widget's window until its native window went, with that widget: a hand-over from the
// widget still takes them along.
struct FormerParent {
    QPointer<QWindow> window;
    QPointer<QWidget> parent;
};
std::vector<FormerParent> formerParents;

std::vector<QWindow*> stoodOver(const QWidget& parent) {
    std::erase_if(formerParents, [](const FormerParent& former) { return !former.window || !former.parent; });
    std::vector<QWindow*> windows;
    for (const auto& former : formerParents) {
        if (former.parent == &parent && !former.window->transientParent()) {
            windows.push_back(former.window);
        }
    }
    return windows;
}

// Once a window's native window is about to go (its widget's end, or the native window's alone), the windows that
// merely stand over it stand over none: on Wayland the toolkit closes every window that still names a window whose
// native window it destroys, which would cancel an offer or close the settings open over it. They are remembered as
// the widget's, for the window that takes its place. A modal window (a question, a dialog that blocks the window) is
// about that window: whoever ends the window answers it, and it stands over none once the widget is gone.
// On Wayland the end of its mapping (a hide) counts too: the windows over it are mapped anew once it comes back.
class EndWatch : public QObject {
public:
    EndWatch(QWindow& window, QWidget& widget) : QObject(&window), fWindow(window), fWidget(&widget) {
        setObjectName(kEndWatchName);
        window.installEventFilter(this);
    }

    static void of(QWindow& window, QWidget& widget) {
        if (!window.findChild<QObject*>(kEndWatchName, Qt::FindDirectChildrenOnly)) {
            new EndWatch(window, widget);
        }
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        // Where the compositor places and stacks the windows (Wayland).
        if (event->type() == QEvent::Hide && ScreenFit::windowSystemPlacesWindows()) {
            MappedWatch::of(fWindow).mapAnewOnceMapped();
            return false;
        }
        if (event->type() != QEvent::PlatformSurface ||
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() !=
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            return false;
        }
        auto windows = standingOver(&fWindow);
        std::erase_if(windows, [](const QWindow* window) { return window->modality() != Qt::NonModal; });
        place(windows, nullptr);
        for (QWindow* window : windows) {
            formerParents.push_back({window, fWidget});
        }
        return false;
    }

private:
    QWindow& fWindow;
    QPointer<QWidget> fWidget;
};

// The widget says that it goes before its native window does, while the windows over it still name it.
void watchTheEnd(QWidget& parent) {
    if (parent.property(kEndWatched).toBool()) {
        return;
    }
    parent.setProperty(kEndWatched, true);
    QObject::connect(&parent, &QObject::destroyed, [](QObject* gone) {
        if (QWindow* handle = static_cast<QWidget*>(gone)->windowHandle()) {
            place(standingOver(handle), nullptr);
        }
    });
}

void place(const std::vector<QWindow*>& windows, QWidget* over, std::vector<QPointer<QWidget>> sideWindowsAbove) {
    QWindow* parent = nullptr;
    if (over) {
        over->winId();
        parent = over->windowHandle();
        EndWatch::of(*parent, *over);
        watchTheEnd(*over);
    }
    bool blocks = false;
    for (QWindow* window : windows) {
        if (window == parent) {
            continue;
        }
        std::erase_if(formerParents, [window](const FormerParent& former) { return former.window == window; });
        window->setTransientParent(parent);
        nameOnTheDisplay(*window);
        blocks = blocks || (window->isVisible() && window->modality() == Qt::WindowModal);
    }
    if (parent && !parent->isExposed()) {
        MappedWatch::of(*parent).raiseOnceMapped(std::move(sideWindowsAbove));
    } else {
        raise(sideWindowsAbove);
    }
    if (blocks) {
        reviewBlocking();
    }
}

} // namespace

void TransientParent::set(QWidget& window, QWidget* over) {
    window.winId();
    place({window.windowHandle()}, over ? over->window() : nullptr);
}

void TransientParent::handOver(QWidget* from, QWidget* to, std::vector<QPointer<QWidget>> keptAbove) {
    std::vector<QWindow*> windows;
    if (from) {
        if (const QWindow* handle = from->window()->windowHandle()) {
            windows = standingOver(handle);
        }
        const auto former = stoodOver(*from->window());
        windows.insert(windows.end(), former.begin(), former.end());
    }
    place(windows, to ? to->window() : nullptr, std::move(keptAbove));
}

std::vector<QPointer<QWidget>> TransientParent::sideWindowsAbove(const QWidget& window) {
    const QWindow* handle = window.window()->windowHandle();
    return handle ? sideWindowsAboveWindow(*handle) : std::vector<QPointer<QWidget>>{};
}

void TransientParent::showInFront(QWidget& window) {
    WindowMinimizing::bringBack(window);
    const bool asked = !window.testAttribute(Qt::WA_ShowWithoutActivating);
    if (asked && window.isVisible() && LeftBeneath::is(window) && !hasAModalWindowOver(window)) {
        mapAnew(window);
    } else {
        window.show();
    }
    window.raise();
    if (asked) {
        window.activateWindow();
    }
}

} // namespace skyloom
