#include "Windows/FloatingWindow.h"

#include <QBitmap>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace skyloom {

namespace {

constexpr Qt::WindowFlags kFlags = Qt::Tool | Qt::FramelessWindowHint;

} // namespace

FloatingWindow::FloatingWindow(const QSize& contentSize, int cornerRadius)
    : QWidget(nullptr, kFlags), fCornerRadius(cornerRadius) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Shaped by the resize event that a hidden window gets when it is first shown, not here: the viewer makes its
    // popups at start, and drawing their outlines then delayed the main window for windows many sessions never show.
    resize(contentSize);
}

void FloatingWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    shapeToRoundedCorners();
}

// A window shape rather than a transparent background: the X server cuts the corners away itself, so no
// compositing manager is needed for them to vanish. The shape keeps each pixel that the content's own rounded
// outline, drawn smoothly, covers at least half, so the content's border stays whole along the curves.
void FloatingWindow::shapeToRoundedCorners() {
    QImage outline(size(), QImage::Format_ARGB32_Premultiplied);
    outline.fill(Qt::transparent);
    QPainter painter(&outline);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(rect()), fCornerRadius, fCornerRadius);
    painter.end();
    setMask(QBitmap::fromImage(outline.createAlphaMask()));
}

void FloatingWindow::setContent(QWidget* content) {
    if (fContent == content) {
        return;
    }
    if (fContent) {
        layout()->removeWidget(fContent);
        fContent->hide();
        fContent->deleteLater();
    }
    fContent = content;
    if (fContent) {
        layout()->addWidget(fContent);
        fContent->show();
    }
}

void FloatingWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        fDragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void FloatingWindow::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        move(event->globalPosition().toPoint() - fDragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

} // namespace skyloom
