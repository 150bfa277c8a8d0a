#pragma once

#include "StreamingInstanceDisplay.h"
#include "StreamingInstanceTestPicture.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace skyloom::test {

// Where the screen shows the colour: the smallest rectangle that holds each pixel of it; empty where none is.
inline QRect areaOfColour(const QImage& screen, QRgb colour) {
    QRect area;
    for (int y = 0; y < screen.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        const auto* end = row + screen.width();
        const auto* first = std::find(row, end, colour);
        if (first == end) {
            continue;
        }
        const auto last = std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(first), colour);
        area |= QRect(QPoint(int(first - row), y), QPoint(int(std::prev(last.base()) - row), y));
    }
    return area;
}

// Where the screen shows the instance's picture of its first head: the pixels of the head's colour. The picture's
// edges are of that colour but at its corner marks.
inline QRect instancePictureOn(const QImage& screen) {
    return areaOfColour(screen, simulator::StreamingInstanceDisplay::headColor(0).rgb());
}

// The corners of a rectangle, in the order of the instance's picture's corner marks.
inline std::vector<QPoint> cornersOf(const QRect& rect) {
    return {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()};
}

inline std::string describeRect(const QRect& rect) {
    return QString("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y()).toStdString();
}

inline std::string describeColor(const QColor& color) {
    return QString("rgb(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue()).toStdString();
}

// Whether the colours are the same but for what smoothing changes.
inline bool nearColor(const QColor& a, const QColor& b) {
    constexpr int kTolerance = 48;
    return std::abs(a.red() - b.red()) <= kTolerance && std::abs(a.green() - b.green()) <= kTolerance &&
           std::abs(a.blue() - b.blue()) <= kTolerance;
}

// Whether each corner of the view, read from the screen, shows the picture's mark of that corner.
inline bool marksAtTheCorners(const QImage& image, const QRect& view) {
    const auto corners = cornersOf(view);
    for (size_t corner = 0; corner < corners.size(); ++corner) {
        if (!image.rect().contains(corners[corner]) ||
            !nearColor(image.pixelColor(corners[corner]),
                       simulator::StreamingInstanceTestPicture::cornerColors().at(corner))) {
            return false;
        }
    }
    return true;
}

// What the view's corners show, for a failure's message.
inline std::string cornersShown(const QImage& image, const QRect& view) {
    std::string text = "the corners of the view " + describeRect(view) + " in the window of " +
                       std::to_string(image.width()) + "x" + std::to_string(image.height()) + " show";
    for (const auto& corner : cornersOf(view)) {
        text += " " + (image.rect().contains(corner) ? describeColor(image.pixelColor(corner)) : "nothing");
    }
    return text;
}

} // namespace skyloom::test
