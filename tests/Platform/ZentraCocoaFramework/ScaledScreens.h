#pragma once

#include <QtGlobal>

#include <array>

class QScreen;
class QWidget;

namespace skyloom::test {

// The ratios of the scaled desktop (ScaledScreens.json) that the tests named "...OnScaledScreens" run on: a screen of
// each ratio, side by side, the plain one first and primary. Fractional ratios scale as X11's Xft.dpi does.
inline constexpr std::array<qreal, 4> kScaledScreenRatios{1, 1.25, 1.5, 2};

// The screen of the ratio; null on a desktop that has none (the tests' run on one plain screen).
QScreen* screenAtRatio(qreal ratio);
// Moves a shown widget's window onto the screen and waits until the widget is there, at the screen's ratio.
bool moveToScreen(QWidget& widget, QScreen* screen);

} // namespace skyloom::test
