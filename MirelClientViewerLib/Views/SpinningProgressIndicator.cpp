/*
 * Draws a ring of fading spokes and turns it by one spoke on each tick of a timer. The tick
 * advances the step and asks for a repaint; painting only reads the step, so a stopped indicator
 * keeps its last picture.
 */
#include "Views/SpinningProgressIndicator.h"

#include <QPainter>

namespace skyloom {

SpinningProgressIndicator::SpinningProgressIndicator(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Twelve steps of 80 ms make one turn in 960 ms.
    fTimer.setInterval(80);
    connect(&fTimer, &QTimer::timeout, this, [this] {
        fStep = (fStep + 1) % kSpokes;
        update();
    });
}

void SpinningProgressIndicator::startAnimation() {
    fTimer.start();
}

void SpinningProgressIndicator::stopAnimation() {
    fTimer.stop();
}

void SpinningProgressIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QColor color = palette().color(QPalette::WindowText);
    QPen pen(color, side / 12.0, Qt::SolidLine, Qt::RoundCap);
    for (int spoke = 0; spoke < kSpokes; ++spoke) {
        // The spoke at the current step is the darkest; the others fade behind it.
        const int age = (fStep - spoke + kSpokes) % kSpokes;
        // At step 2, spoke 5 has age 9. Age 0 is opaque and age 11 keeps an alpha of 0.25.
        color.setAlphaF(1.0 - 0.75 * age / (kSpokes - 1));
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * spoke / kSpokes);
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
        painter.restore();
    }
}

} // namespace skyloom
