#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"
#include "Quorvex_Skyloom_2_0/App/PictureCorners.h"

#include <QFile>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>
#include <QSize>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace skyloom {
namespace {

// The client streaming a session on a display whose screen may scale its windows, where a person shows and hides the
// streaming window's toolbar and puts the window in full screen from its View menu. What the window shows is read
// back from the X server, in device pixels.
class HeadSizeProcessTest : public DesktopUserProcessTest {
protected:
    // The View menu's items, as the keyboard reaches them from its first, which the menu opens on: the toolbar shown
    // or hidden; the last shown in a window on one screen, full screen.
    const QStringList kToggleToolbar{};
    const QStringList kEnterFullScreen{"Up"};

    // Opens the streaming window's first menu with a click at the left of its menu bar (where its title is at the
    // screen's ratio), goes over to the View menu and picks the item, as a person does with the keyboard once a menu
    // is open.
    void pickFromTheViewMenu(const QStringList& item) const {
        test::waitUntil([&] { return toolbarIsOn(); }, kWaitMs);
        const auto before = clientWindows().size();
        tool("xdotool", {"mousemove", "--window", fStreamingWindow, QString::number(std::lround(10 * fRatio)),
                         QString::number(std::lround(8 * fRatio)), "click", "1"});
        ASSERT_TRUE(test::waitUntil([&] { return clientWindows().size() > before; }, kWaitMs)) << "no menu opened";
        press(QStringList{"Right", "Right"} + item + QStringList{"Return"});
    }

    // The size of the window on the screen, in device pixels.
    QSize windowSize() const {
        const auto text = tool("xwininfo", {"-id", fStreamingWindow});
        static const QRegularExpression width(R"(Width: (\d+))");
        static const QRegularExpression height(R"(Height: (\d+))");
        return QSize(width.match(text).captured(1).toInt(), height.match(text).captured(1).toInt());
    }

    // The window's pixels as the X server holds them.
    QImage grab() const {
        const auto file = QString::fromStdString((fHome.path() / "window.png").string());
        QFile::remove(file);
        tool("import", {"-window", fStreamingWindow, file});
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    // The view below the window's bars, in device pixels: as high as the head at the screen's ratio, down to the
    // window's bottom; its top is where the bars, whole logical pixels high, end.
    QRect viewOf(const QSize& head) const {
        const auto window = windowSize();
        const auto bars = std::lround(window.height() / fRatio) - head.height();
        const auto top = static_cast<int>(std::lround(bars * fRatio));
        return QRect(0, top, window.width(), window.height() - top);
    }

    // Waits for a head received after `before` heads whose picture covers the view to its last device pixel, each
    // corner showing the picture's mark of that corner: that head, or an empty size.
    QSize headCoveringTheView(size_t before) const {
        QSize covering;
        test::waitUntil(
            [&] {
                const auto heads = headsReceived();
                if (heads.size() <= before) {
                    return false;
                }
                covering = test::marksAtTheCorners(grab(), viewOf(heads.back())) ? heads.back() : QSize();
                return !covering.isEmpty();
            },
            kWaitMs);
        return covering;
    }

    // What the view's corners show, for a failure's message.
    std::string cornersShown() const {
        const auto heads = headsReceived();
        if (heads.empty()) {
            return "no head received";
        }
        return std::to_string(heads.size()) + " heads received, the last " + describeSize(heads.back()) + "; " +
               test::cornersShown(grab(), viewOf(heads.back()));
    }

    // Starts streaming on a screen of the ratio and waits for the first head to cover the view.
    void streamAt(double ratio) {
        fRatio = ratio;
        ASSERT_NO_FATAL_FAILURE(streamOnTheDisplay({{"QT_SCALE_FACTOR", QString::number(ratio)}}));
        ASSERT_FALSE(headCoveringTheView(0).isEmpty()) << cornersShown();
    }

    // Puts the streaming window in full screen from the View menu and waits for a head that covers the whole screen's
    // view: that head.
    QSize enterFullScreen(const QSize& screen) {
        const auto before = headsReceived().size();
        pickFromTheViewMenu(kEnterFullScreen);
        EXPECT_TRUE(test::waitUntil([&] { return windowSize() == screen; }, kWaitMs))
            << "the window of " << describeSize(windowSize()) << " does not cover the screen";
        return headCoveringTheView(before);
    }

    // Hides the toolbar from the View menu: the window keeps its size, the view grows, and the client asks for a head
    // of the view's new size, whose picture covers the view.
    void expectAHeadOfTheLargerViewOnceTheToolbarIsHidden(const QSize& shown) {
        const auto window = windowSize();
        const auto before = headsReceived().size();
        ASSERT_NO_FATAL_FAILURE(pickFromTheViewMenu(kToggleToolbar));
        const auto hidden = headCoveringTheView(before);
        EXPECT_EQ(windowSize(), window);
        EXPECT_EQ(hidden.width(), shown.width()) << cornersShown();
        EXPECT_GT(hidden.height(), shown.height()) << "no head of the larger view: " << cornersShown();
    }

    double fRatio = 1;
};

struct ToolbarCase {
    std::string name;
    double ratio;
    bool fullscreen;
};

void PrintTo(const ToolbarCase& row, std::ostream* out) {
    *out << row.name;
}

class TheToolbarHiddenProcessTest : public HeadSizeProcessTest, public testing::WithParamInterface<ToolbarCase> {
protected:
    // A screen of whole logical pixels at both ratios, with room for the window at 150 %.
    TheToolbarHiddenProcessTest() { fScreenSize = "2400x1500x24"; }
};

// The toolbar hidden from the View menu leaves more of the window to the view: the client asks for a head of the
// view's new size, in a window and in full screen, and its picture covers the view to the last device pixel.
TEST_P(TheToolbarHiddenProcessTest, AsksForAHeadOfTheLargerViewWhosePictureCoversIt) {
    const auto& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(streamAt(row.ratio));
    auto shown = headsReceived().back();
    if (row.fullscreen) {
        shown = enterFullScreen(QSize(2400, 1500));
        ASSERT_FALSE(shown.isEmpty()) << cornersShown();
    }
    expectAHeadOfTheLargerViewOnceTheToolbarIsHidden(shown);
}

INSTANTIATE_TEST_SUITE_P(EachPlace, TheToolbarHiddenProcessTest,
                         testing::Values(ToolbarCase{"InAWindowAt100", 1.0, false},
                                         ToolbarCase{"InAWindowAt150", 1.5, false},
                                         ToolbarCase{"InFullScreenAt100", 1.0, true},
                                         ToolbarCase{"InFullScreenAt150", 1.5, true}),
                         [](const testing::TestParamInfo<ToolbarCase>& info) { return info.param.name; });

} // namespace
} // namespace skyloom
