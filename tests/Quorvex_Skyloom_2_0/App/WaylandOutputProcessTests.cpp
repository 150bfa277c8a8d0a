#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"
#include "Quorvex_Skyloom_2_0/App/PictureCorners.h"
#include "StreamingInstanceDisplay.h"
#include "StreamingInstanceTestPicture.h"
#include "Windows/ScreenFit.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <vector>

namespace skyloom {
namespace {

constexpr int kSessionShownMs = 60000;
// How long the picture stays where it is before a test takes it as shown for good.
constexpr int kPictureSettlesMs = 2000;
// How far above the picture the window's first menu is, in logical pixels: the menu bar over the toolbar.
constexpr int kMenuAbovePicture = 49;

using CompositorKind = test::NestedCompositor::Kind;
using OutputOfDisplay = test::NestedCompositor::Output;
using test::instancePictureOn;

// The share of the area's pixels that are black.
double blackShareOf(const QImage& screen, const QRect& area) {
    long long black = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            black += qGray(screen.pixel(x, y)) < 16 ? 1 : 0;
        }
    }
    return area.isEmpty() ? 0 : double(black) / (double(area.width()) * area.height());
}

// A session of the client on a Wayland desktop of outputs side by side, started with the pointer (and so the keyboard
// and the user's attention) on the output `at`: the compositor opens the client's windows there.
class WaylandOutputProcessTest : public NestedWaylandProcessTest {
protected:
    WaylandOutputProcessTest(CompositorKind kind, std::vector<OutputOfDisplay> outputs, int at)
        : NestedWaylandProcessTest(kind, outputs), fOutputs(std::move(outputs)), fAt(at) {}

    // The output the session is on, on the display.
    QRect output() const {
        int left = 0;
        for (int index = 0; index < fAt; ++index) {
            left += fOutputs[std::size_t(index)].size.width();
        }
        return {QPoint(left, 0), fOutputs[std::size_t(fAt)].size};
    }

    // Starts the session with the pointer on the output, and waits until the screen shows the picture in a window.
    void streamOnTheOutput() {
        pointAt(output().center());
        startStreaming({"-log", "debug"}, onTheDesktop());
        // The window may be fitted again, and its layout asked anew, once the compositor has shown and framed it.
        waitForThePicture();
    }

    // Waits until the screen shows the picture in a window, in the same place for a while.
    void waitForThePicture() {
        QElapsedTimer unchanged;
        unchanged.start();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const auto now = instancePictureOn(screenshot());
                if (now != fPicture) {
                    fPicture = now;
                    unchanged.restart();
                }
                return !fPicture.isEmpty() && unchanged.elapsed() > kPictureSettlesMs;
            },
            kSessionShownMs))
            << "the picture was not shown";
    }

    // The whole picture, and the window's menu bar and toolbar above it, lie on the output, and the picture's last row
    // takes a click: its last row of the head's pixels, of which each takes as many of the output's as its scale.
    void expectThePictureWholeOnTheOutput() {
        const int scale = fOutputs[std::size_t(fAt)].scale;
        constexpr int kMenuBarAndToolbar = 40;
        const QRect room = output().adjusted(0, kMenuBarAndToolbar * scale, 0, 0);
        EXPECT_TRUE(room.contains(fPicture))
            << "the picture at " << fPicture.x() << "," << fPicture.y() << " " << fPicture.width() << "x"
            << fPicture.height() << " on the output at " << output().x() << "," << output().y() << " "
            << output().width() << "x" << output().height();
        // The picture ends where its bottom-right corner mark is: a picture cut by the output's edges ends in none.
        const QColor bottomRightMark = simulator::StreamingInstanceTestPicture::cornerColors().at(3);
        EXPECT_EQ(QColor(screenshot().pixel(fPicture.bottomRight() - QPoint(1, 1))), bottomRightMark)
            << "the picture's last row and column are not on the output";
        const auto lastRow = clickHeardAt({fPicture.center().x(), fPicture.bottom()});
        ASSERT_TRUE(lastRow.has_value()) << "the picture's last row takes no click";
        EXPECT_EQ(lastRow->y(), fPicture.height() / scale - 1) << "the head is not the picture shown";
    }

    // Enters or leaves full screen as a person does, from the View menu of the window's menu bar: its first menu
    // opened, two menus on, its last item, which is the full screen to enter or to leave. A request while a layout
    // still settles is dropped: the person tries again until the picture settles elsewhere.
    void toggleFullScreen() {
        const QRect before = fPicture;
        const int scale = fOutputs[std::size_t(fAt)].scale;
        const QRgb pictureColour = simulator::StreamingInstanceDisplay::headColor(0).rgb();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kSessionShownMs) {
            const QPoint firstMenu = fPicture.topLeft() + QPoint(30, -kMenuAbovePicture) * scale;
            const QPoint underTheMenu = fPicture.topLeft() + QPoint(30, 40) * scale;
            tool("xdotool",
                 {"mousemove", QString::number(firstMenu.x()), QString::number(firstMenu.y()), "click", "1"});
            // The menu covers the picture there; a picture gone as a whole is a layout under way, not the menu.
            const auto menuOpen = [&] {
                const auto screen = screenshot();
                return screen.pixel(underTheMenu) != pictureColour && !instancePictureOn(screen).isEmpty();
            };
            if (test::waitUntil(menuOpen, 5000)) {
                tool("xdotool", {"key", "Right", "Right", "Up", "Return"});
            }
            // Off the picture's corner marks, which a pointer resting in the display's corner would cover.
            pointAt({output().center().x(), 0});
            waitForThePicture();
            if (HasFatalFailure() || fPicture != before) {
                return;
            }
        }
        FAIL() << "full screen did not change; the picture stayed at " << test::describeRect(fPicture);
    }

    // Clicks the display at the point, and says where in the head the instance heard the press; none when it heard
    // none.
    std::optional<QPoint> clickHeardAt(const QPoint& at) const {
        const auto before = pointerPressesHeard().size();
        click(at);
        if (!test::waitUntil([&] { return pointerPressesHeard().size() > before; }, 5000)) {
            return std::nullopt;
        }
        return pointerPressesHeard().back().at;
    }

    std::vector<OutputOfDisplay> fOutputs;
    int fAt;
    QRect fPicture;
};

// weston with a second output smaller than the first (the primary), the session started on the second.
class SmallerOutputProcessTest : public WaylandOutputProcessTest {
protected:
    SmallerOutputProcessTest()
        : WaylandOutputProcessTest(CompositorKind::weston, {{QSize(1280, 900), 1}, {QSize(800, 600), 1}}, 1) {}
};

TEST_F(SmallerOutputProcessTest, TheStreamingWindowFitsTheSmallerOutputItOpensOn) {
    streamOnTheOutput();
    ASSERT_FALSE(HasFatalFailure());
    expectThePictureWholeOnTheOutput();
}

// mutter with one output of 1400x950 pixels at scale 2. Unless fractional scaling is turned on, GNOME's compositor lays
// its outputs out in device pixels: this one holds a window of 700x475 logical pixels. A new window too large for its
// output it maximises (or cuts to the output's height), which hides the window's own size until the user restores it.
class ScaleTwoOutputOnGnomeProcessTest : public WaylandOutputProcessTest {
protected:
    ScaleTwoOutputOnGnomeProcessTest() : WaylandOutputProcessTest(CompositorKind::mutter, {{QSize(1400, 950), 2}}, 0) {}

    // Where the window is shown follows from what the client asked of the compositor and what it was told: a run that
    // failed prints that exchange (full screen asked and left, the configure events, the window geometry that
    // answered them and the size of each new buffer, which may be smaller than the geometry it goes out with), and the
    // client's own account of full screen and of the heads it asked for.
    void SetUp() override {
        fCompositor.recordProtocol();
        WaylandOutputProcessTest::SetUp();
    }

    void TearDown() override {
        if (HasFailure()) {
            static const QRegularExpression windowState(
                "fullscreen|maximized|xdg_toplevel@\\d+\\.configure|set_window_geometry|ack_configure|create_buffer");
            std::cout << "The window's state as the compositor and the client exchanged it:\n";
            for (const auto& line : fCompositor.printed().split('\n')) {
                if (line.contains(windowState)) {
                    std::cout << line.toStdString() << '\n';
                }
            }
            static const QRegularExpression layoutAndState("ullscreen|Requested Layout|Received Layout");
            std::cout << "What the client said of full screen and of the heads it asked for:\n";
            for (const auto& line : QString::fromStdString(clientLog()).split('\n')) {
                if (line.contains(layoutAndState)) {
                    std::cout << line.left(300).toStdString() << '\n';
                }
            }
        }
        WaylandOutputProcessTest::TearDown();
    }
};

TEST_F(ScaleTwoOutputOnGnomeProcessTest, TheStreamingWindowAtItsOwnSizeFitsTheOutput) {
    streamOnTheOutput();
    ASSERT_FALSE(HasFatalFailure());

    // GNOME's key that restores a maximised window to its own size; it leaves any other window as it is.
    tool("xdotool", {"key", "super+Down"});
    waitForThePicture();
    ASSERT_FALSE(HasFatalFailure());
    expectThePictureWholeOnTheOutput();
}

// Full screen from the View menu covers the output with the picture, whose top corners take clicks at the picture
// pixels under them, its head half the output's pixels each way; full screen left, the window at its own size again
// lies wholly on the output. A head sized for the output's device pixels instead is shown with scroll bars, which take
// the picture's right edge. The bottom corners are not read: nested, on a loaded machine, mutter at times shows the
// full-screen window half a panel's height low, its bottom rows beyond the output.
TEST_F(ScaleTwoOutputOnGnomeProcessTest, FullScreenCoversTheOutputAndTheWindowLeftFitsIt) {
    streamOnTheOutput();
    ASSERT_FALSE(HasFatalFailure());
    tool("xdotool", {"key", "super+Down"});
    waitForThePicture();
    ASSERT_FALSE(HasFatalFailure());

    toggleFullScreen();
    ASSERT_FALSE(HasFatalFailure());
    const QRect screen = output();
    const auto shown = test::describeRect(fPicture) + " on the output " + test::describeRect(screen);
    // Below the menu bar and the toolbar, which full screen keeps over the picture.
    EXPECT_GT(fPicture.top(), 0) << shown;
    EXPECT_EQ(fPicture.left(), screen.left()) << shown;
    EXPECT_EQ(fPicture.right(), screen.right()) << shown;
    EXPECT_EQ(fPicture.bottom(), screen.bottom()) << shown;
    // The picture's own top corners, not those of a picture that scroll bars cut.
    const auto colours = simulator::StreamingInstanceTestPicture::cornerColors();
    const auto now = screenshot();
    EXPECT_TRUE(test::nearColor(now.pixelColor(fPicture.topLeft()), colours.at(0)) &&
                test::nearColor(now.pixelColor(fPicture.topRight()), colours.at(1)))
        << test::cornersShown(now, fPicture);
    constexpr int kScale = 2;
    const int lastColumn = (fPicture.width() - 1) / kScale;
    EXPECT_EQ(clickHeardAt(fPicture.topLeft()), std::optional(QPoint(0, 0))) << shown;
    EXPECT_EQ(clickHeardAt(fPicture.topRight()), std::optional(QPoint(lastColumn, 0))) << shown;

    toggleFullScreen();
    ASSERT_FALSE(HasFatalFailure());
    expectThePictureWholeOnTheOutput();
}

// One output, the session in a window: framed by Qt itself where the compositor draws no decorations (mutter,
// weston), by the compositor where it does (kwin).
class InAWindowProcessTest : public WaylandOutputProcessTest, public testing::WithParamInterface<CompositorKind> {
protected:
    InAWindowProcessTest() : WaylandOutputProcessTest(GetParam(), {{QSize(1024, 768), 1}}, 0) {}
};

TEST_P(InAWindowProcessTest, EveryEdgeOfThePictureTakesAClickInAWindow) {
    streamOnTheOutput();
    ASSERT_FALSE(HasFatalFailure());

    const int middleX = fPicture.center().x();
    const int middleY = fPicture.center().y();
    const struct {
        const char* edge;
        QPoint at;
        QPoint heard;
    } cases[] = {
        {"first column", {fPicture.left(), middleY}, {0, middleY - fPicture.top()}},
        {"last column", {fPicture.right(), middleY}, {fPicture.width() - 1, middleY - fPicture.top()}},
        {"first row", {middleX, fPicture.top()}, {middleX - fPicture.left(), 0}},
        {"last row", {middleX, fPicture.bottom()}, {middleX - fPicture.left(), fPicture.height() - 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clickHeardAt(c.at), std::optional(c.heard))
            << c.edge << " at " << c.at.x() << "," << c.at.y() << " of the picture at " << fPicture.x() << ","
            << fPicture.y() << " " << fPicture.width() << "x" << fPicture.height();
    }
}

INSTANTIATE_TEST_SUITE_P(Compositors, InAWindowProcessTest,
                         testing::Values(CompositorKind::mutter, CompositorKind::kwin, CompositorKind::weston),
                         [](const auto& info) { return test::NestedCompositor::name(info.param); });

// weston with the primary output at scale 2 and a second at scale 1, the session on the second.
class MixedScaleProcessTest : public WaylandOutputProcessTest {
protected:
    MixedScaleProcessTest()
        : WaylandOutputProcessTest(CompositorKind::weston, {{QSize(1600, 960), 2}, {QSize(1024, 768), 1}}, 1) {}

    // Once the screen settles, what changed on the output since `before` (the window just opened) is painted: no more
    // than a sliver of it is black.
    void expectPaintedWholeOver(const QImage& before, const char* window) {
        const auto shown = settledScreen();
        const QRect opened = changedArea(before, shown).intersected(output());
        ASSERT_FALSE(opened.isEmpty()) << window << " is not on the output";
        EXPECT_LT(blackShareOf(shown, opened), 0.05) << window << " is black in part";
    }
};

// The main window opened on the second output, and the streaming window is sized for the output the main window is
// on: the primary one's free area (800x480 logical pixels, less the bands left for panels) could not hold a picture as
// tall as the one shown.
TEST_F(MixedScaleProcessTest, TheStreamingWindowIsSizedForTheOutputItOpensOn) {
    streamOnTheOutput();
    ASSERT_FALSE(HasFatalFailure());
    expectThePictureWholeOnTheOutput();
    const int primaryFreeHeight = fOutputs.front().size.height() / fOutputs.front().scale - 2 * ScreenFit::kPanelRoom;
    EXPECT_GT(fPicture.height(), primaryFreeHeight)
        << "the picture, " << fPicture.width() << "x" << fPicture.height() << ", was sized for the primary output";
}

TEST_F(MixedScaleProcessTest, SettingsOnTheScaleOneOutputIsPaintedWhole) {
    streamOnTheOutput();
    ASSERT_FALSE(HasFatalFailure());
    const auto streaming = settledScreen();

    // The window's first menu, over the toolbar above the picture; it opens over the picture's top left, beside the
    // instance's lines of text. Its third item is Settings.
    pointAt({fPicture.left() + 30, fPicture.top() - kMenuAbovePicture});
    tool("xdotool", {"click", "1"});
    const QPoint underTheMenu = fPicture.topLeft() + QPoint(230, 60);
    const QRgb pictureColour = simulator::StreamingInstanceDisplay::headColor(0).rgb();
    ASSERT_TRUE(test::waitUntil([&] { return screenshot().pixel(underTheMenu) != pictureColour; }, kSessionShownMs))
        << "the menu did not open";
    tool("xdotool", {"key", "Down", "Down", "Down", "Return"});
    ASSERT_TRUE(test::waitUntil([&] { return logHas("User settings window shown"); }, kSessionShownMs))
        << "Settings did not open";

    expectPaintedWholeOver(streaming, "Settings");
}

TEST_F(MixedScaleProcessTest, TheQuitQuestionOnTheScaleOneOutputIsPaintedWhole) {
    streamOnTheOutput();
    ASSERT_FALSE(HasFatalFailure());
    const auto streaming = settledScreen();

    // Ctrl+Q belongs to the session's applications; the client quits with Shift added, and asks first.
    pointAt(fPicture.center());
    tool("xdotool", {"key", "ctrl+shift+q"});
    ASSERT_TRUE(test::waitUntil([&] { return !changedArea(streaming, screenshot()).isEmpty(); }, kSessionShownMs))
        << "the quit question did not open";
    expectPaintedWholeOver(streaming, "the quit question");
}

} // namespace
} // namespace skyloom
