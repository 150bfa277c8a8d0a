#include "UserSettings/UserSettingsWindowController.h"
#include "Windows/PopupWindowController.h"
#include "Windows/StreamingPerformanceWindowController.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace skyloom {
namespace {

// The windows the viewer opens beside the session close on Escape, wherever their focus is, as their close buttons do.
TEST(EscapeClosesSideWindowsTests, EscapeClosesTheSettingsThePerformanceAndTheNotificationWindows) {
    UserSettingsWindowController settings;
    StreamingPerformanceWindowController performance;
    auto notifications = std::make_shared<PopupWindowController>();
    const struct {
        const char* name;
        QWidget* window;
    } cases[] = {
        {"settings", settings.window()},
        {"performance", performance.window()},
        {"notifications", notifications->getWindow()},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.window, nullptr) << c.name;
        // A control of the window's own holds the focus.
        auto* focus = new QLineEdit(c.window);
        c.window->show();
        QApplication::setActiveWindow(c.window);
        focus->setFocus();
        ASSERT_TRUE(c.window->isVisible()) << c.name;

        QTest::keyClick(focus, Qt::Key_Escape);

        EXPECT_FALSE(c.window->isVisible()) << c.name;
    }
}

} // namespace
} // namespace skyloom
