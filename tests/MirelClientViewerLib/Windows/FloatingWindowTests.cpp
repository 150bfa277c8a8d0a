#include "Windows/FloatingWindow.h"

#include "Notifications/SessionAlertWindowController.h"
#include "TestSupport/WaitUntil.h"
#include "Windows/PopupWindowController.h"
#include "Windows/TransientParent.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegion>
#include <QTest>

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

// The window system's transient-for property of a window, as its own tool reads it: the window id it names.
std::string transientFor(const QWidget& window) {
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window.winId()), "WM_TRANSIENT_FOR"});
    xprop.waitForFinished(10000);
    const auto text = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    return text.section(' ', -1).toStdString();
}

// A popup attached to a new streaming window while it is shown stays above that window: the window system hears of
// the new parent, not only Qt, else the property keeps the destroyed window's id and the new window covers it.
TEST(FloatingWindowOnAnXDisplay, APopupShownWhileAttachedToANewWindowStaysAboveIt) {
    if (QGuiApplication::platformName() != "xcb") {
        GTEST_SKIP() << "runs on an X display of its own (SKYLOOM_TEST_X_DISPLAY), as CTest runs it";
    }
    auto first = std::make_unique<QWidget>();
    first->show();
    QWidget second;
    second.show();
    FloatingWindow popup(QSize(200, 80), 8);
    TransientParent::set(popup, first.get());
    popup.show();
    // The window manager places and frames the popup in its own time.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    const auto toHex = [](const QWidget& w) {
        return "0x" + QString::number(w.winId(), 16).toStdString();
    };
    ASSERT_EQ(transientFor(popup), toHex(*first));

    const QPoint position = popup.pos() + QPoint(30, 20);
    popup.move(position);
    ASSERT_TRUE(test::waitUntil([&] { return popup.pos() == position; }));
    const auto gone = toHex(*first);
    first.reset();
    EXPECT_NE(transientFor(popup), gone) << "the popup names the window that is gone";
    TransientParent::set(popup, &second);
    QCoreApplication::processEvents();

    EXPECT_EQ(transientFor(popup), toHex(second));
    EXPECT_TRUE(popup.isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return popup.pos() == position; }, 2000))
        << "the popup stays where it stood, not at " << popup.pos().x() << "," << popup.pos().y();
}

} // namespace
} // namespace skyloom
