/*
 * Keeps two children on the same rectangle and switches between them. updateTransitionView drives
 * the switch: visibility first, then background, then text and indicator. No layout manages the
 * children, so the constructor and resizeEvent set their geometry by hand.
 */
#include "Views/StreamingViewImpl.h"

#include "Views/SpinningProgressIndicator.h"
#include "Views/StreamingContainerView.h"
#include "Views/StreamingTransitionView.h"

#include <QResizeEvent>

namespace skyloom {

StreamingViewImpl::StreamingViewImpl(QWidget* parent)
    : QWidget(parent), fContainer(new StreamingContainerView(this)), fTransition(new StreamingTransitionView(this)) {
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Without this the white Window colour set above would not be painted.
    setAutoFillBackground(true);
    setMinimumSize(160, 120);
    fContainer->setGeometry(rect());
    fContainer->show();
    fTransition->setGeometry(rect());
    fTransition->raise();
    // An explicit hide keeps the transition view hidden when the parent is shown, as Qt then shows
    // children not hidden explicitly.
    fTransition->hide();
}

QWidget* StreamingViewImpl::getStreamingView() const {
    return fContainer->innerView();
}

bool StreamingViewImpl::isTransitionViewHidden() const {
    return fTransition->isHidden();
}

bool StreamingViewImpl::updateStreamingViewSize(bool, const ViewerSize& size) {
    // toSize() rounds to the nearest integer: 1279.6 x 720.4 becomes 1280 x 720.
    fContainer->setDisplaySize(QSizeF(size.width, size.height).toSize());
    return true;
}

void StreamingViewImpl::updateContainerVisibility(bool isVisible) {
    getStreamingView()->setVisible(isVisible);
    fTransition->setHidden(isVisible);
    if (isVisible) {
        LOG_DEBUG(logger, "Displaying streaming window");
        fTransition->progressIndicator()->stopAnimation();
    } else {
        LOG_DEBUG(logger, "Displaying transition window");
        fTransition->progressIndicator()->startAnimation();
    }
}

void StreamingViewImpl::updateTransitionView(bool isVisible, const std::string& text, bool showProgress) {
    // The flag is inverted because it speaks of the transition view, while the callee expects the
    // surface's visibility.
    updateContainerVisibility(!isVisible);
    fTransition->updateBackground(false);
    // Must follow the visibility change, since the indicator shows only while the transition view
    // is not hidden.
    updateTransitionText(text, showProgress);
}

void StreamingViewImpl::updateTransitionText(const std::string& text, bool showProgress) {
    fTransition->updateTransitionText(QString::fromStdString(text), showProgress);
}

void StreamingViewImpl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fContainer->setGeometry(rect());
    fTransition->setGeometry(rect());
}

} // namespace skyloom
