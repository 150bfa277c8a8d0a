#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"
#include "Quorvex_Skyloom_2_0/App/PictureCorners.h"
#include "Quorvex_Skyloom_2_0/App/XSettingsManager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>
#include <QSize>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace skyloom {
namespace {

using test::cornersShown;
using test::describeRect;
using test::marksAtTheCorners;

// A head of the layout the client asked for and the instance answered, as the client logs it.
struct LoggedHead {
    QString name;
    QSize size; // the client's logical pixels: the client sets no scaling of the picture
};

// The heads of the last layout the client received, in the instance's order.
std::vector<LoggedHead> lastLayoutReceived(const std::string& log) {
    const auto at = log.rfind("Layout Received");
    if (at == std::string::npos) {
        return {};
    }
    const auto text = QString::fromStdString(log.substr(at, log.find("ContentViewMapping", at) - at));
    static const QRegularExpression head(R"(head\[([^\]]*)\]: \{x: -?\d+, y: -?\d+, size: (\d+)x(\d+))");
    std::vector<LoggedHead> heads;
    for (const auto& match : head.globalMatch(text)) {
        heads.push_back({match.captured(1), QSize(match.captured(2).toInt(), match.captured(3).toInt())});
    }
    return heads;
}

std::string describePoint(const std::optional<QPoint>& point) {
    return point ? QString("(%1, %2)").arg(point->x()).arg(point->y()).toStdString() : "nowhere";
}

// The client streaming a session on a display whose screen scales its windows, with a person who looks at the
// streaming windows and clicks into them. What a window shows is read back from the X server, in device pixels;
// where the person clicks is given in device pixels too, as the pointer moves over the screen.
class ScaledScreenProcessTest : public DesktopUserProcessTest {
protected:
    // Room for the streaming window at twice its size.
    ScaledScreenProcessTest() { fScreenSize = QString("%1x%2x24").arg(fScreen.width()).arg(fScreen.height()); }

    // A streaming window and what it shows: the view of the session fills the window's width below the menu bar and
    // toolbar, and its logical size is the head's, which the client asks for unscaled.
    struct ShownHead {
        QString window;
        QRect view; // device pixels, relative to the window
        int headIndex;
        QSize headSize;
        QPoint origin; // the view's top left, in the window's logical pixels
        double ratio;
    };

    // The streaming window showing the head of the last layout, on a screen of the ratio. The bars above the view
    // are whole logical pixels high, and the view reaches the window's bottom: its device pixels are those of the
    // window below the bars, whose height in device pixels may differ by one from the head's at the ratio.
    ShownHead shownHead(const QString& window, int headIndex, const LoggedHead& head, double ratio) const {
        const auto size = windowSize(window);
        const auto bars = std::lround(size.height() / ratio) - head.size.height();
        const auto top = static_cast<int>(std::lround(bars * ratio));
        return {window,
                QRect(0, top, size.width(), size.height() - top),
                headIndex,
                head.size,
                QPoint(0, static_cast<int>(bars)),
                ratio};
    }

    // Whether the view is as wide as the head at the screen's ratio, but for rounding: the scaling took effect.
    static bool scaledAsTheHead(const ShownHead& shown, double ratio) {
        return std::abs(shown.view.width() - shown.headSize.width() * ratio) <= 1;
    }

    QSize windowSize(const QString& window) const {
        const auto text = tool("xwininfo", {"-id", window});
        static const QRegularExpression width(R"(Width: (\d+))");
        static const QRegularExpression height(R"(Height: (\d+))");
        return QSize(width.match(text).captured(1).toInt(), height.match(text).captured(1).toInt());
    }

    // The window's top left on the screen.
    QPoint windowPosition(const QString& window) const {
        const auto text = tool("xwininfo", {"-id", window});
        static const QRegularExpression x(R"(Absolute upper-left X: +(-?\d+))");
        static const QRegularExpression y(R"(Absolute upper-left Y: +(-?\d+))");
        return QPoint(x.match(text).captured(1).toInt(), y.match(text).captured(1).toInt());
    }

    // The X resources of the display, before the client starts.
    void setResources(const std::string& resources) {
        const auto file = fHome.path() / "Xresources";
        test::writeFile(file, resources);
        tool("xrdb", {"-merge", QString::fromStdString(file.string())});
    }

    // The window's pixels as the X server holds them.
    QImage grab(const QString& window) const {
        const auto file = QString::fromStdString((fHome.path() / "window.png").string());
        QFile::remove(file);
        tool("import", {"-window", window, file});
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    // Waits for the view to show the instance's picture over all of it, its marks at the view's corners.
    void expectThePictureCoversTheView(const ShownHead& shown) const {
        QImage image;
        const bool covered = test::waitUntil(
            [&] {
                image = grab(shown.window);
                return marksAtTheCorners(image, shown.view);
            },
            kWaitMs);
        EXPECT_TRUE(covered) << cornersShown(image, shown.view);
    }

    // Clicks the window at the point (device pixels, relative to the window) until the instance hears the press on the
    // head: where in the head it heard it, or none. A session that has only just started, or laid out its heads
    // again, may not map the picture to the instance's screen yet: the person clicks again.
    std::optional<QPoint> clickHeardAt(const ShownHead& shown, const QPoint& at) const {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            const auto before = pointerPressesHeard().size();
            tool("xdotool", {"mousemove", "--window", shown.window, QString::number(at.x()), QString::number(at.y()),
                             "click", "1"});
            if (test::waitUntil([&] { return pointerPressesHeard().size() > before; }, 2000)) {
                const auto press = pointerPressesHeard().at(before);
                if (press.head == shown.headIndex) {
                    return press.at;
                }
            }
        }
        return std::nullopt;
    }

    // Opens the streaming window's first menu with a click at the left of its menu bar, goes over to the View menu
    // and picks its last item, or the one that many items before its end, as a person does with the keyboard once a
    // menu is open; false when no menu opened.
    bool pickTheLastViewItem(double ratio, int fromTheEnd = 1) {
        test::waitUntil([&] { return toolbarIsOn(); }, kWaitMs);
        const auto before = clientWindows().size();
        tool("xdotool", {"mousemove", "--window", fStreamingWindow, QString::number(std::lround(10 * ratio)),
                         QString::number(std::lround(8 * ratio)), "click", "1"});
        if (!test::waitUntil([&] { return clientWindows().size() > before; }, 5000)) {
            return false;
        }
        QStringList keys{"Right", "Right"};
        for (int up = 0; up < fromTheEnd; ++up) {
            keys << "Up";
        }
        press(keys << "Return");
        return true;
    }

    // Full screen from the View menu, until the streaming window covers the screen. A request while a layout still
    // settles is dropped: the person tries again.
    bool enterFullScreen(double ratio) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            if (pickTheLastViewItem(ratio) && test::waitUntil(
                                                  [&] {
                                                      return QRect(windowPosition(fStreamingWindow),
                                                                   windowSize(fStreamingWindow)) ==
                                                             QRect(QPoint(0, 0), fScreen);
                                                  },
                                                  5000)) {
                return true;
            }
        }
        return false;
    }

    // The streaming window's head once the layout asked for its new view is in force and the picture covers the view.
    std::optional<ShownHead> inForce(const ShownHead& before, double ratio) const {
        std::optional<ShownHead> shown;
        test::waitUntil(
            [&] {
                const auto heads = lastLayoutReceived(clientLog());
                if (heads.size() != 1 || heads.front().size == before.headSize) {
                    return false;
                }
                shown = shownHead(before.window, 0, heads.front(), ratio);
                return scaledAsTheHead(*shown, ratio);
            },
            kWaitMs);
        if (!shown || !scaledAsTheHead(*shown, ratio)) {
            return std::nullopt;
        }
        expectThePictureCoversTheView(*shown);
        return shown;
    }

    const QSize fScreen{2600, 2000};

    // The head's pixel drawn under a device pixel of the window: the head is the view's logical size, drawn from the
    // view's top left, and the device pixel shows the pixel its centre lies in; beyond the picture, the nearest.
    static QPoint pictureUnder(const ShownHead& shown, const QPoint& device) {
        const auto coordinate = [&](int pixel, int origin, int pixels) {
            return std::clamp(static_cast<int>(std::floor((pixel + 0.5) / shown.ratio)) - origin, 0, pixels - 1);
        };
        return QPoint(coordinate(device.x(), shown.origin.x(), shown.headSize.width()),
                      coordinate(device.y(), shown.origin.y(), shown.headSize.height()));
    }

    // Runs of consecutive device columns and rows at the view's start (its first row and column), middle and far end
    // (its last row and column), each at least as long as it takes every phase of the ratio to come: each click reaches
    // the instance at exactly the head's pixel under it. The clicks go in one stream, as a person's quick clicks do.
    void expectEachClickLandsOnThePixelUnderIt(const ShownHead& shown) const {
        // Once a click has come through, the session maps the picture to the instance's screen.
        ASSERT_TRUE(clickHeardAt(shown, shown.view.center())) << "no click reached the session";
        constexpr int kRun = 16;
        const auto& view = shown.view;
        std::vector<QPoint> clicks;
        const auto run = [&](QPoint from, QPoint step) {
            for (int index = 0; index < kRun; ++index) {
                clicks.push_back(from + step * index);
            }
        };
        run(view.topLeft(), QPoint(1, 0));
        run(view.topLeft(), QPoint(0, 1));
        run(QPoint(view.center().x() - kRun / 2, view.center().y()), QPoint(1, 0));
        run(QPoint(view.center().x(), view.center().y() - kRun / 2), QPoint(0, 1));
        run(view.bottomRight() - QPoint(kRun - 1, 0), QPoint(1, 0));
        run(view.bottomRight() - QPoint(0, kRun - 1), QPoint(0, 1));
        QStringList arguments;
        for (const auto& at : clicks) {
            arguments << "mousemove"
                      << "--window" << shown.window << QString::number(at.x()) << QString::number(at.y()) << "click"
                      << "1";
        }
        const auto before = pointerPressesHeard().size();
        tool("xdotool", arguments);
        std::vector<PointerPress> heard;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                heard = pointerPressesHeard();
                return heard.size() >= before + clicks.size();
            },
            kWaitMs))
            << heard.size() - before << " of " << clicks.size() << " clicks reached the session";
        int elsewhere = 0;
        for (size_t index = 0; index < clicks.size(); ++index) {
            const auto expected = pictureUnder(shown, clicks[index]);
            const auto& press = heard[before + index];
            if (press.head != shown.headIndex || press.at != expected) {
                ++elsewhere;
                ADD_FAILURE() << "a click on device pixel " << describePoint(clicks[index]) << " of the view "
                              << describeRect(view) << " reached the session at " << describePoint(press.at)
                              << ", not at " << describePoint(expected);
            }
        }
        EXPECT_EQ(elsewhere, 0) << "of " << clicks.size() << " clicks";
    }

    // The pointer events the instance heard from the given count on, up to the move with no button that the person
    // makes afterwards onto the view, which is left out; a failure when that move never came.
    std::vector<PointerEvent> heardUntilTheNextMove(const ShownHead& shown, size_t from) const {
        // Two moves onto different picture pixels, the last told from the one before it, so that nothing of them
        // comes after the count that the next look starts from.
        const auto last = shown.view.topLeft() + QPoint(5, 5);
        const auto before = last + QPoint(static_cast<int>(std::lround(3 * shown.ratio)), 0);
        const auto isMoveTo = [&](const PointerEvent& event, const QPoint& at) {
            return event.action == "move" && event.at == pictureUnder(shown, at);
        };
        std::vector<PointerEvent> heard;
        const auto moveTo = [&](const QPoint& at) {
            tool("xdotool", {"mousemove", "--window", shown.window, QString::number(at.x()), QString::number(at.y())});
            return test::waitUntil(
                [&] {
                    heard = pointerEventsHeard();
                    return heard.size() > from && isMoveTo(heard.back(), at);
                },
                kWaitMs);
        };
        // Each move is heard before the next one is made: two moves that reach a busy client together come to it as
        // one, the last.
        const bool moved = moveTo(before) && moveTo(last) && isMoveTo(heard[heard.size() - 2], before);
        EXPECT_TRUE(moved) << "a move onto the view did not reach the session";
        if (!moved) {
            return {};
        }
        return {heard.begin() + static_cast<std::ptrdiff_t>(from), heard.end() - 2};
    }

    static std::string describeEvents(const std::vector<PointerEvent>& events) {
        std::string text;
        for (const auto& event : events) {
            text += (text.empty() ? "" : ", ") + event.action.toStdString() + " " + event.button.toStdString() +
                    " at " + describePoint(event.at);
        }
        return text.empty() ? "nothing" : text;
    }

    // Moves the pointer with no button onto the view's device pixel and waits until the session heard the move: what
    // it hears from then on comes after.
    void pointOnTheView(const ShownHead& shown, const QPoint& at) const {
        const auto expected = pictureUnder(shown, at);
        tool("xdotool", {"mousemove", "--window", shown.window, QString::number(at.x()), QString::number(at.y())});
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const auto heard = pointerEventsHeard();
                return !heard.empty() && heard.back().action == "move" && heard.back().at == expected;
            },
            kWaitMs))
            << "a move onto the view did not reach the session";
    }

    // The pointer moved with no button onto the device pixel, from the one beside it: where the session heard the
    // move, or nowhere.
    std::optional<QPoint> moveHeardAt(const QString& window, const QPoint& at, const QPoint& from) const {
        // Each move is heard before the next one is made: two moves that reach a busy client together come to it as
        // one, the last.
        std::vector<PointerEvent> heard = pointerEventsHeard();
        for (const auto& to : {from, at}) {
            const auto before = heard.size();
            tool("xdotool", {"mousemove", "--window", window, QString::number(to.x()), QString::number(to.y())});
            if (!test::waitUntil(
                    [&] {
                        heard = pointerEventsHeard();
                        return heard.size() > before;
                    },
                    kWaitMs)) {
                return std::nullopt;
            }
        }
        if (heard.back().action != "move") {
            return std::nullopt;
        }
        return heard.back().at;
    }

    // A move with no button onto the view's last device column and onto its last row reaches the session at the
    // picture's last column and row.
    void expectMovesReachTheLastColumnAndRow(const ShownHead& shown) const {
        const auto& view = shown.view;
        const QPoint lastColumn(view.right(), view.center().y());
        const QPoint lastRow(view.center().x(), view.bottom());
        for (const auto& [at, inward] : {std::pair{lastColumn, QPoint(-1, 0)}, std::pair{lastRow, QPoint(0, -1)}}) {
            const auto heard = moveHeardAt(shown.window, at, at + inward);
            const auto expected = pictureUnder(shown, at);
            EXPECT_TRUE(heard && *heard == expected)
                << "a move onto device pixel " << describePoint(at) << " of the view " << describeRect(view)
                << " reached the session at " << describePoint(heard) << ", not at " << describePoint(expected);
        }
        EXPECT_EQ(pictureUnder(shown, view.bottomRight()),
                  QPoint(shown.headSize.width() - 1, shown.headSize.height() - 1));
    }

    // A point of the toolbar, given in logical pixels of the window, in device pixels.
    // The point of the toolbar given for a window of the default width: the toolbar centres its items, so in a window
    // that the screen made narrower they lie half the difference further left.
    static QPoint onTheToolbar(const ShownHead& shown, int x, int y) {
        constexpr double kDefaultWidth = 1024;
        const auto shift = (shown.view.width() / shown.ratio - kDefaultWidth) / 2;
        return QPoint(static_cast<int>(std::lround((x + shift) * shown.ratio)),
                      static_cast<int>(std::lround(y * shown.ratio)));
    }

    // A press on a toolbar button, dragged over the picture and released there, and a click on the toolbar's last
    // device row, just above the picture: the session hears nothing of either.
    void expectNothingOfWhatStartsOnTheToolbar(const ShownHead& shown) const {
        const auto button = onTheToolbar(shown, kFileBrowserButtonX, kToolbarY);
        const auto over = shown.view.center();
        const auto move = [&](const QPoint& at) {
            return QStringList{"mousemove", "--window", shown.window, QString::number(at.x()), QString::number(at.y())};
        };
        tool("xdotool", move(button));
        auto from = pointerEventsHeard().size();
        tool("xdotool",
             QStringList{"mousedown", "1"} + move(over) + move(over + QPoint(7, 7)) + QStringList{"mouseup", "1"});
        EXPECT_EQ(describeEvents(heardUntilTheNextMove(shown, from)), "nothing") << "of a drag from the toolbar";

        // Left of the toolbar's buttons, which it centres.
        const QPoint lastRow(shown.view.left() + static_cast<int>(std::lround(40 * shown.ratio)), shown.view.top() - 1);
        from = pointerEventsHeard().size();
        tool("xdotool", move(lastRow) + QStringList{"click", "1"});
        EXPECT_EQ(describeEvents(heardUntilTheNextMove(shown, from)), "nothing")
            << "of a click on the toolbar's last device row " << lastRow.y();
    }

    // A press on the view's last device pixel; the close of the window asks whether to leave the session, in a
    // question that takes the pointer before the button is released: the session gets the release at once. The
    // question answered, the toolbar's buttons are the toolbar's again.
    void expectTheReleaseWhenAQuestionTakesThePointer(const ShownHead& shown) {
        const auto at = shown.view.bottomRight();
        const auto expected = pictureUnder(shown, at);
        ASSERT_NO_FATAL_FAILURE(pointOnTheView(shown, at));
        const auto from = pointerEventsHeard().size();
        const auto before = clientWindows().size();
        tool("xdotool", {"mousedown", "1"});
        tool("xdotool", {"key", "alt+F4"});
        const bool asked = test::waitUntil(
            [&] { return logHas("InSession window is closing") && clientWindows().size() > before; }, kWaitMs);
        tool("xdotool", {"mouseup", "1"});
        ASSERT_TRUE(asked) << "no question was asked";
        press({"Escape"});
        ASSERT_TRUE(test::waitUntil([&] { return clientWindows().size() == before; }, kWaitMs))
            << "the question stays: " << titlesShown();
        EXPECT_EQ(describeEvents(heardUntilTheNextMove(shown, from)),
                  describeEvents(
                      {{shown.headIndex, "press", expected, "left"}, {shown.headIndex, "release", expected, "left"}}));

        const auto bell = onTheToolbar(shown, kNotificationsButtonX, kToolbarY);
        const auto windows = clientWindows().size();
        const auto clicked = pointerEventsHeard().size();
        tool("xdotool", {"mousemove", "--window", shown.window, QString::number(bell.x()), QString::number(bell.y()),
                         "click", "1"});
        EXPECT_TRUE(test::waitUntil([&] { return clientWindows().size() > windows; }, kWaitMs))
            << "the toolbar's bell opened nothing";
        press({"Escape"});
        EXPECT_EQ(describeEvents(heardUntilTheNextMove(shown, clicked)), "nothing") << "of a click on the toolbar";
    }
};

// How the desktop scales the client's windows.
struct ScaledScreenCase {
    std::string name;
    // The client's environment.
    std::vector<std::pair<QString, QString>> variables;
    // X resources on the display, as xrdb reads them.
    std::string resources;
    // The screen's ratio of device pixels to the client's logical pixels that the scaling gives.
    double ratio;
};

void PrintTo(const ScaledScreenCase& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<ScaledScreenCase> kScaledScreens{
    {"ScaleFactor100", {{"QT_SCALE_FACTOR", "1"}}, "", 1.0},
    {"ScaleFactor150", {{"QT_SCALE_FACTOR", "1.5"}}, "", 1.5},
    {"ScaleFactor175", {{"QT_SCALE_FACTOR", "1.75"}}, "", 1.75},
    // The desktop's font resolution, which the toolkit takes for the screen's ratio.
    {"XftDpi144", {}, "Xft.dpi: 144\n", 1.5},
    {"ScaleFactor200", {{"QT_SCALE_FACTOR", "2"}}, "", 2.0},
    {"ScaleFactor300", {{"QT_SCALE_FACTOR", "3"}}, "", 3.0},
};

class ScaledScreenStreamingTest : public ScaledScreenProcessTest,
                                  public testing::WithParamInterface<ScaledScreenCase> {};

// The streaming window on a scaled screen shows the instance's picture over its whole view, each device pixel of the
// view, and no other, is the picture pixel drawn under it for the pointer, and only what starts on the picture reaches
// the session, in a window and in full screen.
TEST_P(ScaledScreenStreamingTest, ThePictureCoversTheViewAndThePointerIsThePixelUnderIt) {
    const auto& row = GetParam();
    if (!row.resources.empty()) {
        setResources(row.resources);
    }
    ASSERT_NO_FATAL_FAILURE(streamOnTheDisplay(row.variables));
    // Typed before any click: the scaled window has the keyboard as it comes up.
    EXPECT_TRUE(typedAtTheActiveWindow("a", "A"));
    const auto heads = lastLayoutReceived(clientLog());
    ASSERT_EQ(heads.size(), 1u) << clientLog();
    const auto shown = shownHead(fStreamingWindow, 0, heads.front(), row.ratio);
    ASSERT_TRUE(scaledAsTheHead(shown, row.ratio)) << "the view " << describeRect(shown.view) << " shows a head of "
                                                   << heads.front().size.width() << " logical pixels";

    expectThePictureCoversTheView(shown);
    expectEachClickLandsOnThePixelUnderIt(shown);
    expectMovesReachTheLastColumnAndRow(shown);
    expectNothingOfWhatStartsOnTheToolbar(shown);
    expectTheReleaseWhenAQuestionTakesThePointer(shown);

    ASSERT_TRUE(enterFullScreen(row.ratio)) << "no full screen; shown: " << titlesShown();
    const auto fullScreen = inForce(shown, row.ratio);
    ASSERT_TRUE(fullScreen) << "no head of the full screen's size";
    // Pushed against the screen's right and bottom edges.
    for (const auto& edge :
         {QPoint(fScreen.width() - 1, fScreen.height() / 2), QPoint(fScreen.width() / 2, fScreen.height() - 1)}) {
        const auto before = pointerEventsHeard().size();
        tool("xdotool", {"mousemove", QString::number(edge.x() - 1), QString::number(edge.y() - 1)});
        tool("xdotool", {"mousemove", "100000", "100000"});
        tool("xdotool", {"mousemove", QString::number(edge.x()), QString::number(edge.y())});
        std::vector<PointerEvent> heard;
        test::waitUntil(
            [&] {
                heard = pointerEventsHeard();
                return heard.size() > before && heard.back().at == pictureUnder(*fullScreen, edge);
            },
            5000);
        EXPECT_TRUE(heard.size() > before && heard.back().action == "move" &&
                    heard.back().at == pictureUnder(*fullScreen, edge))
            << "a move onto the screen's device pixel " << describePoint(edge) << " reached the session at "
            << (heard.size() > before ? describePoint(heard.back().at) : "nowhere") << ", not at "
            << describePoint(pictureUnder(*fullScreen, edge));
    }
}

INSTANTIATE_TEST_SUITE_P(EachScaling, ScaledScreenStreamingTest, testing::ValuesIn(kScaledScreens),
                         [](const testing::TestParamInfo<ScaledScreenCase>& info) { return info.param.name; });

// What a person holds on the picture when the connection drops: a button, on a screen of the ratio, or, with no
// button, Shift, held over a key that the session got.
struct HeldThroughADropCase {
    std::string name;
    std::vector<std::pair<QString, QString>> variables;
    double ratio;
    QString button;  // xdotool's number of the button; none for Shift
    QString heardAs; // the button's name as the session hears it
};

void PrintTo(const HeldThroughADropCase& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<HeldThroughADropCase> kHeldThroughADrop{
    {"LeftButtonAt100", {{"QT_SCALE_FACTOR", "1"}}, 1.0, "1", "left"},
    {"RightButtonAt200", {{"QT_SCALE_FACTOR", "2"}}, 2.0, "3", "right"},
    {"ShiftAt150", {{"QT_SCALE_FACTOR", "1.5"}}, 1.5, "", ""},
};

class HeldThroughADropTest : public ScaledScreenProcessTest, public testing::WithParamInterface<HeldThroughADropCase> {
protected:
    // The network drops the connection; the instance, which told the client that it keeps the session for a
    // reconnect, takes the client's own reconnect, and the session streams again, in a streaming window that the
    // reconnect opened anew.
    void dropAndReconnect() {
        const auto acceptedBefore = accepted();
        const auto streamingBefore = logCount(kStreaming);
        ASSERT_TRUE(fPortal.instances()->command("drop"));
        ASSERT_TRUE(test::waitUntil(
            [&] {
                fStreamingWindow = activeWindow();
                return accepted() > acceptedBefore && logCount(kStreaming) > streamingBefore &&
                       clientWindows("Notepad.*").contains(fStreamingWindow);
            },
            kWaitMs))
            << "no reconnect";
    }

    void holdAButtonThroughADrop(const HeldThroughADropCase& row) {
        const auto heads = lastLayoutReceived(clientLog());
        ASSERT_EQ(heads.size(), 1u) << clientLog();
        const auto shown = shownHead(fStreamingWindow, 0, heads.front(), row.ratio);
        ASSERT_TRUE(clickHeardAt(shown, shown.view.center())) << "no click reached the session";
        // Away from that click, which a press at the same place would make a double click of.
        const auto at = shown.view.center() + QPoint(40, 40);
        const auto expected = pictureUnder(shown, at);
        ASSERT_NO_FATAL_FAILURE(pointOnTheView(shown, at));
        const auto from = pointerEventsHeard().size();
        tool("xdotool", {"mousedown", row.button});
        ASSERT_TRUE(test::waitUntil([&] { return pointerEventsHeard().size() > from; }, kWaitMs))
            << "the press did not reach the session";

        ASSERT_NO_FATAL_FAILURE(dropAndReconnect());
        tool("xdotool", {"mouseup", row.button});
        const auto reconnected = shownHead(fStreamingWindow, 0, heads.front(), row.ratio);
        EXPECT_EQ(describeEvents(heardUntilTheNextMove(reconnected, from)),
                  describeEvents({{0, "press", expected, row.heardAs}, {0, "release", expected, row.heardAs}}));
    }

    void holdShiftThroughADrop() {
        ASSERT_TRUE(typedAtTheActiveWindow("a", "A"));
        const auto from = keyEventsHeard().size();
        tool("xdotool", {"keydown", "shift"});
        tool("xdotool", {"key", "b"});
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const auto heard = keyEventsHeard();
                return std::any_of(heard.begin() + static_cast<std::ptrdiff_t>(from), heard.end(),
                                   [](const KeyEvent& event) { return event.key == "B" && !event.pressed; });
            },
            kWaitMs))
            << "B did not reach the session";

        ASSERT_NO_FATAL_FAILURE(dropAndReconnect());
        tool("xdotool", {"keyup", "shift"});
        // Typed last: its press comes after everything that the session hears of Shift.
        ASSERT_TRUE(typedAtTheActiveWindow("c", "C"));
        QStringList heard;
        for (const auto& event : keyEventsHeard()) {
            if (event.key == "C") {
                break;
            }
            heard << (event.pressed ? "press " : "release ") + event.key;
        }
        EXPECT_EQ(heard.mid(static_cast<qsizetype>(from)).join(", ").toStdString(),
                  "press Shift, press B, release B, release Shift");
    }
};

// A button or Shift held while the connection drops and the client reconnects by itself, released once the session
// streams again: the instance, which kept the session and the press, hears the release exactly once.
TEST_P(HeldThroughADropTest, TheSessionHearsTheReleaseOnceAfterTheReconnect) {
    const auto& row = GetParam();
    fPortal.instances()->setStartCommand("reconnect-info on 30 tok");
    ASSERT_NO_FATAL_FAILURE(streamOnTheDisplay(row.variables));
    if (row.button.isEmpty()) {
        holdShiftThroughADrop();
    } else {
        holdAButtonThroughADrop(row);
    }
}

INSTANTIATE_TEST_SUITE_P(EachHold, HeldThroughADropTest, testing::ValuesIn(kHeldThroughADrop),
                         [](const testing::TestParamInfo<HeldThroughADropCase>& info) { return info.param.name; });

// Two monitors side by side on the display's one screen, the right one scaled by half again, as a laptop's screen
// beside a larger one.
class TwoScaledMonitorsProcessTest : public ScaledScreenProcessTest {
public:
    struct Monitor {
        QString name;
        QRect geometry; // device pixels on the screen
        double ratio;
    };

protected:
    const std::vector<Monitor> kMonitors;

    explicit TwoScaledMonitorsProcessTest(std::vector<Monitor> monitors = {{"Left", QRect(0, 0, 1600, 1000), 1.0},
                                                                           {"Right", QRect(1600, 0, 1600, 1000), 1.5}})
        : kMonitors(std::move(monitors)) {
        const QRect screen = kMonitors.front().geometry | kMonitors.back().geometry;
        fScreenSize = QString("%1x%2x24").arg(screen.width()).arg(screen.height());
    }

    // The window manager holds the display by then: a display that its last client leaves starts over, without the
    // monitors.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ScaledScreenProcessTest::SetUp());
        // The first monitor takes the screen's output, so that it replaces the monitor the output made.
        for (const auto& monitor : kMonitors) {
            const auto& area = monitor.geometry;
            tool("xrandr", {"--setmonitor", monitor.name,
                            QString("%1/%2x%3/%4+%5+%6")
                                .arg(area.width())
                                .arg(area.width() * 254 / 960)
                                .arg(area.height())
                                .arg(area.height() * 254 / 960)
                                .arg(area.x())
                                .arg(area.y()),
                            monitor.name == kMonitors.front().name ? "screen" : "none"});
        }
        const auto monitors = tool("xrandr", {"--listmonitors"});
        ASSERT_TRUE(monitors.startsWith("Monitors: 2")) << monitors.toStdString();
    }

    std::vector<std::pair<QString, QString>> scaledMonitors() const {
        QStringList factors;
        for (const auto& monitor : kMonitors) {
            factors << monitor.name + "=" + QString::number(monitor.ratio);
        }
        return {{"QT_SCREEN_SCALE_FACTORS", factors.join(';')}};
    }

    // Opens the streaming window's first menu with a click at the left of its menu bar, goes over to the View menu
    // and picks its last item, full screen on all monitors, as a person does with the keyboard once a menu is open,
    // until a window of the client covers each monitor: those windows, in the monitors' order, or none. A request
    // for several monitors while the session's first layout still settles is dropped: the person tries again.
    std::vector<QString> fullScreenOnAllMonitors() {
        QElapsedTimer waited;
        waited.start();
        std::vector<QString> covering;
        while (waited.elapsed() < kWaitMs && covering.empty()) {
            if (!pickTheLastViewItem(kMonitors.front().ratio)) {
                continue;
            }
            test::waitUntil(
                [&] {
                    covering = windowsCoveringTheMonitors();
                    return !covering.empty();
                },
                5000);
        }
        return covering;
    }

    // The layout of one head for each monitor, as wide as the monitor at its ratio (the monitors' ratios in their
    // order), once the client received it; a failure when it never came.
    std::vector<LoggedHead> headsAsWideAsTheMonitors(const std::vector<double>& ratios) const {
        const auto asWideAsItsMonitor = [&](const std::vector<LoggedHead>& heads) {
            for (size_t at = 0; at < kMonitors.size(); ++at) {
                const auto head = headOf(heads, kMonitors[at]);
                if (head == heads.end() ||
                    std::abs(head->size.width() * ratios[at] - kMonitors[at].geometry.width()) >= ratios[at]) {
                    return false;
                }
            }
            return heads.size() == kMonitors.size();
        };
        std::vector<LoggedHead> heads;
        const bool received = test::waitUntil(
            [&] {
                heads = lastLayoutReceived(clientLog());
                return asWideAsItsMonitor(heads);
            },
            kWaitMs);
        EXPECT_TRUE(received) << "no layout of a head as wide as each monitor at its ratio; the last received: "
                              << describeHeads(heads);
        return received ? heads : std::vector<LoggedHead>{};
    }

    // Each monitor's window shows its head's picture over its whole view and each click there reaches the instance at
    // the picture pixel under it.
    void expectEachMonitorShowsItsHead(const std::vector<QString>& windows, const std::vector<LoggedHead>& heads,
                                       const std::vector<double>& ratios) const {
        for (size_t at = 0; at < kMonitors.size(); ++at) {
            const auto head = headOf(heads, kMonitors[at]);
            const auto shown = shownHead(windows[at], static_cast<int>(head - heads.begin()), *head, ratios[at]);
            SCOPED_TRACE("the monitor " + kMonitors[at].name.toStdString());
            EXPECT_TRUE(scaledAsTheHead(shown, ratios[at]))
                << "the view " << describeRect(shown.view) << " shows a head of " << head->size.width()
                << " logical pixels";
            expectThePictureCoversTheView(shown);
            expectEachClickLandsOnThePixelUnderIt(shown);
        }
    }

    static std::vector<LoggedHead>::const_iterator headOf(const std::vector<LoggedHead>& heads,
                                                          const Monitor& monitor) {
        return std::find_if(heads.begin(), heads.end(),
                            [&](const LoggedHead& logged) { return logged.name == monitor.name; });
    }

    static std::string describeHeads(const std::vector<LoggedHead>& heads) {
        std::string text;
        for (const auto& head : heads) {
            text += (text.empty() ? "" : ", ") + head.name.toStdString() + " of " + std::to_string(head.size.width()) +
                    "x" + std::to_string(head.size.height());
        }
        return text.empty() ? "none" : text;
    }

    // The client's streaming windows that cover the monitors, one each, in the monitors' order; none unless every
    // monitor is covered.
    std::vector<QString> windowsCoveringTheMonitors() const {
        std::vector<QString> covering;
        const auto windows = clientWindows("Notepad.*");
        for (const auto& monitor : kMonitors) {
            for (const auto& window : windows) {
                if (QRect(windowPosition(window), windowSize(window)) == monitor.geometry) {
                    covering.push_back(window);
                    break;
                }
            }
        }
        return covering.size() == kMonitors.size() ? covering : std::vector<QString>{};
    }
};

// Full screen on all monitors, each monitor's streaming window shows its head's picture over its whole view, and a
// click on either picture reaches the instance where the person sees it.
TEST_F(TwoScaledMonitorsProcessTest, EachPictureCoversItsViewAndClicksLandWhereTheyAreSeen) {
    ASSERT_NO_FATAL_FAILURE(streamOnTheDisplay(scaledMonitors()));
    const auto windows = fullScreenOnAllMonitors();
    ASSERT_EQ(windows.size(), kMonitors.size()) << "no window on each monitor; shown: " << titlesShown();
    EXPECT_TRUE(typedAtTheActiveWindow("c", "C")) << "in full screen on the scaled monitors";
    std::vector<double> ratios;
    for (const auto& monitor : kMonitors) {
        ratios.push_back(monitor.ratio);
    }
    const auto heads = headsAsWideAsTheMonitors(ratios);
    ASSERT_FALSE(heads.empty());
    expectEachMonitorShowsItsHead(windows, heads, ratios);
}

// Two monitors side by side and the desktop's shortcut that moves the active window to the next monitor
// (Super+Shift+Right, openbox's MoveResizeTo of the next monitor), which moves a full-screen window there and keeps it
// full screen, as the desktops' own shortcuts do. The window manager grabs the keyboard for the shortcut's keys: their
// releases never reach the window that had the keyboard.
class NextMonitorShortcutProcessTest : public TwoScaledMonitorsProcessTest {
protected:
    using TwoScaledMonitorsProcessTest::TwoScaledMonitorsProcessTest;

    // The window manager reads its shortcuts as it starts: the desktop's own, and the one to the next monitor.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(addTheShortcutToTheNextMonitor());
        ASSERT_NO_FATAL_FAILURE(TwoScaledMonitorsProcessTest::SetUp());
    }

    void addTheShortcutToTheNextMonitor() {
        auto configuration = QString::fromStdString(test::readFile("/etc/xdg/openbox/rc.xml"));
        ASSERT_TRUE(configuration.contains("<keyboard>")) << "no keyboard section in openbox's configuration";
        configuration.replace("<keyboard>", "<keyboard><keybind key=\"W-S-Right\"><action name=\"MoveResizeTo\">"
                                            "<monitor>next</monitor></action></keybind>");
        const auto folder = fHome.path() / "XDG_CONFIG_HOME" / "openbox";
        std::filesystem::create_directories(folder);
        test::writeFile(folder / "rc.xml", configuration.toStdString());
    }

    // The person moves the streaming window to the next monitor with the desktop's shortcut, and waits until the
    // window manager has put it there.
    bool movedToTheNextMonitor(const Monitor& next) const {
        press({"super+shift+Right"});
        return test::waitUntil([&] { return next.geometry.contains(windowPosition(fStreamingWindow)); }, kWaitMs);
    }

    bool covers(const QString& window, const Monitor& monitor) const {
        return QRect(windowPosition(window), windowSize(window)) == monitor.geometry;
    }

    // What the client received last, for a failure's message.
    std::string lastHeadReceived() const {
        const auto heads = lastLayoutReceived(clientLog());
        if (heads.size() != 1) {
            return std::to_string(heads.size()) + " heads received last";
        }
        return "the last head received is " + heads.front().name.toStdString() + " of " +
               std::to_string(heads.front().size.width()) + "x" + std::to_string(heads.front().size.height()) +
               "; the window stands at " +
               describeRect(QRect(windowPosition(fStreamingWindow), windowSize(fStreamingWindow)));
    }
};

// The left monitor at 100 % and the right at 200 %, unless given otherwise.
class FullScreenMovedToAnotherMonitorProcessTest : public NextMonitorShortcutProcessTest {
protected:
    explicit FullScreenMovedToAnotherMonitorProcessTest(
        std::vector<Monitor> monitors = {{"Left", QRect(0, 0, 1280, 1600), 1.0},
                                         {"Right", QRect(1280, 0, 1280, 1600), 2.0}})
        : NextMonitorShortcutProcessTest(std::move(monitors)) {}

    // Full screen from the View menu, whose item stands before the two of several monitors, until the streaming
    // window covers the monitor. A request while a layout still settles is dropped: the person tries again.
    bool fullScreenOn(const Monitor& monitor) { return toggleFullScreen(monitor, true); }

    // Full screen left from the View menu, whose last item it is in full screen, until the window manager holds the
    // streaming window full screen no more.
    bool fullScreenLeft(const Monitor& monitor) { return toggleFullScreen(monitor, false); }

    bool toggleFullScreen(const Monitor& monitor, bool on) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            if (pickTheLastViewItem(monitor.ratio, on ? 3 : 1) &&
                test::waitUntil([&] { return on ? covers(fStreamingWindow, monitor) : !isFullScreen(); }, 5000)) {
                return true;
            }
        }
        return false;
    }

    bool isFullScreen() const {
        return tool("xprop", {"-id", fStreamingWindow, "_NET_WM_STATE"}).contains("_NET_WM_STATE_FULLSCREEN");
    }

    // The streaming window showing the head of the monitor, once the last layout received is that head and the view,
    // as wide as the monitor, is scaled as the head: the head asked for the monitor at its ratio.
    std::optional<ShownHead> headOf(const Monitor& monitor) const {
        std::optional<ShownHead> shown;
        test::waitUntil(
            [&] {
                const auto heads = lastLayoutReceived(clientLog());
                if (heads.size() != 1 || heads.front().name != monitor.name) {
                    return false;
                }
                shown = shownHead(fStreamingWindow, 0, heads.front(), monitor.ratio);
                return covers(fStreamingWindow, monitor) && scaledAsTheHead(*shown, monitor.ratio);
            },
            kWaitMs);
        if (shown && scaledAsTheHead(*shown, monitor.ratio)) {
            return shown;
        }
        return std::nullopt;
    }
};

// The streaming window in full screen on one monitor, moved by the window manager to the monitor of the other scale
// and back: each time the client asks for a head of the view on the new monitor at its scale, whose picture covers the
// monitor below the window's bars, each click there reaches the instance at the picture pixel under it, and so do the
// keys the person types.
TEST_F(FullScreenMovedToAnotherMonitorProcessTest, TheHeadOfTheNewMonitorCoversItAndClicksLandWhereTheyAreSeen) {
    ASSERT_NO_FATAL_FAILURE(streamOnTheDisplay(scaledMonitors()));
    ASSERT_TRUE(fullScreenOn(kMonitors.front())) << "no full screen; shown: " << titlesShown();
    ASSERT_TRUE(headOf(kMonitors.front())) << lastHeadReceived();

    for (const auto& monitor : {kMonitors.back(), kMonitors.front()}) {
        SCOPED_TRACE("moved to the monitor " + monitor.name.toStdString());
        press({"super+shift+Right"});
        ASSERT_TRUE(test::waitUntil([&] { return covers(fStreamingWindow, monitor); }, kWaitMs))
            << "the window manager did not move the window: " << lastHeadReceived();
        const auto shown = headOf(monitor);
        ASSERT_TRUE(shown) << "no head of the monitor's view: " << lastHeadReceived();
        EXPECT_EQ(shown->headSize.width(), std::lround(monitor.geometry.width() / monitor.ratio));
        expectThePictureCoversTheView(*shown);
        expectEachClickLandsOnThePixelUnderIt(*shown);
        EXPECT_TRUE(typedAtTheActiveWindow("b", "B")) << "the keyboard reaches the session on the new monitor";
    }
}

// A monitor of factor 1 beside one of factor 2, in either arrangement: the full-screen window leaves the first for the
// second, and full screen ends there.
struct FullScreenLeftCase {
    std::string name;
    std::vector<TwoScaledMonitorsProcessTest::Monitor> monitors;
    size_t unscaled; // the monitor of factor 1, where full screen starts
};

void PrintTo(const FullScreenLeftCase& row, std::ostream* out) {
    *out << row.name;
}

class FullScreenLeftAfterAMoveProcessTest : public FullScreenMovedToAnotherMonitorProcessTest,
                                            public testing::WithParamInterface<FullScreenLeftCase> {
protected:
    FullScreenLeftAfterAMoveProcessTest() : FullScreenMovedToAnotherMonitorProcessTest(GetParam().monitors) {}
};

// Full screen on the monitor of factor 1, moved by the desktop's shortcut to the monitor of factor 2 and left there:
// the window comes back where it stood before full screen, with the size it had, the client asks for a head of its
// view, whose picture covers the view, and a click reaches the instance at the picture pixel under it.
TEST_P(FullScreenLeftAfterAMoveProcessTest, TheWindowComesBackAsItWasWithAHeadOfItsView) {
    const auto& unscaled = kMonitors.at(GetParam().unscaled);
    const auto& scaled = kMonitors.at(1 - GetParam().unscaled);
    ASSERT_NO_FATAL_FAILURE(streamOnTheDisplay(scaledMonitors()));
    // The window opens on the first monitor.
    if (!unscaled.geometry.contains(windowPosition(fStreamingWindow))) {
        ASSERT_TRUE(movedToTheNextMonitor(unscaled)) << lastHeadReceived();
    }
    std::optional<ShownHead> before;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto heads = lastLayoutReceived(clientLog());
            if (heads.size() != 1 || heads.front().name != unscaled.name) {
                return false;
            }
            before = shownHead(fStreamingWindow, 0, heads.front(), unscaled.ratio);
            return scaledAsTheHead(*before, unscaled.ratio);
        },
        kWaitMs))
        << "no head of the window's view: " << lastHeadReceived();
    const QRect windowed(windowPosition(fStreamingWindow), windowSize(fStreamingWindow));

    ASSERT_TRUE(fullScreenOn(unscaled)) << "no full screen; shown: " << titlesShown();
    ASSERT_TRUE(headOf(unscaled)) << lastHeadReceived();
    ASSERT_TRUE(movedToTheNextMonitor(scaled)) << lastHeadReceived();
    ASSERT_TRUE(headOf(scaled)) << "no head of the monitor's view: " << lastHeadReceived();
    ASSERT_TRUE(fullScreenLeft(scaled)) << "full screen stays: " << lastHeadReceived();

    // The place is the one the window had but for the window manager's frame border: the toolkit may learn the
    // frame's extents again only after it has put the window back.
    constexpr int kFrameBorder = 4;
    std::optional<ShownHead> after;
    const bool restored = test::waitUntil(
        [&] {
            const auto heads = lastLayoutReceived(clientLog());
            if (heads.size() != 1 || windowSize(fStreamingWindow) != windowed.size() ||
                (windowPosition(fStreamingWindow) - windowed.topLeft()).manhattanLength() > kFrameBorder) {
                return false;
            }
            after = shownHead(fStreamingWindow, 0, heads.front(), unscaled.ratio);
            return heads.front().size == before->headSize && scaledAsTheHead(*after, unscaled.ratio);
        },
        kWaitMs);
    ASSERT_TRUE(restored) << "the window of " << describeRect(windowed) << " with a head of "
                          << describeSize(before->headSize) << " before full screen; " << lastHeadReceived();
    expectThePictureCoversTheView(*after);
    const auto at = after->view.center();
    EXPECT_EQ(describePoint(clickHeardAt(*after, at)), describePoint(pictureUnder(*after, at)));
}

INSTANTIATE_TEST_SUITE_P(EachArrangement, FullScreenLeftAfterAMoveProcessTest,
                         testing::Values(FullScreenLeftCase{"Factor1LeftOfFactor2",
                                                            {{"Left", QRect(0, 0, 1280, 1600), 1.0},
                                                             {"Right", QRect(1280, 0, 1280, 1600), 2.0}},
                                                            0},
                                         FullScreenLeftCase{"Factor1RightOfFactor2",
                                                            {{"Left", QRect(0, 0, 1280, 1600), 2.0},
                                                             {"Right", QRect(1280, 0, 1280, 1600), 1.0}},
                                                            1}),
                         [](const testing::TestParamInfo<FullScreenLeftCase>& info) { return info.param.name; });

// What follows a desktop's shortcut pressed in the streaming window: how often it is pressed, and whether the person
// then clicks the picture or types a letter.
struct AfterTheShortcut {
    const char* what;
    int times;
    bool click;
};

// Two monitors of the same scale, the test's parameter, side by side.
class DesktopShortcutProcessTest : public NextMonitorShortcutProcessTest, public testing::WithParamInterface<double> {
protected:
    DesktopShortcutProcessTest()
        : NextMonitorShortcutProcessTest(
              {{"Left", QRect(0, 0, 2048, 1536), GetParam()}, {"Right", QRect(2048, 0, 2048, 1536), GetParam()}}) {}
};

// The streaming window has the keyboard when the person presses Super+Shift+Right, which the window manager takes to
// move the window to the next monitor; then, with no key held, the person clicks the picture or types a letter: the
// session hears the click alone, or the letter alone, and nothing of Super or Shift.
TEST_P(DesktopShortcutProcessTest, TheSessionHearsNothingOfTheShortcutsModifiers) {
    const auto ratio = GetParam();
    ASSERT_NO_FATAL_FAILURE(streamOnTheDisplay(scaledMonitors()));
    size_t monitor = 0;
    for (const auto& after :
         {AfterTheShortcut{"once, then a click", 1, true}, AfterTheShortcut{"twice, then a click", 2, true},
          AfterTheShortcut{"once, then a letter", 1, false}, AfterTheShortcut{"twice, then a letter", 2, false}}) {
        SCOPED_TRACE(after.what);
        tool("xdotool", {"windowactivate", "--sync", fStreamingWindow});
        const auto keysFrom = keyEventsHeard().size();
        for (int time = 0; time < after.times; ++time) {
            monitor = 1 - monitor;
            ASSERT_TRUE(movedToTheNextMonitor(kMonitors[monitor])) << lastHeadReceived();
        }
        // The window on the other monitor asks for a head of its view there.
        std::optional<ShownHead> shown;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const auto heads = lastLayoutReceived(clientLog());
                if (heads.size() != 1 || heads.front().name != kMonitors[monitor].name) {
                    return false;
                }
                shown = shownHead(fStreamingWindow, 0, heads.front(), ratio);
                return scaledAsTheHead(*shown, ratio);
            },
            kWaitMs))
            << lastHeadReceived();
        if (after.click) {
            ASSERT_TRUE(clickHeardAt(*shown, shown->view.center())) << "no click reached the session";
            // Whatever the session hears of a key with the click comes before its release.
            ASSERT_TRUE(test::waitUntil([&] { return pointerEventsHeard().back().action == "release"; }, kWaitMs));
            EXPECT_EQ(keysHeardSince(keysFrom), "");
        } else {
            ASSERT_TRUE(typedAtTheActiveWindow("j", "J"));
            ASSERT_TRUE(test::waitUntil([&] { return !keyEventsHeard().back().pressed; }, kWaitMs));
            EXPECT_EQ(keysHeardSince(keysFrom), "press J, release J");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachScale, DesktopShortcutProcessTest, testing::Values(1.0, 2.0),
                         [](const testing::TestParamInfo<double>& info) {
                             return "At" + std::to_string(std::lround(info.param * 100));
                         });

// Two monitors side by side at the desktop's scale, which the user changes while the session is in full screen on
// both: the desktop's settings daemon publishes the new dots per inch, and the toolkit scales every monitor by it.
class ScaleChangedOnAllMonitorsProcessTest : public TwoScaledMonitorsProcessTest {
protected:
    ScaleChangedOnAllMonitorsProcessTest()
        : TwoScaledMonitorsProcessTest(
              {{"Left", QRect(0, 0, 1280, 1600), 1.0}, {"Right", QRect(1280, 0, 1280, 1600), 1.0}}) {}

    static constexpr int kUnscaledDotsPerInch = 96;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TwoScaledMonitorsProcessTest::SetUp());
        ASSERT_TRUE(fSettings.start(fDisplay, kUnscaledDotsPerInch)) << "no settings manager on the display";
    }

    // The user picks the scale in the desktop's settings.
    void scaleTo(double ratio) {
        fSettings.setDotsPerInch(static_cast<int>(std::lround(kUnscaledDotsPerInch * ratio)));
    }

    test::XSettingsManager fSettings;
};

// Full screen on all monitors, the desktop's scale changed from 100 % to 200 % and back: each time the client asks
// for a head of each monitor's view at the new scale, whose picture covers the monitor below the window's bars, the
// session's windows stay in front with the keyboard, and each click there reaches the instance at the picture pixel
// under it.
TEST_F(ScaleChangedOnAllMonitorsProcessTest, EachMonitorGetsItsHeadAtTheNewScale) {
    ASSERT_NO_FATAL_FAILURE(streamOnTheDisplay());
    const auto windows = fullScreenOnAllMonitors();
    ASSERT_EQ(windows.size(), kMonitors.size()) << "no window on each monitor; shown: " << titlesShown();
    auto heads = headsAsWideAsTheMonitors({1.0, 1.0});
    ASSERT_FALSE(heads.empty());
    ASSERT_NO_FATAL_FAILURE(expectEachMonitorShowsItsHead(windows, heads, {1.0, 1.0}));

    for (const double ratio : {2.0, 1.0}) {
        SCOPED_TRACE("scaled to " + std::to_string(ratio));
        scaleTo(ratio);
        heads = headsAsWideAsTheMonitors({ratio, ratio});
        ASSERT_FALSE(heads.empty());
        EXPECT_EQ(windowsCoveringTheMonitors(), windows) << "the windows left their monitors";
        // The session keeps the keyboard, and its windows stay in front: the person types and clicks at once.
        EXPECT_TRUE(typedAtTheActiveWindow("d", "D")) << "the keys typed did not reach the session";
        expectEachMonitorShowsItsHead(windows, heads, {ratio, ratio});
    }
}

// Two monitors side by side, the right one removed (unplugged, turned off) while the session is in full screen on both.
class MonitorRemovedInFullScreenProcessTest : public TwoScaledMonitorsProcessTest {
protected:
    MonitorRemovedInFullScreenProcessTest()
        : TwoScaledMonitorsProcessTest(
              {{"Left", QRect(0, 0, 1280, 1600), 1.0}, {"Right", QRect(1280, 0, 1280, 1600), 1.0}}) {}
};

// The session leaves full screen on all monitors as when the user leaves it: one streaming window stays, on the
// monitor left, with a head of its view, whose picture covers the view and takes each click at the pixel under it;
// nothing stays on the monitor that went, nor over the window that remains.
TEST_F(MonitorRemovedInFullScreenProcessTest, TheSessionFollowsTheMonitorLeft) {
    ASSERT_NO_FATAL_FAILURE(streamOnTheDisplay());
    const auto windows = fullScreenOnAllMonitors();
    ASSERT_EQ(windows.size(), kMonitors.size()) << "no window on each monitor; shown: " << titlesShown();
    ASSERT_FALSE(headsAsWideAsTheMonitors({1.0, 1.0}).empty());

    tool("xrandr", {"--delmonitor", kMonitors.back().name});
    const auto& left = kMonitors.front();
    std::optional<ShownHead> shown;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto streaming = clientWindows("Notepad.*");
            const auto heads = lastLayoutReceived(clientLog());
            if (streaming.size() != 1 || heads.size() != 1 || heads.front().name != left.name) {
                return false;
            }
            fStreamingWindow = streaming.front();
            shown = shownHead(fStreamingWindow, 0, heads.front(), left.ratio);
            return left.geometry.contains(QRect(windowPosition(fStreamingWindow), windowSize(fStreamingWindow))) &&
                   scaledAsTheHead(*shown, left.ratio);
        },
        kWaitMs))
        << "shown: " << titlesShown()
        << "; the last layout received: " << describeHeads(lastLayoutReceived(clientLog()));
    expectThePictureCoversTheView(*shown);
    expectEachClickLandsOnThePixelUnderIt(*shown);
}

} // namespace
} // namespace skyloom
