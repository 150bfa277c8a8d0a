#include "Navigation/NavigationController.h"
#include "Navigation/NavigationWindowController.h"
#include "Quorvex_Skyloom_2_0/Navigation/NavigationTestDoubles.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <string>

namespace skyloom {
namespace {

// The main window hidden during a session changes page (to the catalog, to the error page) and is shown again: it
// comes back inside the screen's free area, whatever happened to its place meanwhile.
TEST(MainWindowPlacementTests, TheMainWindowComesBackInsideTheScreenAfterAPageChangeWhileHidden) {
    test::PageCollaborators with;
    auto journal = std::make_shared<std::vector<std::string>>();
    auto window = std::make_shared<NavigationWindowController>([] {});
    auto navigator = std::make_shared<NavigationController>(window);
    window->setNavigator(navigator);
    navigator->Register("/application-url", std::make_shared<test::JournalPage>("home", journal, with));
    navigator->Register("/error-page", std::make_shared<test::JournalPage>("error", journal, with));
    navigator->navigate("/application-url", {});
    window->showWindow();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

    for (const QPoint place : {QPoint(43, -32), QPoint(-500, 200), QPoint(area.right() - 10, area.bottom() - 10)}) {
        window->window()->hide();
        window->window()->move(place);
        navigator->navigate("/error-page", {});
        window->showWindow();
        // The whole window: the test screen is a little narrower than the page with the window's frame, and the
        // window gives way to it while the page keeps its size.
        const QRect frame = window->window()->frameGeometry();
        SCOPED_TRACE(std::to_string(place.x()) + ", " + std::to_string(place.y()) + " came back at " +
                     std::to_string(frame.x()) + ", " + std::to_string(frame.y()) + ", " +
                     std::to_string(frame.width()) + "x" + std::to_string(frame.height()));
        EXPECT_TRUE(area.contains(frame));
        EXPECT_EQ(window->pageStack()->size(), QSize(800, 600));
        navigator->navigate("/application-url", {});
    }
}

} // namespace
} // namespace skyloom
