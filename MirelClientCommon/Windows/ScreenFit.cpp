#include "Windows/ScreenFit.h"

#include "Windows/OutputLayout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformscreen.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace skyloom {

namespace {

long long overlapArea(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
}

// How far apart two rectangles are: 0 when they touch or overlap.
long long gapBetween(const QRect& a, const QRect& b) {
    const long long dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const long long dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

const QRect& bestArea(const QRect& frame, const std::vector<QRect>& areas) {
    const QRect* best = &areas.front();
    long long bestOverlap = -1;
    long long bestGap = std::numeric_limits<long long>::max();
    for (const auto& area : areas) {
        const long long overlap = overlapArea(frame, area);
        const long long gap = overlap > 0 ? 0 : gapBetween(frame, area);
        if (overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && gap < bestGap)) {
            best = &area;
            bestOverlap = overlap;
            bestGap = gap;
        }
    }
    return *best;
}

// The start of a span of the given length inside [low, low + room): moved as little as possible; a span too long
// for the room starts at low, so that a window's top and left edges (its title bar and menus) stay reachable.
int placedWithin(int start, int length, int low, int room) {
    return std::max(low, std::min(start, low + room - length));
}

// The toolkit's scale from a platform screen's pixels to logical ones: the screen's device pixel ratio, less the part
// that the platform applies itself (a Wayland output's scale, whose screen the platform gives in logical pixels).
qreal toolkitScale(const QScreen& screen) {
    const QPlatformScreen* platform = screen.handle();
    return platform != nullptr ? screen.devicePixelRatio() / platform->devicePixelRatio() : screen.devicePixelRatio();
}

// Whether the compositor lays its outputs out in device pixels (OutputLayout), which only a Wayland compositor does.
bool laidOutInDevicePixels() {
    return ScreenFit::windowSystemPlacesWindows() && OutputLayout::shared().inDevicePixels();
}

} // namespace

QRect ScreenFit::fitted(const QRect& frame, const std::vector<QRect>& areas) {
    if (areas.empty() || std::any_of(areas.begin(), areas.end(), [&](const QRect& a) { return a.contains(frame); })) {
        return frame;
    }
    const QRect& area = bestArea(frame, areas);
    const QSize size = frame.size().boundedTo(area.size());
    return {placedWithin(frame.x(), size.width(), area.x(), area.width()),
            placedWithin(frame.y(), size.height(), area.y(), area.height()), size.width(), size.height()};
}

std::vector<QRect> ScreenFit::availableAreas() {
    std::vector<QRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        areas.push_back(freeArea(*primary));
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen()) {
            areas.push_back(freeArea(*screen));
        }
    }
    return areas;
}

QRect ScreenFit::geometry(const QScreen& screen) {
    if (!laidOutInDevicePixels()) {
        return screen.geometry();
    }
    const QRect& device = screen.geometry();
    return inWholeDevicePixels(device, device.topLeft(), device.topLeft(), screen.devicePixelRatio());
}

QRect ScreenFit::availableGeometry(const QScreen& screen) {
    if (!laidOutInDevicePixels()) {
        return screen.availableGeometry();
    }
    const QPoint corner = screen.geometry().topLeft();
    return inWholeDevicePixels(screen.availableGeometry(), corner, corner, screen.devicePixelRatio());
}

// The toolkit rounds a scaled screen's extent to the nearest logical pixel (2600 device pixels at 3 come as 867, one
// device pixel more than the screen has), so the free area is taken from the platform's own, exact extent.
QRect ScreenFit::freeArea(const QScreen& screen) {
    QRect available = availableGeometry(screen);
    const bool panelsKnown = !windowSystemPlacesWindows() || available != geometry(screen);
    if (const QPlatformScreen* platform = screen.handle(); platform != nullptr && !laidOutInDevicePixels()) {
        available = inWholeDevicePixels(platform->availableGeometry(), platform->geometry().topLeft(),
                                        screen.geometry().topLeft(), toolkitScale(screen));
    }
    if (panelsKnown) {
        return available;
    }
    return available.adjusted(0, kPanelRoom, 0, -kPanelRoom);
}

// Logical pixel k from the screen's corner covers its device pixels from k × ratio up to (k + 1) × ratio: those that
// begin at or after the area's first device pixel and end at or before its end lie wholly on it. What the division
// leaves of floating-point error is no part of a pixel.
QRect ScreenFit::inWholeDevicePixels(const QRect& device, const QPoint& deviceCorner, const QPoint& logicalCorner,
                                     qreal ratio) {
    constexpr double kRoundingError = 1e-6;
    const auto firstWhole = [ratio](int offset) {
        return static_cast<int>(std::ceil(offset / ratio - kRoundingError));
    };
    const auto endOfWhole = [ratio](int offset) {
        return static_cast<int>(std::floor(offset / ratio + kRoundingError));
    };
    const QPoint from = device.topLeft() - deviceCorner;
    const QPoint first(firstWhole(from.x()), firstWhole(from.y()));
    const QPoint end(endOfWhole(from.x() + device.width()), endOfWhole(from.y() + device.height()));
    return {logicalCorner + first, QSize(end.x() - first.x(), end.y() - first.y())};
}

bool ScreenFit::windowSystemPlacesWindows() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QScreen* ScreenFit::screenInUse() {
    const QWindow* focus = QGuiApplication::focusWindow();
    return focus != nullptr && focus->screen() != nullptr ? focus->screen() : QGuiApplication::primaryScreen();
}

void ScreenFit::keepOnScreen(QWidget* window, const std::vector<QRect>& areas) {
    if (window == nullptr || window->isFullScreen() || window->isMaximized()) {
        return;
    }
    QRect frame = window->frameGeometry();
    if (windowSystemPlacesWindows() && !areas.empty() && window->screen() != nullptr) {
        frame.moveTopLeft(bestArea(window->screen()->geometry(), areas).topLeft());
    }
    const QRect target = fitted(frame, areas);
    if (target == frame) {
        return;
    }
    if (target.size() != frame.size()) {
        window->resize(window->size() - (frame.size() - target.size()));
    }
    window->move(target.topLeft());
}

} // namespace skyloom
