#include "Windows/AddressNotice.h"

#include "TestSupport/WaitUntil.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// Closing the notice gives the keyboard back to the window it was opened from, also to a tool window (the
// notifications panel), which the window manager never picks itself: Escape closes that window again at once.
TEST(AddressNoticeTest, ClosingItGivesTheKeyboardBackToTheWindowItWasOpenedFrom) {
    QWidget main;
    main.show();
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &panel; }));

    AddressNotice::show("No application opened", "You can find it here:\n\n/tmp/report.pdf");
    auto* notice = AddressNotice::current();
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == notice; }));
    // Where the window manager would send the keyboard once the notice is gone.
    main.activateWindow();
    notice->reject();

    EXPECT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &panel; }));
}

} // namespace
} // namespace skyloom
