#include "FileBrowser/FileStorageManagerWindowController.h"
#include "TestSupport/WaitUntil.h"
#include "UserSettings/UserSettingsWindowController.h"
#include "Windows/PopupWindowController.h"
#include "Windows/StreamingPerformanceWindowController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace skyloom {
namespace {

// The windows the viewer opens beside the session close on Escape, wherever their focus is, as their close buttons do.
TEST(EscapeClosesSideWindowsTests, EscapeClosesTheSettingsThePerformanceTheNotificationAndTheFileWindows) {
    UserSettingsWindowController settings;
    StreamingPerformanceWindowController performance;
    auto notifications = std::make_shared<PopupWindowController>();
    auto files = std::make_shared<FileStorageManagerWindowController>();
    const struct {
        const char* name;
        QWidget* window;
    } cases[] = {
        {"settings", settings.window()},
        {"performance", performance.window()},
        {"notifications", notifications->getWindow()},
        {"file browser", files->window()},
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

// Escape with a drop-down open closes the drop-down, as everywhere else, and leaves the window open.
TEST(EscapeClosesSideWindowsTests, EscapeWithADropDownOpenClosesOnlyTheDropDown) {
    UserSettingsWindowController settings;
    auto* window = settings.window();
    auto* choice = new QComboBox(window);
    choice->addItems({"English", "Français"});
    window->show();
    QApplication::setActiveWindow(window);
    choice->setFocus();
    choice->showPopup();
    ASSERT_TRUE(test::waitUntil([&] { return choice->view()->isVisible(); }));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    EXPECT_TRUE(test::waitUntil([&] { return !choice->view()->isVisible(); }));
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(choice, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << "with the drop-down closed, Escape leaves the window";
}

} // namespace
} // namespace skyloom
