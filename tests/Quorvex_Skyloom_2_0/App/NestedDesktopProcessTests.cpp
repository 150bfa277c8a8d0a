#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"
#include "Quorvex_Skyloom_2_0/App/NestedCompositor.h"
#include "TestSupport/WaitUntil.h"

#include <QRect>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace skyloom {
namespace {

using Kind = test::NestedCompositor::Kind;

constexpr int kScreenWaitMs = 30000;

std::string described(const QRect& area) {
    return area.isEmpty() ? "nothing of the client"
                          : QString("a window of the client at %1,%2, %3x%4")
                                .arg(area.x())
                                .arg(area.y())
                                .arg(area.width())
                                .arg(area.height())
                                .toStdString();
}

// Window ▸ Minimize (Ctrl+M) puts the main window away on every desktop; a later start, without a link and with one,
// brings it back on screen. On Wayland the compositor alone can end its minimised state: the client maps it anew.
TEST_P(NestedDesktopProcessTest, TheMainWindowMinimisedComesBackAtALaterStartWithoutALinkAndWithOne) {
    startClient(true);
    const auto mainWindow = changedArea(fEmptyDesktop, settledScreen());
    ASSERT_GE(mainWindow.width(), 300) << described(mainWindow);
    for (const auto& arguments : {QStringList{}, QStringList{kLink}}) {
        // The user clicks the window's title bar, and it takes the keyboard.
        click(QPoint(mainWindow.center().x(), mainWindow.top() + 12));
        tool("xdotool", {"key", "--clearmodifiers", "ctrl+m"});
        ASSERT_TRUE(test::waitUntil([&] { return shownArea().isEmpty(); }, kScreenWaitMs))
            << "Ctrl+M did not put the main window away: the screen shows " << described(shownArea());

        startLater(arguments);
        expectLaterEnds(kScreenWaitMs, 0);
        QRect shown;
        EXPECT_TRUE(test::waitUntil(
            [&] {
                shown = shownArea();
                return shown.width() >= mainWindow.width() / 2 && shown.height() >= mainWindow.height() / 2;
            },
            kScreenWaitMs))
            << "after a later start " << (arguments.isEmpty() ? "without a link" : "with a link")
            << " the screen shows " << described(shown);
    }
}

INSTANTIATE_TEST_SUITE_P(Compositors, NestedDesktopProcessTest, testing::Values(Kind::mutter, Kind::kwin, Kind::weston),
                         NestedDesktopProcessTest::compositorName);

} // namespace
} // namespace skyloom
