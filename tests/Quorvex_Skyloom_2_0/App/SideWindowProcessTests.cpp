#include "App/SingleInstanceChannel.h"
#include "Notifications/NotificationResources.h"
#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"
#include "Quorvex_Skyloom_2_0/App/PictureCorners.h"
#include "StreamingInstanceDisplay.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace skyloom {
namespace {

// The client's windows that stand over the streaming window.
enum class SideWindow {
    settings,           // Ctrl+comma
    notificationsPanel, // the bell on the toolbar
    printDialog,        // a print job's card in the notifications panel, Print
    fileBrowser,        // the folder on the toolbar: a window beside the streaming window, over none
};

// How the streaming window comes to be replaced by a new one.
enum class Replacement {
    reconnect,  // the network drops the connection and the client reconnects by itself
    laterStart, // a later start of the client hands the running one a launch link
};

struct SideWindowCase {
    SideWindow window;
    Replacement replacement;
};

std::string nameOf(SideWindow window) {
    switch (window) {
    case SideWindow::settings:
        return "Settings";
    case SideWindow::notificationsPanel:
        return "NotificationsPanel";
    case SideWindow::printDialog:
        return "PrintDialog";
    case SideWindow::fileBrowser:
        return "FileBrowser";
    }
    return {};
}

std::string nameOf(Replacement replacement) {
    return replacement == Replacement::reconnect ? "Reconnect" : "LaterStart";
}

void PrintTo(const SideWindowCase& row, std::ostream* out) {
    *out << nameOf(row.window) << " x " << nameOf(row.replacement);
}

const std::vector<SideWindowCase> kCases{
    {SideWindow::settings, Replacement::reconnect},
    {SideWindow::settings, Replacement::laterStart},
    {SideWindow::notificationsPanel, Replacement::reconnect},
    {SideWindow::notificationsPanel, Replacement::laterStart},
    // A later start is a new session, which begins without the print jobs of the one before: their dialog goes.
    {SideWindow::printDialog, Replacement::reconnect},
    {SideWindow::fileBrowser, Replacement::reconnect},
};

// Prints the windows of the process (the given pid) that name a window that does not exist as the window they stand
// over (WM_TRANSIENT_FOR), shown or not, one a line.
constexpr const char* kWindowsNamingGoneWindows = R"(
import sys
from Xlib import Xatom, display, error
d = display.Display()
pid = int(sys.argv[1])
wm_pid = d.intern_atom("_NET_WM_PID")
def tree(window):
    yield window
    try:
        children = window.query_tree().children
    except error.XError:
        return
    for child in children:
        yield from tree(child)
for window in tree(d.screen().root):
    try:
        owner = window.get_full_property(wm_pid, Xatom.CARDINAL)
        if not owner or owner.value[0] != pid:
            continue
        named = window.get_full_property(Xatom.WM_TRANSIENT_FOR, Xatom.WINDOW)
        if not named or not len(named.value):
            continue
        try:
            d.create_resource_object("window", named.value[0]).get_geometry()
        except error.XError:
            print(hex(window.id), "names", hex(named.value[0]))
    except error.XError:
        continue
)";

// The client streaming a session on its display, with a side window open over the streaming window, when a new
// streaming window takes the place of that one.
class SideWindowProcessTest : public DesktopUserProcessTest, public testing::WithParamInterface<SideWindowCase> {
protected:
    // How long the window manager may take to put the windows in their order once the new window shows.
    static constexpr int kStackingMs = 10000;
    // Where a click into the session lands, relative to the streaming window: on the picture, left of the side
    // windows, which open centred over it.
    static constexpr int kSessionX = 60;
    static constexpr int kSessionY = 600;

    // The side window, open and active; none when it did not open.
    QString open(SideWindow window) {
        if (window == SideWindow::notificationsPanel) {
            return opensFromTheToolbar(kNotificationsButtonX, "Skyloom");
        }
        if (window == SideWindow::printDialog) {
            announcePrintJob();
            return openThePrintDialog();
        }
        if (window == SideWindow::fileBrowser) {
            return opensFromTheToolbar(kFileBrowserButtonX, "Files — Skyloom");
        }
        return opensSettings();
    }

    void replace(Replacement replacement) {
        if (replacement == Replacement::reconnect) {
            ASSERT_TRUE(fPortal.instances()->command("drop"));
            return;
        }
        startLater({portalLink()});
        expectLaterEnds(SingleInstanceChannel::answerTimeoutMs, 0);
    }

    // The streaming window that took the place of the first one, once its session streams; none when none did.
    QString newStreamingWindow() const {
        QString found;
        test::waitUntil(
            [&] {
                for (const auto& window : clientWindows("Notepad.*")) {
                    if (window != fStreamingWindow && logCount(kStreaming) >= 2) {
                        found = window;
                        return true;
                    }
                }
                return false;
            },
            kWaitMs);
        return found;
    }

    // A click on the session's picture, once the instance heard it: the window manager has handled it by then. A
    // session that has only just started may not map its picture to the instance's screen yet, and miss the click:
    // the person clicks again.
    void clickIntoTheSession(const QString& streamingWindow) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            const int before = pointerPresses();
            tool("xdotool", {"mousemove", "--window", streamingWindow, QString::number(kSessionX),
                             QString::number(kSessionY), "click", "1"});
            if (test::waitUntil([&] { return pointerPresses() > before; }, 2000)) {
                return;
            }
        }
        FAIL() << "the session did not hear the click";
    }

    // The window the window stands over, by the window system's property: 0 for none.
    quint64 transientFor(const QString& window) const {
        const auto text = tool("xprop", {"-id", window, "WM_TRANSIENT_FOR"}).trimmed();
        return text.contains("window id") ? text.section(' ', -1).toULongLong(nullptr, 16) : 0;
    }

    // The windows the window manager holds, from the bottom of the stacking order to its top.
    std::vector<quint64> stacking() const {
        const auto text = tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        std::vector<quint64> windows;
        for (const auto& id : text.section('#', 1).split(',', Qt::SkipEmptyParts)) {
            windows.push_back(id.trimmed().toULongLong(nullptr, 16));
        }
        return windows;
    }

    // Whether the side window is transient for the streaming window and above it in the stacking order; the file
    // browser, which stands beside the streaming window, names no window.
    bool standsOver(const QString& side, const QString& streaming) const {
        const auto sideId = side.toULongLong();
        const auto streamingId = streaming.toULongLong();
        if (transientFor(side) != (GetParam().window == SideWindow::fileBrowser ? 0 : streamingId)) {
            return false;
        }
        const auto order = stacking();
        const auto sideAt = std::find(order.begin(), order.end(), sideId);
        const auto streamingAt = std::find(order.begin(), order.end(), streamingId);
        return sideAt != order.end() && streamingAt != order.end() && sideAt > streamingAt;
    }

    bool waitStandsOver(const QString& side, const QString& streaming) const {
        return test::waitUntil([&] { return standsOver(side, streaming); }, kStackingMs);
    }

    std::string whatStands(const QString& side) const {
        std::string text = "stacking:";
        for (const auto id : stacking()) {
            text += " " + QString::number(id, 16).toStdString();
        }
        return text + "; the side window " + QString::number(side.toULongLong(), 16).toStdString() + " names " +
               QString::number(transientFor(side), 16).toStdString() + "; shown: " + titlesShown();
    }

    QString geometryOf(const QString& window) const {
        return tool("xdotool", {"getwindowgeometry", window}).section('\n', 1).trimmed();
    }

    std::string windowsNamingGoneWindows() const {
        return tool("/usr/bin/python3", {"-c", kWindowsNamingGoneWindows, QString::number(fClient.processId())})
            .trimmed()
            .toStdString();
    }
};

// A window the user left open over the streaming window stands over the streaming window that takes its place, in the
// same place: the new window does not cover it, a click into the new session leaves it above, and it names the new
// window, never the one that is gone. The print dialog blocks the streaming window, the new one as the old: a click
// into the session cannot reach it. The file browser stands beside the streaming window: a click into the session
// brings the session in front of it, as on any desktop, so it is not clicked into.
TEST_P(SideWindowProcessTest, StandsOverTheStreamingWindowThatTakesItsPlace) {
    const auto [window, replacement] = GetParam();
    QElapsedTimer took;
    took.start();
    ASSERT_NO_FATAL_FAILURE(streamOnTheDisplay());
    const auto side = open(window);
    ASSERT_FALSE(side.isEmpty()) << nameOf(window) << " did not open; shown: " << titlesShown();
    const bool clickedInto = window != SideWindow::printDialog && window != SideWindow::fileBrowser;
    if (clickedInto) {
        ASSERT_NO_FATAL_FAILURE(clickIntoTheSession(fStreamingWindow));
    }
    ASSERT_TRUE(waitStandsOver(side, fStreamingWindow)) << "before the replacement: " << whatStands(side);
    const auto placed = geometryOf(side);

    ASSERT_NO_FATAL_FAILURE(replace(replacement));
    const auto next = newStreamingWindow();
    ASSERT_FALSE(next.isEmpty()) << "no new streaming window; shown: " << titlesShown();
    EXPECT_TRUE(waitStandsOver(side, next)) << "once the new window shows: " << whatStands(side);
    if (clickedInto) {
        ASSERT_NO_FATAL_FAILURE(clickIntoTheSession(next));
        EXPECT_TRUE(standsOver(side, next)) << "after a click into the new session: " << whatStands(side);
    }
    EXPECT_EQ(geometryOf(side), placed) << "the side window moved";
    EXPECT_EQ(windowsNamingGoneWindows(), "");

    RecordProperty("caseMs", static_cast<int>(took.elapsed()));
    std::cout << nameOf(window) << " x " << nameOf(replacement) << ": " << took.elapsed() << " ms" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(EachWindowAndReplacement, SideWindowProcessTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SideWindowCase>& info) {
                             return nameOf(info.param.window) + "_" + nameOf(info.param.replacement);
                         });

using Compositor = test::NestedCompositor::Kind;

// How a person opens a side window of the streaming window: from the toolbar or from the window's menu.
enum class Opening {
    notificationsBell, // the bell on the toolbar: the notifications panel
    settingsMenuItem,  // the window's first menu, Settings
    fileBrowserButton, // the folder on the toolbar: the file browser, which stands beside the streaming window
};

struct InFrontCase {
    Compositor compositor;
    Opening opening;
};

std::string nameOf(Opening opening) {
    switch (opening) {
    case Opening::notificationsBell:
        return "NotificationsBell";
    case Opening::settingsMenuItem:
        return "SettingsMenuItem";
    case Opening::fileBrowserButton:
        return "FileBrowserButton";
    }
    return {};
}

std::string nameOf(const InFrontCase& row) {
    return test::NestedCompositor::name(row.compositor) + "_" + nameOf(row.opening);
}

void PrintTo(const InFrontCase& row, std::ostream* out) {
    *out << nameOf(row);
}

// The client streaming a session on a Wayland desktop, with a person who opens a side window of the streaming window.
class SideWindowInFrontProcessTest : public WaylandSessionProcessTest, public testing::WithParamInterface<InFrontCase> {
protected:
    // Where the toolbar's buttons and the window's first menu are, from the picture's top left and its middle column:
    // the toolbar's items stand in its middle, under the menu bar.
    static constexpr int kBellRightOfMiddle = 134;
    static constexpr int kFolderLeftOfMiddle = 91;
    static constexpr int kToolbarAbovePicture = 24;
    static constexpr int kFirstMenuRight = 30;
    static constexpr int kMenuBarAbovePicture = 49;
    // The least of the picture that an open side window covers: a third of the smaller one, the panel of 650x420.
    static constexpr int kCoveredLeast = 650 * 420 / 3;

    SideWindowInFrontProcessTest() : WaylandSessionProcessTest(GetParam().compositor) {}

    void openTheSideWindow() const {
        const int toolbar = fPicture.top() - kToolbarAbovePicture;
        if (GetParam().opening == Opening::notificationsBell) {
            clickAt({fPicture.center().x() + kBellRightOfMiddle, toolbar});
            return;
        }
        if (GetParam().opening == Opening::fileBrowserButton) {
            clickAt({fPicture.center().x() - kFolderLeftOfMiddle, toolbar});
            return;
        }
        clickAt({fPicture.left() + kFirstMenuRight, fPicture.top() - kMenuBarAbovePicture});
        // The menu opens over the picture's top left, beside the instance's lines of text; its third item is Settings.
        const QPoint underTheMenu = fPicture.topLeft() + QPoint(230, 60);
        if (test::waitUntil([&] { return screenshot().pixel(underTheMenu) != pictureColour(); }, 5000)) {
            tool("xdotool", {"key", "Down", "Down", "Down", "Return"});
        }
    }

    // Opens the side window as a person does, again should the toolbar have been off for a layout meanwhile, until it
    // covers the picture: how much of the picture it covers once the screen settles (a compositor fades a window in),
    // or 0 when it never came in front of it.
    int opensOverThePicture() const {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            test::waitUntil([&] { return toolbarIsOn(); }, kWaitMs);
            const int before = pictureShown(screenshot());
            openTheSideWindow();
            if (test::waitUntil([&] { return before - pictureShown(screenshot()) >= kCoveredLeast; }, 5000)) {
                return before - pictureShown(settledScreen());
            }
        }
        return 0;
    }
};

// The side window stays open while the connection drops and the client reconnects: the reconnect's new streaming
// window opens in front of it. The toolbar's button or the menu item that opened it brings it in front again, the file
// browser too, though it stands over no window.
TEST_P(SideWindowInFrontProcessTest, ItsToolbarButtonOrMenuItemShowsItInFrontOfTheWindowOfAReconnect) {
    startStreaming({"-log", "debug"}, onTheDesktop());
    ASSERT_NO_FATAL_FAILURE(waitForThePicture());
    ASSERT_GE(opensOverThePicture(), kCoveredLeast) << "the side window did not open over the picture";

    ASSERT_TRUE(fPortal.instances()->command("drop"));
    ASSERT_TRUE(test::waitUntil([&] { return accepted() >= 2 && logCount(kStreaming) >= 2; }, kWaitMs))
        << "the client did not reconnect";
    ASSERT_NO_FATAL_FAILURE(waitForThePicture());

    EXPECT_GE(opensOverThePicture(), kCoveredLeast) << "the side window did not come in front of the picture";
}

INSTANTIATE_TEST_SUITE_P(Compositors, SideWindowInFrontProcessTest,
                         testing::Values(InFrontCase{Compositor::mutter, Opening::notificationsBell},
                                         InFrontCase{Compositor::kwin, Opening::notificationsBell},
                                         InFrontCase{Compositor::weston, Opening::notificationsBell},
                                         InFrontCase{Compositor::mutter, Opening::settingsMenuItem},
                                         InFrontCase{Compositor::kwin, Opening::settingsMenuItem},
                                         InFrontCase{Compositor::weston, Opening::settingsMenuItem},
                                         InFrontCase{Compositor::mutter, Opening::fileBrowserButton},
                                         InFrontCase{Compositor::kwin, Opening::fileBrowserButton},
                                         InFrontCase{Compositor::weston, Opening::fileBrowserButton}),
                         [](const testing::TestParamInfo<InFrontCase>& info) { return nameOf(info.param); });

// The client streaming a session on a Wayland desktop, whose instance warns that it will end the session for want of
// input: the client shows the warning by itself, in the session-alert window over the streaming window.
class IdleWarningProcessTest : public WaylandSessionProcessTest, public testing::WithParamInterface<Compositor> {
protected:
    static constexpr const char* kWarned = "Idle warning received, disconnect time is:";

    IdleWarningProcessTest() : WaylandSessionProcessTest(GetParam()) {}

    // Where the screen shows the warning, by its background's colour: empty while it shows none.
    static QRect warningOn(const QImage& screen) {
        return test::areaOfColour(screen, NotificationResources::namedColor("AlertWarningBgColor")->rgb());
    }

    // The instance warns of a disconnect in so many seconds: where the warning stands once the client showed it and
    // the screen settled (a compositor fades a window in); empty when it never showed.
    QRect warns(int seconds) {
        const int before = logCount(kWarned);
        EXPECT_TRUE(fPortal.instances()->command("idle " + std::to_string(seconds)));
        if (!test::waitUntil([&] { return logCount(kWarned) > before; }, kWaitMs)) {
            return {};
        }
        QRect shown;
        test::waitUntil(
            [&] {
                shown = warningOn(settledScreen());
                return !shown.isEmpty();
            },
            kWaitMs);
        return shown;
    }
};

// The user works in the session, the warning beside it; the instance warns again, as it does while the user stays
// idle. The warning stays where it stands, and the keys the user types go on to the session: the client showed the
// warning by itself, and mapping it anew would move it where the compositor places a new window and give it the
// keyboard.
TEST_P(IdleWarningProcessTest, TheWarningShownAgainKeepsItsPlaceAndTheSessionTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(streamWithTheKeyboard());

    const auto first = warns(120);
    ASSERT_FALSE(first.isEmpty()) << "the warning did not show";
    // GNOME's compositor gives a window it maps for the first time the keyboard, whatever the client asks: the person
    // clicks into the session again, beside the warning, wherever the compositor placed it.
    const auto corners = test::cornersOf(fPicture.adjusted(40, 40, -40, -40));
    const auto beside = std::find_if(corners.begin(), corners.end(), [&](const QPoint& corner) {
        return !first.adjusted(-20, -20, 20, 20).contains(corner);
    });
    ASSERT_NE(beside, corners.end()) << "the warning " << test::describeRect(first) << " covers the picture";
    clickAt(*beside);
    ASSERT_TRUE(typedAtTheActiveWindow("b", "B")) << "the session did not take the keyboard back";

    const auto again = warns(110);
    EXPECT_EQ(test::describeRect(again), test::describeRect(first)) << "the warning shown again moved";
    EXPECT_TRUE(typedAtTheActiveWindow("c", "C")) << "the warning shown again took the keyboard from the session";
}

// Not on weston: there a click into the session does not take the keyboard from the warning that stands over it.
INSTANTIATE_TEST_SUITE_P(Compositors, IdleWarningProcessTest, testing::Values(Compositor::mutter, Compositor::kwin),
                         NestedDesktopProcessTest::compositorName);

} // namespace
} // namespace skyloom
