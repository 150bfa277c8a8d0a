#include "Display/ZentraCocoaHeadFrame.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace zentra {

ZentraCocoaHeadFrame::ZentraCocoaHeadFrame(QWidget* widget) : fWidget(widget) {}

void ZentraCocoaHeadFrame::store(const QImage& image) {
    {
        std::lock_guard lock(fMutex);
        fImage = image;
        if (std::exchange(fRepaintPending, true)) {
            return;
        }
    }
    // Widgets live on the application's thread; the application object lives there too and outlives every frame.
    if (auto* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            application, [self = shared_from_this()] { self->repaint(); }, Qt::QueuedConnection);
    }
}

QImage ZentraCocoaHeadFrame::image() const {
    std::lock_guard lock(fMutex);
    return fImage;
}

void ZentraCocoaHeadFrame::detach() {
    fWidget.clear();
}

void ZentraCocoaHeadFrame::repaint() {
    {
        std::lock_guard lock(fMutex);
        fRepaintPending = false;
    }
    if (fWidget) {
        fWidget->update();
    }
}

} // namespace zentra
