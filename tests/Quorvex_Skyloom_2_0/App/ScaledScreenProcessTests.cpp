#include "Quorvex_Skyloom_2_0/App/ClientProcessFixtures.h"
#include "StreamingInstanceTestPicture.h"

#include <QColor>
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
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace skyloom {
namespace {

using simulator::StreamingInstanceTestPicture;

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

// The corners of a rectangle, in the order of the picture's corner marks.
std::vector<QPoint> cornersOf(const QRect& rect) {
    return {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()};
}

std::string describeRect(const QRect& rect) {
    return QString("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y()).toStdString();
}

std::string describeColor(const QColor& color) {
    return QString("rgb(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue()).toStdString();
}

// Whether the colours are the same but for what smoothing changes.
bool nearColor(const QColor& a, const QColor& b) {
    constexpr int kTolerance = 48;
    return std::abs(a.red() - b.red()) <= kTolerance && std::abs(a.green() - b.green()) <= kTolerance &&
           std::abs(a.blue() - b.blue()) <= kTolerance;
}

// Whether the instance heard a click at the head pixel expected, but for one pixel of rounding.
bool nearPoint(const QPoint& heard, const QPoint& expected) {
    return std::abs(heard.x() - expected.x()) <= 1 && std::abs(heard.y() - expected.y()) <= 1;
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
    ScaledScreenProcessTest() { fScreenSize = "2600x2000x24"; }

    // A streaming window and what it shows: the view of the session fills the window's width below the menu bar and
    // toolbar, and its logical size is the head's, which the client asks for unscaled.
    struct ShownHead {
        QString window;
        QRect view; // device pixels, relative to the window
        int headIndex;
        QSize headSize;
    };

    // The streaming window showing the head of the last layout, on a screen of the ratio. The bars above the view
    // are whole logical pixels high, and the view reaches the window's bottom: its device pixels are those of the
    // window below the bars, whose height in device pixels may differ by one from the head's at the ratio.
    ShownHead shownHead(const QString& window, int headIndex, const LoggedHead& head, double ratio) const {
        const auto size = windowSize(window);
        const auto bars = std::lround(size.height() / ratio) - head.size.height();
        const auto top = static_cast<int>(std::lround(bars * ratio));
        return {window, QRect(0, top, size.width(), size.height() - top), headIndex, head.size};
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

    // Whether each corner of the view shows the picture's mark of that corner.
    static bool marksAtTheCorners(const QImage& image, const QRect& view) {
        const auto corners = cornersOf(view);
        for (size_t corner = 0; corner < corners.size(); ++corner) {
            if (!image.rect().contains(corners[corner]) ||
                !nearColor(image.pixelColor(corners[corner]),
                           StreamingInstanceTestPicture::cornerColors().at(corner))) {
                return false;
            }
        }
        return true;
    }

    // What the view's corners show, for a failure's message.
    static std::string cornersShown(const QImage& image, const QRect& view) {
        std::string text = "the corners of the view " + describeRect(view) + " in the window of " +
                           std::to_string(image.width()) + "x" + std::to_string(image.height()) + " show";
        for (const auto& corner : cornersOf(view)) {
            text += " " + (image.rect().contains(corner) ? describeColor(image.pixelColor(corner)) : "nothing");
        }
        return text;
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

    // A click at the view's top left, centre and far bottom-right device pixel reaches the instance at the head's
    // pixel under it.
    void expectClicksLandWhereTheyAreSeen(const ShownHead& shown) const {
        const auto& view = shown.view;
        const auto& head = shown.headSize;
        const std::vector<std::pair<QPoint, QPoint>> clicks{
            {view.topLeft(), QPoint(0, 0)},
            {view.topLeft() + QPoint(view.width() / 2, view.height() / 2), QPoint(head.width() / 2, head.height() / 2)},
            {view.bottomRight(), QPoint(head.width() - 1, head.height() - 1)},
        };
        for (const auto& [at, expected] : clicks) {
            const auto heard = clickHeardAt(shown, at);
            EXPECT_TRUE(heard && nearPoint(*heard, expected))
                << "a click at " << describePoint(at) << " of the view " << describeRect(view) << " reached head "
                << shown.headIndex << " of " << head.width() << "x" << head.height() << " at " << describePoint(heard)
                << ", not at " << describePoint(expected);
        }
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
    {"ScaleFactor150", {{"QT_SCALE_FACTOR", "1.5"}}, "", 1.5},
    // The desktop's font resolution, which the toolkit takes for the screen's ratio.
    {"XftDpi144", {}, "Xft.dpi: 144\n", 1.5},
    {"ScaleFactor200", {{"QT_SCALE_FACTOR", "2"}}, "", 2.0},
};

class ScaledScreenStreamingTest : public ScaledScreenProcessTest,
                                  public testing::WithParamInterface<ScaledScreenCase> {};

// The streaming window on a scaled screen shows the instance's picture over its whole view, and a click on the
// picture reaches the instance where the person sees it.
TEST_P(ScaledScreenStreamingTest, ThePictureCoversTheViewAndClicksLandWhereTheyAreSeen) {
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
    expectClicksLandWhereTheyAreSeen(shown);
}

INSTANTIATE_TEST_SUITE_P(EachScaling, ScaledScreenStreamingTest, testing::ValuesIn(kScaledScreens),
                         [](const testing::TestParamInfo<ScaledScreenCase>& info) { return info.param.name; });

// Two monitors side by side on the display's one screen, the right one scaled by half again, as a laptop's screen
// beside a larger one.
class TwoScaledMonitorsProcessTest : public ScaledScreenProcessTest {
protected:
    struct Monitor {
        QString name;
        QRect geometry; // device pixels on the screen
        double ratio;
    };
    const std::vector<Monitor> kMonitors{{"Left", QRect(0, 0, 1600, 1000), 1.0},
                                         {"Right", QRect(1600, 0, 1600, 1000), 1.5}};

    TwoScaledMonitorsProcessTest() { fScreenSize = "3200x1000x24"; }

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
            test::waitUntil([&] { return toolbarIsOn(); }, kWaitMs);
            const auto before = clientWindows().size();
            tool("xdotool", {"mousemove", "--window", fStreamingWindow, "10", "8", "click", "1"});
            if (!test::waitUntil([&] { return clientWindows().size() > before; }, 5000)) {
                continue;
            }
            press({"Right", "Right", "Up", "Return"});
            test::waitUntil(
                [&] {
                    covering = windowsCoveringTheMonitors();
                    return !covering.empty();
                },
                5000);
        }
        return covering;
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
    std::vector<LoggedHead> heads;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            heads = lastLayoutReceived(clientLog());
            return heads.size() == kMonitors.size();
        },
        kWaitMs))
        << "the layout of " << heads.size() << " heads is in force";

    for (size_t at = 0; at < kMonitors.size(); ++at) {
        const auto& monitor = kMonitors[at];
        const auto head = std::find_if(heads.begin(), heads.end(),
                                       [&](const LoggedHead& logged) { return logged.name == monitor.name; });
        ASSERT_NE(head, heads.end()) << "no head for the monitor " << monitor.name.toStdString();
        const auto shown = shownHead(windows[at], static_cast<int>(head - heads.begin()), *head, monitor.ratio);
        SCOPED_TRACE("the monitor " + monitor.name.toStdString());
        EXPECT_TRUE(scaledAsTheHead(shown, monitor.ratio))
            << "the view " << describeRect(shown.view) << " shows a head of " << head->size.width()
            << " logical pixels";
        expectThePictureCoversTheView(shown);
        expectClicksLandWhereTheyAreSeen(shown);
    }
}

} // namespace
} // namespace skyloom
