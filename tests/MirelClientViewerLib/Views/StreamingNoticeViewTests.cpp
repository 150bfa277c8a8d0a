#include "Views/StreamingNoticeView.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QToolBar>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// A notice under way stays until its own work ends: a later notice replaces it, and the end of the earlier work
// leaves the later notice alone. A notice of an outcome goes by itself. The notice sits over the top of the
// picture, below the toolbar, and stays centred when the window changes size.
TEST(StreamingNoticeViewTests, ANoticeUnderWayStaysUntilItsOwnWorkEnds) {
    QMainWindow window;
    window.addToolBar(new QToolBar(&window));
    window.setCentralWidget(new QWidget(&window));
    window.resize(800, 600);
    window.show();
    auto* notice = StreamingNoticeView::of(window);
    EXPECT_EQ(StreamingNoticeView::of(window), notice) << "one notice per window";

    notice->showNotice("Starting Notepad…", true);
    EXPECT_TRUE(notice->isUnderWay());
    EXPECT_FALSE(notice->hidesByItself());
    notice->showNotice("Starting Terminal…", true);
    notice->hideNotice("Starting Notepad…");
    EXPECT_EQ(notice->text(), "Starting Terminal…");

    notice->showNotice("Terminal could not be started.", false);
    EXPECT_FALSE(notice->isUnderWay());
    EXPECT_TRUE(notice->hidesByItself());
    const auto picture = window.centralWidget()->geometry();
    EXPECT_GE(notice->geometry().top(), picture.top());
    EXPECT_NEAR(notice->geometry().center().x(), picture.center().x(), 1);
    window.resize(1200, 600);
    QCoreApplication::sendPostedEvents();
    EXPECT_NEAR(notice->geometry().center().x(), window.centralWidget()->geometry().center().x(), 1);

    notice->hideNotice("Terminal could not be started.");
    EXPECT_TRUE(notice->isHidden());
    EXPECT_EQ(notice->text(), "");
}

} // namespace
} // namespace skyloom
