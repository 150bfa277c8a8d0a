#include "Windows/ShownWindowEnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <qpa/qplatformwindow.h>

namespace skyloom {

namespace {

constexpr const char* kShownEndWatchName = "skyloomShownWindowEnd";

// A window that was hidden is unmapped already: it is left as it is.
class ShownEndWatch : public QObject {
public:
    ShownEndWatch() : QObject(QCoreApplication::instance()) { setObjectName(kShownEndWatchName); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::PlatformSurface ||
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() !=
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            return false;
        }
        auto* window = qobject_cast<QWindow*>(watched);
        if (window && window->isTopLevel() && window->handle()) {
            window->handle()->setVisible(false);
        }
        return false;
    }
};

} // namespace

// Only the Wayland plugin needs it: the window system of X11 unmaps a window whose native window ends.
void ShownWindowEnd::unmapFirst() {
    auto* application = QCoreApplication::instance();
    if (!application || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
        application->findChild<QObject*>(kShownEndWatchName, Qt::FindDirectChildrenOnly)) {
        return;
    }
    application->installEventFilter(new ShownEndWatch);
}

} // namespace skyloom
