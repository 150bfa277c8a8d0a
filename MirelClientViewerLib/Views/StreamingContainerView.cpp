#include "Views/StreamingContainerView.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace skyloom {

namespace {

void paintBlack(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::black);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

StreamingContainerView::StreamingContainerView(QWidget* parent)
    : QWidget(parent), fScrollView(new QScrollArea(this)), fOuterView(new QWidget),
      fInnerView(new QWidget(fOuterView)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fScrollView);
    fScrollView->setFrameShape(QFrame::NoFrame);
    // The picture inside takes the keyboard; the scroll area would keep it on a click beside the picture and scroll
    // with the arrow keys meant for the session.
    fScrollView->setFocusPolicy(Qt::NoFocus);
    fScrollView->setAlignment(Qt::AlignCenter);
    fScrollView->setWidgetResizable(false);
    fScrollView->setWidget(fOuterView);
    paintBlack(fScrollView->viewport());
    paintBlack(fOuterView);
    fScrollView->viewport()->installEventFilter(this);
}

void StreamingContainerView::setDisplaySize(const QSize& size) {
    fHasDisplaySize = true;
    sizeDocument(size);
}

// Set together, rather than the inner view following the outer view's resize event, which a hidden window gets only
// once it shows: the surface's size is read right after it is given.
void StreamingContainerView::sizeDocument(const QSize& size) {
    fOuterView->resize(size);
    fInnerView->setGeometry(QRect(QPoint(0, 0), size));
}

bool StreamingContainerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fScrollView->viewport() && event->type() == QEvent::Resize && !fHasDisplaySize) {
        sizeDocument(fScrollView->viewport()->size());
    }
    return false;
}

} // namespace skyloom
