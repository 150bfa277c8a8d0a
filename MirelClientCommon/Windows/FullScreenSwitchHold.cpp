#include "Windows/FullScreenSwitchHold.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>

namespace skyloom {

namespace {

// A child of the window: it ends with it, painting or not.
class PaintingHold : public QObject {
public:
    explicit PaintingHold(QWidget* window) : QObject(window), fWindow(window), fHeldSize(window->size()) {
        window->setUpdatesEnabled(false);
        window->installEventFilter(this);
        QTimer::singleShot(FullScreenSwitchHold::kMaxHoldMs, this, [this] { release(); });
    }

protected:
    // Dropping the title bar sends a resize of the size the window has.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == fWindow && event->type() == QEvent::Resize &&
            static_cast<QResizeEvent*>(event)->size() != fHeldSize) {
            release();
        }
        return false;
    }

private:
    // Painting again paints the whole window at the size it has now.
    void release() {
        if (fReleased) {
            return;
        }
        fReleased = true;
        if (fWindow) {
            fWindow->removeEventFilter(this);
            fWindow->setUpdatesEnabled(true);
        }
        deleteLater();
    }

    QPointer<QWidget> fWindow;
    QSize fHeldSize;
    bool fReleased = false;
};

} // namespace

void FullScreenSwitchHold::holdPainting(QWidget* window) {
    if (window != nullptr && QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
        window->isVisible()) {
        holdUntilResized(window);
    }
}

void FullScreenSwitchHold::holdUntilResized(QWidget* window) {
    if (window != nullptr && window->updatesEnabled()) {
        new PaintingHold(window);
    }
}

} // namespace skyloom
