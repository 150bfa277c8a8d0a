#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

#include <chrono>

namespace skyloom::test {

// How long a translucent fill of a window-sized picture takes on the calling thread. Qt's raster painter shares such
// a fill out among the threads of Qt's global pool and waits for them: while other work holds every thread of that
// pool, the fill waits as long.
inline std::chrono::duration<double, std::milli> timeTranslucentFill() {
    QImage canvas(1280, 800, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    const auto started = std::chrono::steady_clock::now();
    QPainter painter(&canvas);
    painter.fillRect(canvas.rect(), QColor(0, 0, 255, 128));
    painter.end();
    return std::chrono::steady_clock::now() - started;
}

} // namespace skyloom::test
