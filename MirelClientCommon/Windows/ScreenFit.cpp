#include "Windows/ScreenFit.h"

#include "Windows/OutputLayout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtMath>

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

// The part of a screen that a rectangle in the compositor's device pixels covers, in the logical pixels of the windows
// shown there: its place on the screen is kept from the screen's corner, whose place the compositor's space gives.
QRect inLogicalPixels(const QRect& rect, const QPoint& screenCorner, qreal ratio) {
    const auto scaled = [ratio](int length) {
        return qFloor(length / ratio);
    };
    const QPoint offset = rect.topLeft() - screenCorner;
    return {screenCorner + QPoint(scaled(offset.x()), scaled(offset.y())),
            QSize(scaled(rect.width()), scaled(rect.height()))};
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
    return inLogicalPixels(screen.geometry(), screen.geometry().topLeft(), screen.devicePixelRatio());
}

QRect ScreenFit::availableGeometry(const QScreen& screen) {
    if (!laidOutInDevicePixels()) {
        return screen.availableGeometry();
    }
    return inLogicalPixels(screen.availableGeometry(), screen.geometry().topLeft(), screen.devicePixelRatio());
}

QRect ScreenFit::freeArea(const QScreen& screen) {
    QRect available = availableGeometry(screen);
    const bool panelsKnown = !windowSystemPlacesWindows() || available != geometry(screen);
    if (!laidOutInDevicePixels()) {
        available = inWholeDevicePixels(available, screen.devicePixelRatio());
    }
    if (panelsKnown) {
        return available;
    }
    return available.adjusted(0, kPanelRoom, 0, -kPanelRoom);
}

// The toolkit gives a scaled screen's extent in logical pixels rounded to the nearest: 2600 device pixels at 3 come as
// 867, which is 2601 device pixels, one more than the screen has. Of all the device extents that round to the logical
// one, the smallest is taken, and the logical pixels it holds whole.
QRect ScreenFit::inWholeDevicePixels(const QRect& logical, qreal ratio) {
    if (ratio <= 1) {
        return logical;
    }
    const auto whole = [ratio](int extent) {
        const auto fewestDevicePixels = std::ceil((extent - 0.5) * ratio - 1e-9);
        return static_cast<int>(std::floor(fewestDevicePixels / ratio + 1e-9));
    };
    return {logical.topLeft(), QSize(whole(logical.width()), whole(logical.height()))};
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
