#include "Controls/CollectionViewItemBase.h"

#include "Constants/K.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace skyloom {

namespace {

constexpr double kShadowRadius = 6.0;
constexpr QPointF kShadowOffset{5.0, 5.0};

} // namespace

CollectionViewItemBase::CollectionViewItemBase(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void CollectionViewItemBase::addShadowLayer(QWidget* view) {
    if (view == nullptr) {
        return;
    }
    removeShadowLayer();
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(view->graphicsEffect());
    if (shadow == nullptr) {
        shadow = new QGraphicsDropShadowEffect(view);
        shadow->setColor(K::tileShadowColor());
        shadow->setOffset(kShadowOffset);
        // Qt's blur radius spans the whole fade, twice the shadow's radius.
        shadow->setBlurRadius(kShadowRadius * 2);
        view->setGraphicsEffect(shadow);
    }
    shadow->setEnabled(true);
    fShadowView = view;
}

// The shadow is switched off, not taken off: the pointer leaves a tile also while Qt hides the tile's children (a
// page reloading its tiles under the pointer), and a shadow deleted then is a child that Qt's walk over them still
// reaches.
void CollectionViewItemBase::removeShadowLayer() {
    if (fShadowView) {
        if (auto* shadow = fShadowView->graphicsEffect()) {
            shadow->setEnabled(false);
        }
    }
    fShadowView = nullptr;
}

void CollectionViewItemBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, palette().base());
}

void CollectionViewItemBase::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // The item took the click: handed on, it would reach the page, which moves the window with a press on its
    // empty areas, and the window would follow the pointer after the click.
    event->accept();
    // A press soon after the last one continues a click sequence (a double
    // or triple click): only the sequence's first click acts.
    const auto interval = static_cast<quint64>(QApplication::doubleClickInterval());
    const bool continuesSequence = fLastPressTime && event->timestamp() - *fLastPressTime <= interval;
    fLastPressTime = event->timestamp();
    if (!continuesSequence && clickActionHandler) {
        clickActionHandler();
    }
}

void CollectionViewItemBase::mouseDoubleClickEvent(QMouseEvent* event) {
    // Counted by mousePressEvent; the base would hand it on as one more press.
    event->accept();
}

void CollectionViewItemBase::keyPressEvent(QKeyEvent* event) {
    const auto key = event->key();
    const bool activates = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    if (!activates || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        // Arrows and the rest go on to the grid.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key would launch again and again.
    if (!event->isAutoRepeat() && clickActionHandler) {
        clickActionHandler();
    }
}

} // namespace skyloom
