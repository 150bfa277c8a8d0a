/*
 * Measures a window's frame margins and keeps the last fit's for isDue() to compare.
 */
#include "Windows/FramedFit.h"

#include <QWidget>

namespace skyloom {

QMargins FramedFit::frameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    // An inside top of 130 under a frame top of 100 gives 30.
    return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom()};
}

QMargins FramedFit::fitting(const QWidget& window) {
    fFitted = frameMargins(window);
    return fFitted;
}

} // namespace skyloom
