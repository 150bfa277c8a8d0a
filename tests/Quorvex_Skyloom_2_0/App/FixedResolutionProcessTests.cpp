#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"
#include "Quorvex_Skyloom_2_0/App/PictureCorners.h"
#include "StreamingInstanceDisplay.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QRegularExpression>
#include <QSize>
#include <QStyle>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace skyloom {
namespace {

// The client streaming a session in a window of its default size on a display whose screen may scale it, where a
// person picks a fixed display resolution from the View menu and drags the view's scroll bars, as a person does, with
// the pointer. What the window shows is read back from the X server, in device pixels; what the person clicks is
// given in device pixels too.
//
// The picture's own size: the client asks the head of a fixed resolution in logical pixels (high DPI off, as it is
// unless the user turns it on), so a head of 3840 x 2160 is drawn one picture pixel to a logical pixel, over 5760 x
// 3240 device pixels at 150 %; the view scrolls over those 3840 x 2160 logical pixels, and the viewport's last device
// pixel, scrolled to the end, shows the picture's last pixel (3839, 2159).
class FixedResolutionProcessTest : public DesktopUserProcessTest {
protected:
    // Room for the window at twice its size.
    FixedResolutionProcessTest() { fScreenSize = "2600x2000x24"; }

    static std::string pointText(const std::optional<QPoint>& point) {
        return point ? QString("(%1, %2)").arg(point->x()).arg(point->y()).toStdString() : "nowhere";
    }

    QRect windowFrame() const {
        const auto text = tool("xwininfo", {"-id", fStreamingWindow});
        static const QRegularExpression x(R"(Absolute upper-left X: +(-?\d+))");
        static const QRegularExpression y(R"(Absolute upper-left Y: +(-?\d+))");
        static const QRegularExpression width(R"(Width: (\d+))");
        static const QRegularExpression height(R"(Height: (\d+))");
        return QRect(x.match(text).captured(1).toInt(), y.match(text).captured(1).toInt(),
                     width.match(text).captured(1).toInt(), height.match(text).captured(1).toInt());
    }

    // The window's pixels as the X server holds them.
    QImage grab() const {
        const auto file = QString::fromStdString((fHome.path() / "window.png").string());
        QFile::remove(file);
        tool("import", {"-window", fStreamingWindow, file});
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    // A logical rectangle of the window in device pixels, as the toolkit scales a widget's region.
    QRect device(const QRect& logical) const {
        return QTransform::fromScale(fRatio, fRatio).map(QRegion(logical)).boundingRect();
    }

    // The width of a scroll bar in logical pixels: the client's style is the toolkit's own on this desktop, as the
    // test's is.
    static int scrollBarExtent() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

    // Starts streaming on a screen of the ratio and waits for the first head, which adapts to the view, to cover it:
    // the view's logical place in the window is learnt from it.
    void streamAt(double ratio) {
        fRatio = ratio;
        ASSERT_NO_FATAL_FAILURE(streamOnTheDisplay({{"QT_SCALE_FACTOR", QString::number(ratio)}}));
        QImage image;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const auto heads = headsReceived();
                if (heads.empty()) {
                    return false;
                }
                const auto window = windowFrame();
                fView = QRect(0, static_cast<int>(std::lround(window.height() / fRatio)) - heads.back().height(),
                              heads.back().width(), heads.back().height());
                image = grab();
                return test::marksAtTheCorners(image, device(fView));
            },
            kWaitMs))
            << test::cornersShown(image, device(fView));
    }

    // Where the picture's pixels lie in the window, logical: the inner view's place at the scroll position.
    struct Shown {
        QRect viewport; // logical, in the window: the part of the view that shows the picture
        QPoint picture; // logical, in the window: the picture's top left, scrolled
        QSize pictureSize;
    };

    // The view's area left beside its scroll bars for a picture of the size: a side larger than what is left for it
    // scrolls, with a bar along it that takes from the other side.
    QSize scrollArea(const QSize& picture) const {
        const auto extent = scrollBarExtent();
        bool horizontal = picture.width() > fView.width();
        bool vertical = picture.height() > fView.height() - (horizontal ? extent : 0);
        horizontal = picture.width() > fView.width() - (vertical ? extent : 0);
        return fView.size() - QSize(vertical ? extent : 0, horizontal ? extent : 0);
    }

    // The picture in the view, scrolled to the position along the sides where it is larger than the view's area and
    // centred along the others.
    Shown shownAt(const QSize& picture, const QPoint& scroll) const {
        const auto area = scrollArea(picture);
        const auto along = [](int pictureSide, int areaSide, int scrolled) {
            return pictureSide > areaSide ? -scrolled : (areaSide - pictureSide) / 2;
        };
        const QPoint offset(along(picture.width(), area.width(), scroll.x()),
                            along(picture.height(), area.height(), scroll.y()));
        const QRect viewport(fView.topLeft() + QPoint(std::max(0, offset.x()), std::max(0, offset.y())),
                             QSize(std::min(picture.width(), area.width()), std::min(picture.height(), area.height())));
        return {viewport, fView.topLeft() + offset, picture};
    }

    // The largest scroll position.
    QPoint scrollEnd(const QSize& picture) const {
        const auto area = scrollArea(picture);
        return QPoint(std::max(0, picture.width() - area.width()), std::max(0, picture.height() - area.height()));
    }

    // The picture's pixel drawn under a device pixel of the window: the one its centre lies in.
    QPoint pictureUnder(const Shown& shown, const QPoint& at) const {
        const auto coordinate = [&](int pixel, int origin, int pixels) {
            return std::clamp(static_cast<int>(std::floor((pixel + 0.5) / fRatio)) - origin, 0, pixels - 1);
        };
        return QPoint(coordinate(at.x(), shown.picture.x(), shown.pictureSize.width()),
                      coordinate(at.y(), shown.picture.y(), shown.pictureSize.height()));
    }

    // The colour the picture has at its pixel: the mark of a corner in the corner's square, the head's colour around.
    static QColor pictureColorAt(const QPoint& pixel, const QSize& picture) {
        using Picture = simulator::StreamingInstanceTestPicture;
        const auto side = Picture::kCornerMarkSide;
        const bool right = pixel.x() >= picture.width() - side;
        const bool bottom = pixel.y() >= picture.height() - side;
        if ((pixel.x() < side || right) && (pixel.y() < side || bottom)) {
            return Picture::cornerColors().at((right ? 1 : 0) + (bottom ? 2 : 0));
        }
        return simulator::StreamingInstanceDisplay::headColor(0);
    }

    // What the device pixels at the corners of the viewport show, read from the screen, against what the picture has
    // under them; empty when each matches.
    std::string cornersAmiss(const QImage& image, const Shown& shown) const {
        std::string amiss;
        for (const auto& corner : test::cornersOf(device(shown.viewport))) {
            const auto expected = pictureColorAt(pictureUnder(shown, corner), shown.pictureSize);
            const auto seen = image.rect().contains(corner) ? std::optional(image.pixelColor(corner)) : std::nullopt;
            if (!seen || !test::nearColor(*seen, expected)) {
                amiss += " device pixel " + pointText(corner) + " shows " +
                         (seen ? test::describeColor(*seen) : "nothing") + ", not " + test::describeColor(expected) +
                         " of the picture's " + pointText(pictureUnder(shown, corner)) + ";";
            }
        }
        return amiss;
    }

    // How many device pixels of the viewport are black.
    static int blackPixels(const QImage& image, const QRect& area) {
        int black = 0;
        for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y) {
            for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
                black += image.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
            }
        }
        return black;
    }

    // Waits for the viewport to show the picture at the scroll position: each corner shows the picture's pixel under
    // it, and nothing of it is black.
    void expectThePictureUnderTheViewport(const Shown& shown) const {
        QImage image;
        std::string amiss;
        const bool shows = test::waitUntil(
            [&] {
                image = grab();
                amiss = cornersAmiss(image, shown);
                return amiss.empty() && blackPixels(image, device(shown.viewport)) == 0;
            },
            kWaitMs);
        EXPECT_TRUE(shows) << "the viewport " << test::describeRect(device(shown.viewport)) << ":" << amiss << " "
                           << blackPixels(image, device(shown.viewport)) << " device pixels black";
    }

    // The person drags a scroll bar's slider to the bar's end or start: a press on the slider where it rests, at the
    // start or end of its groove (after the bar's arrow button), and a move along the bar past the window's edge.
    void dragTheScrollBar(Qt::Orientation orientation, bool toTheEnd, const QSize& picture) const {
        const auto extent = scrollBarExtent();
        const QRect viewport(fView.topLeft(), scrollArea(picture));
        const auto window = windowFrame();
        // Logical, in the window: a point on the slider and the bar's middle across it.
        const int alongStart = orientation == Qt::Horizontal ? viewport.left() : viewport.top();
        const int alongEnd = orientation == Qt::Horizontal ? viewport.right() : viewport.bottom();
        const int along = toTheEnd ? alongStart + extent + extent / 2 : alongEnd - extent - extent / 2;
        const double across = (orientation == Qt::Horizontal ? viewport.bottom() : viewport.right()) + 1 + extent / 2.0;
        const auto screen = [&](double x, double y) {
            return QPoint(window.x() + static_cast<int>(std::lround(x * fRatio)),
                          window.y() + static_cast<int>(std::lround(y * fRatio)));
        };
        const auto from = orientation == Qt::Horizontal ? screen(along, across) : screen(across, along);
        auto to = from;
        const int beyond = toTheEnd ? 2000 : -2000;
        (orientation == Qt::Horizontal ? to.rx() : to.ry()) += beyond;
        to = QPoint(std::clamp(to.x(), 0, 2599), std::clamp(to.y(), 0, 1999));
        const auto halfway = (from + to) / 2;
        tool("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
                         "mousemove", QString::number(halfway.x()), QString::number(halfway.y()), "mousemove",
                         QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
    }

    // Clicks the device pixel (relative to the window) until the instance hears a press: where, or nowhere.
    std::optional<QPoint> clickHeardAt(const QPoint& at, int timeoutMs) const {
        QElapsedTimer waited;
        waited.start();
        do {
            const auto before = pointerPressesHeard().size();
            tool("xdotool", {"mousemove", "--window", fStreamingWindow, QString::number(at.x()),
                             QString::number(at.y()), "click", "1"});
            if (test::waitUntil([&] { return pointerPressesHeard().size() > before; }, 2000)) {
                return pointerPressesHeard().at(before).at;
            }
        } while (waited.elapsed() < timeoutMs);
        return std::nullopt;
    }

    // Clicks, in one stream as a person's quick clicks, on runs of device pixels from each corner of the viewport
    // inward along its edges and at its middle: each reaches the session at the picture's pixel under it.
    void expectEachClickOnThePixelUnderIt(const Shown& shown) const {
        const auto viewport = device(shown.viewport);
        const auto middle = viewport.center();
        const auto first = clickHeardAt(middle, kWaitMs);
        ASSERT_TRUE(first) << "a click at the viewport's middle " << pointText(middle) << " of "
                           << test::describeRect(viewport) << " did not reach the session";
        EXPECT_EQ(*first, pictureUnder(shown, middle)) << "at the viewport's middle " << pointText(middle);
        constexpr int kRun = 4;
        std::vector<QPoint> clicks;
        const std::vector<std::pair<QPoint, QPoint>> inward{{viewport.topLeft(), QPoint(1, 1)},
                                                            {viewport.topRight(), QPoint(-1, 1)},
                                                            {viewport.bottomLeft(), QPoint(1, -1)},
                                                            {viewport.bottomRight(), QPoint(-1, -1)}};
        for (const auto& [corner, step] : inward) {
            for (int index = 0; index < kRun; ++index) {
                clicks.push_back(corner + QPoint(step.x() * index, 0));
            }
            for (int index = 1; index < kRun; ++index) {
                clicks.push_back(corner + QPoint(0, step.y() * index));
            }
        }
        QStringList arguments;
        for (const auto& at : clicks) {
            arguments << "mousemove"
                      << "--window" << fStreamingWindow << QString::number(at.x()) << QString::number(at.y()) << "click"
                      << "1";
        }
        const auto before = pointerPressesHeard().size();
        tool("xdotool", arguments);
        std::vector<PointerPress> heard;
        test::waitUntil(
            [&] {
                heard = pointerPressesHeard();
                return heard.size() >= before + clicks.size();
            },
            10000);
        EXPECT_EQ(heard.size() - before, clicks.size()) << "clicks that reached the session";
        for (size_t index = 0; index < clicks.size() && before + index < heard.size(); ++index) {
            const auto expected = pictureUnder(shown, clicks[index]);
            EXPECT_EQ(heard[before + index].at, expected)
                << "a click on device pixel " << pointText(clicks[index]) << " of the viewport "
                << test::describeRect(viewport) << " reached the session at " << pointText(heard[before + index].at)
                << ", not at " << pointText(expected);
        }
    }

    // A move with no button onto each corner of the viewport, from the device pixel beside it inward, reaches the
    // session at the picture's pixel under it.
    void expectMovesOntoTheCorners(const Shown& shown) const {
        const auto viewport = device(shown.viewport);
        const std::vector<std::pair<QPoint, QPoint>> corners{{viewport.topLeft(), QPoint(1, 0)},
                                                             {viewport.topRight(), QPoint(-1, 0)},
                                                             {viewport.bottomLeft(), QPoint(0, -1)},
                                                             {viewport.bottomRight(), QPoint(0, -1)}};
        for (const auto& [at, inward] : corners) {
            const auto before = pointerEventsHeard().size();
            for (const auto& to : {at + inward, at}) {
                tool("xdotool",
                     {"mousemove", "--window", fStreamingWindow, QString::number(to.x()), QString::number(to.y())});
            }
            const auto expected = pictureUnder(shown, at);
            std::optional<QPoint> heard;
            test::waitUntil(
                [&] {
                    const auto events = pointerEventsHeard();
                    heard = events.size() > before && events.back().action == "move" ? std::optional(events.back().at)
                                                                                     : std::nullopt;
                    return heard == expected;
                },
                5000);
            EXPECT_EQ(heard, std::optional(expected)) << "a move onto device pixel " << pointText(at) << " reached the "
                                                      << "session at " << pointText(heard);
        }
    }

    // The whole check at one scroll position; a failure to hear clicks there ends the test.
    void expectShownAndHeard(const Shown& shown, const std::string& where) const {
        SCOPED_TRACE(where);
        expectThePictureUnderTheViewport(shown);
        ASSERT_NO_FATAL_FAILURE(expectEachClickOnThePixelUnderIt(shown));
        expectMovesOntoTheCorners(shown);
    }

    // The view (the scroll area) below the window's bars, logical, in the window.
    QRect fView;
};

class FixedResolutionLargerThanTheView : public FixedResolutionProcessTest,
                                         public testing::WithParamInterface<double> {};

// View ▸ Display resolution ▸ 3840 x 2160 in a window of the default size: the view scrolls over the whole picture
// at its own size; dragged by the person to each end of both scroll bars, the viewport shows the picture's part under
// it to its last device pixel, and clicks and moves there reach the session at the picture's pixel under them; at the
// end of both, the viewport's last device pixel is the picture's last pixel.
TEST_P(FixedResolutionLargerThanTheView, ScrollsOverTheWholePictureShownAndHeard) {
    ASSERT_NO_FATAL_FAILURE(streamAt(GetParam()));
    const QSize picture(3840, 2160);
    ASSERT_NO_FATAL_FAILURE(pickResolution(kResolution3840x2160, picture));
    const auto end = scrollEnd(picture);

    ASSERT_NO_FATAL_FAILURE(expectShownAndHeard(shownAt(picture, {0, 0}), "at the start of both scroll bars"));
    dragTheScrollBar(Qt::Horizontal, true, picture);
    ASSERT_NO_FATAL_FAILURE(expectShownAndHeard(shownAt(picture, {end.x(), 0}), "scrolled to the right end"));
    dragTheScrollBar(Qt::Vertical, true, picture);
    const auto atTheEnd = shownAt(picture, end);
    ASSERT_NO_FATAL_FAILURE(expectShownAndHeard(atTheEnd, "scrolled to the right and bottom ends"));
    EXPECT_EQ(pictureUnder(atTheEnd, device(atTheEnd.viewport).bottomRight()), QPoint(3839, 2159));
    dragTheScrollBar(Qt::Horizontal, false, picture);
    ASSERT_NO_FATAL_FAILURE(
        expectShownAndHeard(shownAt(picture, {0, end.y()}), "scrolled to the left and bottom ends"));
}

INSTANTIATE_TEST_SUITE_P(EachScale, FixedResolutionLargerThanTheView, testing::Values(1.0, 1.5, 2.0),
                         [](const testing::TestParamInfo<double>& info) {
                             return "At" + std::to_string(std::lround(info.param * 100));
                         });

class FixedResolutionSmallerThanTheView : public FixedResolutionProcessTest,
                                          public testing::WithParamInterface<double> {};

// View ▸ Display resolution ▸ 800 x 600 in a window of the default size, whose view is larger on both sides: the
// picture is centred in the view, its corners on screen where they belong, and clicks and moves on them heard there.
TEST_P(FixedResolutionSmallerThanTheView, CentresThePictureShownAndHeard) {
    ASSERT_NO_FATAL_FAILURE(streamAt(GetParam()));
    const QSize picture(800, 600);
    ASSERT_GT(fView.width(), picture.width());
    ASSERT_GT(fView.height(), picture.height());
    ASSERT_NO_FATAL_FAILURE(pickResolution(kResolution800x600, picture));
    ASSERT_NO_FATAL_FAILURE(expectShownAndHeard(shownAt(picture, {}), "centred"));
}

INSTANTIATE_TEST_SUITE_P(EachScale, FixedResolutionSmallerThanTheView, testing::Values(1.0, 1.5),
                         [](const testing::TestParamInfo<double>& info) {
                             return "At" + std::to_string(std::lround(info.param * 100));
                         });

class FixedResolutionWiderThanTheView : public FixedResolutionProcessTest,
                                        public testing::WithParamInterface<double> {};

// View ▸ Display resolution ▸ 1280 x 720 in a window of the default size, whose view is narrower and, less the
// horizontal scroll bar, higher: the picture scrolls along its width and is centred along its height, shown and
// heard at both ends of the scroll bar.
TEST_P(FixedResolutionWiderThanTheView, ScrollsAlongAndCentresAcrossShownAndHeard) {
    ASSERT_NO_FATAL_FAILURE(streamAt(GetParam()));
    const QSize picture(1280, 720);
    ASSERT_LT(fView.width(), picture.width());
    ASSERT_GT(fView.height() - scrollBarExtent(), picture.height());
    ASSERT_NO_FATAL_FAILURE(pickResolution(kResolution1280x720, picture));
    ASSERT_NO_FATAL_FAILURE(expectShownAndHeard(shownAt(picture, {0, 0}), "at the start of the scroll bar"));
    dragTheScrollBar(Qt::Horizontal, true, picture);
    ASSERT_NO_FATAL_FAILURE(expectShownAndHeard(shownAt(picture, scrollEnd(picture)), "scrolled to the right end"));
}

INSTANTIATE_TEST_SUITE_P(EachScale, FixedResolutionWiderThanTheView, testing::Values(1.0, 1.5),
                         [](const testing::TestParamInfo<double>& info) {
                             return "At" + std::to_string(std::lround(info.param * 100));
                         });

} // namespace
} // namespace skyloom
