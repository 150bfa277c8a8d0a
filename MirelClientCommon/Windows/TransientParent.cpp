#include "Windows/TransientParent.h"

#include <QEvent>
#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <vector>

namespace skyloom {

namespace {

// Set on a widget once its end hands the windows over it to none.
constexpr const char* kEndWatched = "skyloomTransientParentEndWatched";
constexpr const char* kMappedWatchName = "skyloomTransientParentMappedWatch";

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

// The window manager finds the parent that a window names only among the windows it holds, and looks only when the
// name changes. Once the parent is mapped, the windows over it name it again, and it is raised: the window manager
// brings the windows over it along, above it.
class MappedWatch : public QObject {
public:
    explicit MappedWatch(QWindow& parent) : QObject(&parent), fParent(parent) {
        setObjectName(kMappedWatchName);
        parent.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::Expose || !fParent.isExposed()) {
            return false;
        }
        fParent.removeEventFilter(this);
        bool shownOver = false;
        for (QWindow* window : standingOver(&fParent)) {
            nameOnTheDisplay(*window);
            shownOver = shownOver || window->isVisible();
        }
        if (shownOver) {
            fParent.raise();
        }
        deleteLater();
        return false;
    }

private:
    QWindow& fParent;
};

void place(const std::vector<QWindow*>& windows, QWidget* over);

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

void place(const std::vector<QWindow*>& windows, QWidget* over) {
    QWindow* parent = nullptr;
    if (over) {
        over->winId();
        parent = over->windowHandle();
        watchTheEnd(*over);
    }
    bool blocks = false;
    for (QWindow* window : windows) {
        if (window == parent) {
            continue;
        }
        window->setTransientParent(parent);
        nameOnTheDisplay(*window);
        blocks = blocks || (window->isVisible() && window->modality() == Qt::WindowModal);
    }
    if (parent && !parent->isExposed() && !parent->findChild<QObject*>(kMappedWatchName, Qt::FindDirectChildrenOnly)) {
        new MappedWatch(*parent);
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

void TransientParent::handOver(QWidget& from, QWidget* to) {
    if (const QWindow* handle = from.window()->windowHandle()) {
        place(standingOver(handle), to ? to->window() : nullptr);
    }
}

} // namespace skyloom
