#include "Windows/FloatingWindow.h"

#include "Notifications/SessionAlertWindowController.h"
#include "Windows/PopupWindowController.h"

#include <QRegion>

#include <gtest/gtest.h>

#include <memory>

namespace skyloom {
namespace {

// Whether the window's shape holds the point; a window without a shape holds every point of itself.
bool shapeHolds(const QWidget& window, const QPoint& point) {
    return window.mask().isEmpty() ? window.rect().contains(point) : window.mask().contains(point);
}

// The notification popup and the session alert take their box's rounded shape, at whatever size the window gets: a
// desktop without a compositing manager shows a translucent window's transparent corners black, while outside a
// shaped window's corners it shows what lies below.
TEST(FloatingWindowTests, ThePopupsTakeTheRoundedShapeOfTheirBoxAtEverySize) {
    const auto notifications = std::make_shared<PopupWindowController>();
    const auto alert = std::make_shared<SessionAlertWindowController>();
    for (QWidget* window : {notifications->getWindow(), alert->getWindow()}) {
        window->show();
        for (const QSize size : {window->size(), QSize(300, 90)}) {
            window->resize(size);
            const int right = size.width() - 1;
            const int bottom = size.height() - 1;
            for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom),
                                        QPoint(1, 1), QPoint(right - 1, bottom - 1)}) {
                EXPECT_FALSE(shapeHolds(*window, corner))
                    << size.width() << "x" << size.height() << " at " << corner.x() << "," << corner.y();
            }
            for (const QPoint inside : {QPoint(size.width() / 2, size.height() / 2), QPoint(0, size.height() / 2),
                                        QPoint(right, size.height() / 2), QPoint(size.width() / 2, 0),
                                        QPoint(size.width() / 2, bottom), QPoint(6, 6)}) {
                EXPECT_TRUE(shapeHolds(*window, inside))
                    << size.width() << "x" << size.height() << " at " << inside.x() << "," << inside.y();
            }
        }
        window->hide();
    }
}

} // namespace
} // namespace skyloom
