/*
 * Forwards window-side calls to one view held through a QPointer, so each call copes with the view
 * having been destroyed elsewhere. Size and visibility queries read the inner surface directly,
 * while both transition updates go through performOnMainThread with copies of their arguments. The
 * constructor also hooks the application object, so key presses for the whole process pass through
 * eventFilter.
 */
#include "Views/StreamingViewController.h"

#include "Threading/MainThread.h"
#include "Views/StreamingViewImpl.h"

#include <QApplication>
#include <QKeyEvent>

namespace skyloom {

StreamingViewController::StreamingViewController() : fView(new StreamingViewImpl) {
    qApp->installEventFilter(this);
}

StreamingViewController::~StreamingViewController() {
    // If a parent widget already destroyed the view, the pointer reads null and the delete does
    // nothing.
    delete fView.data();
}

QWidget* StreamingViewController::getStreamingView() const {
    return fView ? fView->getStreamingView() : nullptr;
}

bool StreamingViewController::isStreamingViewVisible() const {
    const QWidget* surface = getStreamingView();
    // isHidden() tells only whether the surface itself is hidden, so it still counts as visible
    // while its window is not shown.
    return surface != nullptr && !surface->isHidden();
}

ViewerSize StreamingViewController::getStreamingViewSize() const {
    const QWidget* surface = getStreamingView();
    if (surface == nullptr) {
        return {};
    }
    return {static_cast<double>(surface->width()), static_cast<double>(surface->height())};
}

bool StreamingViewController::updateStreamingViewSize(bool isAdaptive, const ViewerSize& size) {
    return fView && fView->updateStreamingViewSize(isAdaptive, size);
}

void StreamingViewController::updateTransitionView(bool isVisible, const std::string& text, bool showProgress) {
    // Captures the weak view pointer instead of this, so the task stays valid if the controller is
    // gone when it runs.
    performOnMainThread([view = fView, isVisible, text, showProgress] {
        if (view) {
            view->updateTransitionView(isVisible, text, showProgress);
        }
    });
}

void StreamingViewController::updateTransitionText(const std::string& text, bool showProgress) {
    performOnMainThread([view = fView, text, showProgress] {
        if (view) {
            view->updateTransitionText(text, showProgress);
        }
    });
}

QWidget* StreamingViewController::view() const {
    return fView.data();
}

bool StreamingViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape || !fView) {
        return false;
    }
    // Qt also sends key events to QWindow objects; those fail this cast and pass on.
    const auto* target = qobject_cast<QWidget*>(watched);
    QWidget* ownWindow = fView->window();
    if (target == nullptr || target->window() != ownWindow || !ownWindow->isFullScreen()) {
        return false;
    }
    LOG_DEBUG(logger, "Suppressed using esc key to leave the fullscreen mode");
    return true;
}

} // namespace skyloom
