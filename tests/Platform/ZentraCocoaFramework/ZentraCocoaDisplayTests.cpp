#include "Display/StreamingLikeWindow.h"
#include "LoopbackInstance.h"
#include "TestSupport/PlatformPointer.h"
#include "TestSupport/ScaledScreens.h"

#include "StreamingInstanceDisplay.h"
#include "ZentraCocoaClient.h"
#include "ZentraCocoaDisplay.h"
#include "ZentraCocoaKeyboard.h"
#include "ZentraCocoaStreamingStatus.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScrollBar>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace skyloom::test {
namespace {

using simulator::StreamingInstanceDisplay;
using simulator::StreamingInstanceServer;
using zentra::ZentraCocoaDisplay;
using zentra::ZentraCocoaDisplayHead;
using zentra::ZentraCocoaDisplayLayout;
using zentra::ZentraCocoaDisplayMapping;

simulator::StreamingInstanceOptions smallCaps() {
    auto options = LoopbackInstance::defaultOptions();
    options.maxHeadWidth = 600;
    options.maxHeadHeight = 400;
    options.maxHeads = 2;
    return options;
}

QColor pixel(QWidget& widget, int x, int y) {
    return widget.grab().toImage().pixelColor(x, y);
}

// A connected client whose display has received the instance's answer to a three-head request: two heads, the
// first narrowed to the widest head the instance shows.
class ZentraCocoaDisplaySession : public testing::Test {
protected:
    void SetUp() override {
        client = instance.makeClient();
        ASSERT_TRUE(client);
        display = client->display();
        observation =
            display->observeLayout([this](const auto&, const std::optional<ZentraCocoaDisplayLayout>& layout) {
                std::lock_guard lock(mutex);
                layouts.push_back(layout);
            });
        ASSERT_TRUE(probe.connect(*client));
        ASSERT_TRUE(display->requestLayout(
            *ZentraCocoaDisplayLayout::initWith({ZentraCocoaDisplayHead("left", true, 0, 0, 640, 360, 96),
                                                 ZentraCocoaDisplayHead("right", false, 640, 0, 320, 240, 96),
                                                 ZentraCocoaDisplayHead("third", false, 960, 0, 320, 240, 96)})));
        ASSERT_TRUE(waitUntil([this] { return layoutCount() == 1; }));
        for (auto* widget : {&left, &right}) {
            widget->resize(300, 200);
            widget->show();
        }
    }

    size_t layoutCount() {
        std::lock_guard lock(mutex);
        return layouts.size();
    }

    LoopbackInstance instance{LoopbackInstance::Certificate::Trusted, smallCaps()};
    std::shared_ptr<zentra::ZentraCocoaClient> client;
    std::shared_ptr<ZentraCocoaDisplay> display;
    std::shared_ptr<zentra::ZentraCocoaObservation> observation;
    ConnectProbe probe;
    std::mutex mutex;
    std::vector<std::optional<ZentraCocoaDisplayLayout>> layouts;
    QWidget left;
    QWidget right;
};

TEST_F(ZentraCocoaDisplaySession, AnswersTheRequestWithinItsCapsAndRepeatsAnEqualAnswer) {
    EXPECT_EQ(display->caps(), (zentra::ZentraCocoaDisplayCaps{600, 400, 2}));
    const auto answered = display->layout();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->heads(),
              (QList<ZentraCocoaDisplayHead>{ZentraCocoaDisplayHead("left", true, 0, 0, 600, 360, 96),
                                             ZentraCocoaDisplayHead("right", false, 640, 0, 320, 240, 96)}));

    ASSERT_TRUE(display->requestLayout(*answered));
    ASSERT_TRUE(waitUntil([this] { return layoutCount() == 2; }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(layouts.at(1), answered);
}

TEST_F(ZentraCocoaDisplaySession, DrawsEachHeadIntoItsWidgetUntilUnmapped) {
    EXPECT_EQ(display->displayStatus(), zentra::StreamingStatusAvailable);
    ASSERT_FALSE(display->map({ZentraCocoaDisplayMapping(&left, 0), ZentraCocoaDisplayMapping(&right, 1)}));

    // Scaled to fit: a 600x360 head in a 300x200 widget fills its width and leaves bands above and below.
    ASSERT_TRUE(waitUntil([&] { return pixel(left, 250, 150) == StreamingInstanceDisplay::headColor(0); }));
    ASSERT_TRUE(waitUntil([&] { return pixel(right, 250, 150) == StreamingInstanceDisplay::headColor(1); }));
    EXPECT_EQ(pixel(left, 150, 5), QColor(Qt::black));
    EXPECT_EQ(display->displayStatus(), zentra::StreamingStatusActive);
    EXPECT_GT(client->info().statistics.connectToFirstFrameDuration, 0);
    ASSERT_TRUE(waitUntil([&] { return client->info().statistics.fps >= 5; }));

    // Not scaled: pixel for pixel from the top left; the widget's rest stays black.
    display->setImageScaling(ZentraCocoaDisplay::ImageScalingNone);
    right.resize(400, 300);
    ASSERT_TRUE(waitUntil([&] { return pixel(right, 310, 230) == StreamingInstanceDisplay::headColor(1); }));
    EXPECT_EQ(pixel(right, 330, 250), QColor(Qt::black));

    ASSERT_FALSE(display->map({}));
    ASSERT_TRUE(waitUntil([&] { return pixel(left, 250, 150) != StreamingInstanceDisplay::headColor(0); }));
    EXPECT_EQ(pixel(left, 250, 150), left.palette().color(QPalette::Window));
    ASSERT_TRUE(waitUntil([&] { return client->info().statistics.fps == 0; }));
}

// The instance draws every shown head whole again for a new mapping or streaming mode. A layout answered again as it
// was is mapped again onto the same widgets, and the viewer sets the streaming mode in force once streaming starts:
// neither has the heads drawn anew, and the widgets keep their pictures. The answer to a last request tells that the
// instance has read everything sent before it.
TEST_F(ZentraCocoaDisplaySession, TheMappingAndModeInForceAgainLeaveTheInstancesPicturesAsTheyAre) {
    QSignalSpy startedOver(&instance.server(), &StreamingInstanceServer::headsStartedOver);
    const QList<ZentraCocoaDisplayMapping> mappings{ZentraCocoaDisplayMapping(&left, 0),
                                                    ZentraCocoaDisplayMapping(&right, 1)};
    ASSERT_FALSE(display->map(mappings));
    ASSERT_TRUE(waitUntil([&] { return pixel(left, 250, 150) == StreamingInstanceDisplay::headColor(0); }));
    ASSERT_EQ(startedOver.size(), 1);

    display->setStreamingMode(display->streamingMode());
    ASSERT_TRUE(display->requestLayout(*display->layout()));
    ASSERT_TRUE(waitUntil([this] { return layoutCount() == 2; }));
    ASSERT_FALSE(display->map(mappings));
    EXPECT_EQ(pixel(left, 250, 150), StreamingInstanceDisplay::headColor(0)) << "the picture stays";
    ASSERT_TRUE(display->requestLayout(*display->layout()));
    ASSERT_TRUE(waitUntil([this] { return layoutCount() == 3; }));
    EXPECT_EQ(startedOver.size(), 1);

    // A mapping that changes, or another mode, has them drawn anew.
    ASSERT_FALSE(display->map({ZentraCocoaDisplayMapping(&left, 1), ZentraCocoaDisplayMapping(&right, 0)}));
    display->setStreamingMode(ZentraCocoaDisplay::StreamingModeBestResponsiveness);
    EXPECT_TRUE(waitUntil([&] { return startedOver.size() == 3; }));
}

// A new connection's instance knows no mapping: the same widgets mapped onto the same heads again are sent whole,
// and the pictures come again.
TEST_F(ZentraCocoaDisplaySession, TheSameMappingOnANewConnectionIsSentWhole) {
    QSignalSpy startedOver(&instance.server(), &StreamingInstanceServer::headsStartedOver);
    const QList<ZentraCocoaDisplayMapping> mappings{ZentraCocoaDisplayMapping(&left, 0),
                                                    ZentraCocoaDisplayMapping(&right, 1)};
    const auto answered = display->layout();
    ASSERT_TRUE(answered);
    ASSERT_FALSE(display->map(mappings));
    ASSERT_TRUE(waitUntil([&] { return startedOver.size() == 1; }));

    client->disconnect();
    ASSERT_TRUE(probe.waitForDisconnections(1));
    ASSERT_TRUE(waitUntil([&] { return client->info().statistics.fps == 0; }));
    ASSERT_TRUE(probe.connect(*client));
    ASSERT_TRUE(display->requestLayout(*answered));
    ASSERT_TRUE(waitUntil([&] { return display->layout() == answered; }));
    ASSERT_FALSE(display->map(mappings));
    EXPECT_TRUE(waitUntil([&] { return startedOver.size() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return client->info().statistics.fps >= 5; }));
}

// Ends the connection as the display takes the widget over: after the display read the layout it maps, before it
// records the mapping.
class EndsTheConnectionWhenMapped : public QWidget {
public:
    std::function<void()> onMapped;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::MouseTrackingChange && hasMouseTracking() && onMapped) {
            std::exchange(onMapped, nullptr)();
        }
        return QWidget::event(event);
    }
};

// A mapping made while its connection ends belongs to that connection: the next connection's identical layout is
// sent whole, else its window stays black.
TEST_F(ZentraCocoaDisplaySession, AMappingMadeWhileTheConnectionEndsIsSentWholeOnTheNext) {
    EndsTheConnectionWhenMapped widget;
    widget.resize(300, 200);
    widget.show();
    const QList<ZentraCocoaDisplayMapping> mappings{ZentraCocoaDisplayMapping(&widget, 0)};
    const auto answered = display->layout();
    ASSERT_TRUE(answered);
    bool ended = false;
    widget.onMapped = [&] {
        client->disconnect();
        ended = probe.waitForDisconnections(1) &&
                waitUntil([&] { return display->displayStatus() == zentra::StreamingStatusNotAvailable; });
    };
    ASSERT_FALSE(display->map(mappings));
    ASSERT_TRUE(ended);

    ASSERT_TRUE(probe.connect(*client));
    ASSERT_TRUE(display->requestLayout(*answered));
    ASSERT_TRUE(waitUntil([&] { return display->layout() == answered; }));
    QSignalSpy startedOver(&instance.server(), &StreamingInstanceServer::headsStartedOver);
    ASSERT_FALSE(display->map(mappings));
    EXPECT_TRUE(waitUntil([&] { return startedOver.size() == 1; })) << "the mapping reached the new connection";
    EXPECT_TRUE(waitUntil([&] { return pixel(widget, 250, 150) == StreamingInstanceDisplay::headColor(0); }));
}

TEST_F(ZentraCocoaDisplaySession, RefusesUnusableMappingsAndKeepsTheCurrentOne) {
    ASSERT_FALSE(display->map({ZentraCocoaDisplayMapping(&left, 0)}));
    QWidget gone;
    struct Case {
        const char* what;
        QList<ZentraCocoaDisplayMapping> mappings;
    };
    const std::vector<Case> cases{
        {"head beyond the layout", {ZentraCocoaDisplayMapping(&right, 2)}},
        {"no widget", {ZentraCocoaDisplayMapping(nullptr, 0)}},
        {"a widget twice", {ZentraCocoaDisplayMapping(&right, 0), ZentraCocoaDisplayMapping(&right, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto error = display->map(c.mappings);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), static_cast<qint64>(zentra::ZentraCocoaErrorCode::InvalidArgument));
    }
    std::optional<zentra::ZentraCocoaError> offMain;
    std::thread([&] { offMain = display->map({}); }).join();
    EXPECT_TRUE(offMain);

    ASSERT_TRUE(waitUntil([&] { return pixel(left, 250, 150) == StreamingInstanceDisplay::headColor(0); }));
    EXPECT_NE(pixel(right, 250, 150), StreamingInstanceDisplay::headColor(1));
}

TEST_F(ZentraCocoaDisplaySession, SendsInputInHeadPixelsAndKeepsLocalShortcuts) {
    QSignalSpy keys(&instance.server(), &StreamingInstanceServer::keyEventReceived);
    QSignalSpy pointer(&instance.server(), &StreamingInstanceServer::pointerEventReceived);
    std::atomic<int> localPresses = 0;
    client->keyboard()->registerShortcut(zentra::ZentraCocoaShortcut({{"Shift", 4}, {"Alt", 4}, {"F3", 4}}),
                                         [&] { ++localPresses; });
    right.resize(640, 480);
    ASSERT_FALSE(display->map({ZentraCocoaDisplayMapping(&right, 1)}));

    QTest::keyClick(&right, Qt::Key_A);
    QTest::keyClick(&right, Qt::Key_F3, Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(&right, Qt::Key_Return, Qt::ControlModifier);
    // Modifier keys reach the instance as keys of their own; only the kept combination's key stays local.
    const auto plainKeys = [&] {
        QList<QVariantList> found;
        for (const auto& event : keys) {
            if (!QStringList{"Control", "Alt", "Shift"}.contains(event.at(1).toString())) {
                found.append(event);
            }
        }
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return plainKeys().size() == 4 && localPresses == 1; }));
    const QList<QVariantList> expectedKeys{{1, "A", true}, {1, "A", false}, {1, "Enter", true}, {1, "Enter", false}};
    EXPECT_EQ(plainKeys(), expectedKeys);

    // The 320x240 head fills the 640x480 widget: widget pixels are halved.
    PlatformPointer mouse(right.windowHandle());
    mouse.click(QPointF(100, 50));
    mouse.setModifiers(Qt::ControlModifier);
    mouse.click(QPointF(640 - 1, 480 - 1));
    const auto clicks = [&] {
        QList<QVariantList> found;
        for (const auto& event : pointer) {
            if (event.at(1) != QStringLiteral("move")) {
                found.append(event);
            }
        }
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return clicks().size() == 4; }));
    const QList<QVariantList> expectedClicks{{1, "press", 50, 25, "left"},
                                             {1, "release", 50, 25, "left"},
                                             {1, "press", 319, 239, "right"},
                                             {1, "release", 319, 239, "right"}};
    EXPECT_EQ(clicks(), expectedClicks);
}

using ZentraCocoaDisplayOnScaledScreens = ZentraCocoaDisplaySession;

// A session's head of the view's size, in logical pixels, shown in a window laid out as the streaming window on the
// screen of the ratio, and what the instance hears of the pointer from then on, as "action x y button".
class StreamedLikeTheStreamingWindow {
public:
    StreamedLikeTheStreamingWindow(std::shared_ptr<ZentraCocoaDisplay> display, StreamingInstanceServer& server,
                                   std::function<size_t()> layoutCount, qreal ratio, QSize viewSize)
        : fDisplay(std::move(display)), fServer(server), fLayoutCount(std::move(layoutCount)), fRatio(ratio),
          fShown(viewSize) {}

    // Shows the window and maps its view once the instance answered the layout.
    testing::AssertionResult start() {
        const auto answered = fLayoutCount();
        fDisplay->setImageScaling(ZentraCocoaDisplay::ImageScalingNone);
        const auto head = fShown.view->size();
        fDisplay->requestLayout(*ZentraCocoaDisplayLayout::initWith({ZentraCocoaDisplayHead(
            "only", true, 0, 0, static_cast<quint32>(head.width()), static_cast<quint32>(head.height()), 96)}));
        if (!waitUntil([&] { return fLayoutCount() > answered; })) {
            return testing::AssertionFailure() << "no layout";
        }
        auto* screen = screenAtRatio(fRatio);
        fShown.window.setScreen(screen);
        fShown.window.move(screen->geometry().topLeft() + QPoint(20, 20));
        fShown.window.show();
        fShown.window.activateWindow();
        if (!QTest::qWaitForWindowExposed(&fShown.window) ||
            !qFuzzyCompare(fShown.window.windowHandle()->devicePixelRatio(), fRatio) ||
            !waitUntil([&] { return QApplication::activeWindow() == &fShown.window; })) {
            return testing::AssertionFailure() << "not shown active at " << fRatio;
        }
        FrameworkLog log;
        if (fDisplay->map({ZentraCocoaDisplayMapping(fShown.view, 0)})) {
            return testing::AssertionFailure() << "not mapped";
        }
        const auto painted = QStringLiteral("painted its first picture (%1x%2)").arg(head.width()).arg(head.height());
        if (!waitUntil([&] { return !log.lines().filter(painted).isEmpty(); })) {
            return testing::AssertionFailure() << "no picture";
        }
        QObject::connect(&fServer, &StreamingInstanceServer::pointerEventReceived, &fReceiver,
                         [this](int, const QString& action, int x, int y, const QString& button) {
                             fHeard.append(QStringLiteral("%1 %2 %3 %4").arg(action).arg(x).arg(y).arg(button));
                         });
        return testing::AssertionSuccess();
    }

    // What the instance heard, up to two marker moves that the pointer makes last near the view's first visible pixel:
    // one connection keeps the order.
    std::string heard() {
        // Pixels that no case moves to: a move to where the pointer is already is no move. The two are a whole
        // picture pixel apart, so that the second is not taken for the first when the first arrives alone.
        const auto last = shown().visibleDevicePixels(fRatio).topLeft() + QPoint(3, 3);
        const auto first = last + QPoint(static_cast<int>(std::ceil(fRatio)), 0);
        const QStringList markers{move(first), move(last)};
        pointer().move(first);
        pointer().move(last);
        if (!waitUntil([&] { return fHeard.size() >= 2 && fHeard.mid(fHeard.size() - 2) == markers; })) {
            return "not the moves last made: " + fHeard.join(", ").toStdString();
        }
        auto heard = fHeard.mid(0, fHeard.size() - 2).join(", ").toStdString();
        fHeard.clear();
        return heard;
    }

    QString move(QPoint device) const { return heardAs("move", device, "none"); }
    QString press(QPoint device, const char* button = "left") const { return heardAs("press", device, button); }
    QString release(QPoint device, const char* button = "left") const { return heardAs("release", device, button); }
    QString wheel(QPoint device) const { return heardAs("wheel", device, "none"); }

    PlatformPointer& pointer() {
        if (!fPointer) {
            fPointer.emplace(fShown.window.windowHandle());
        }
        return *fPointer;
    }
    StreamingLikeWindow& shown() { return fShown; }
    ~StreamedLikeTheStreamingWindow() { fDisplay->map({}); }

private:
    QString heardAs(const char* action, QPoint device, const char* button) const {
        const auto at = fShown.pictureUnder(device, fRatio);
        return QStringLiteral("%1 %2 %3 %4").arg(action).arg(at.x()).arg(at.y()).arg(button);
    }

    std::shared_ptr<ZentraCocoaDisplay> fDisplay;
    StreamingInstanceServer& fServer;
    std::function<size_t()> fLayoutCount;
    const qreal fRatio;
    StreamingLikeWindow fShown;
    std::optional<PlatformPointer> fPointer;
    QObject fReceiver;
    QStringList fHeard;
};

// The platform gives a pointer on device pixel d as d / ratio, which the toolkit rounds to whole logical pixels for
// the window's widgets. At every ratio, each device pixel of the view's visible part, and no other, reaches the
// instance as the picture pixel drawn under it, to the view's last device row and column; a wheel turned there is at
// the same place.
TEST_F(ZentraCocoaDisplayOnScaledScreens, EachDevicePixelOfTheVisibleViewIsThePicturePixelUnderIt) {
    SKYLOOM_SKIP_WITHOUT_SCALED_SCREENS();
    for (const auto ratio : kScaledScreenRatios) {
        SCOPED_TRACE(ratio);
        // Odd sizes: centred in the scroll area, the view's edges fall between device pixels at every fractional ratio.
        StreamedLikeTheStreamingWindow streamed(
            display, instance.server(), [this] { return layoutCount(); }, ratio, QSize(161, 121));
        ASSERT_TRUE(streamed.start());
        const auto visible = streamed.shown().visibleDevicePixels(ratio);
        auto& pointer = streamed.pointer();
        QStringList expected;
        const auto moveOver = [&](QPoint from, QPoint step, int count) {
            for (int index = -1; index <= count; ++index) {
                const auto device = from + step * index;
                pointer.move(device);
                if (visible.contains(device)) {
                    expected << streamed.move(device);
                }
            }
        };
        moveOver(visible.topLeft(), QPoint(1, 0), visible.width());
        moveOver(visible.bottomLeft(), QPoint(1, 0), visible.width());
        moveOver(visible.topLeft(), QPoint(0, 1), visible.height());
        moveOver(visible.topRight(), QPoint(0, 1), visible.height());
        pointer.wheel(visible.bottomRight(), 120);
        expected << streamed.wheel(visible.bottomRight());
        EXPECT_EQ(streamed.heard(), expected.join(", ").toStdString());
    }
}

// Only a press on the view's visible part reaches the session, and then whole, wherever the pointer goes until the
// release; the session gets the release too when a modal question or another window takes the pointer meanwhile.
// Buttons the wire has no name for stay local.
TEST_F(ZentraCocoaDisplayOnScaledScreens, OnlyWhatStartsOnTheVisiblePictureReachesTheSession) {
    SKYLOOM_SKIP_WITHOUT_SCALED_SCREENS();
    for (const auto ratio : kScaledScreenRatios) {
        SCOPED_TRACE(ratio);
        StreamedLikeTheStreamingWindow streamed(
            display, instance.server(), [this] { return layoutCount(); }, ratio, QSize(300, 400));
        ASSERT_TRUE(streamed.start());
        auto& shown = streamed.shown();
        int filesPicked = 0;
        QObject::connect(shown.files, &QAction::triggered, &shown.window, [&] { ++filesPicked; });
        // Scrolled to the bottom, once the window's layout on the new screen has settled: the view reaches under the
        // toolbar.
        auto* scrollBar = shown.scroll->verticalScrollBar();
        QPoint origin;
        ASSERT_TRUE(waitUntil([&] {
            scrollBar->setValue(scrollBar->maximum());
            QCoreApplication::sendPostedEvents();
            return std::exchange(origin, shown.viewOrigin()) == shown.viewOrigin() &&
                   scrollBar->value() == scrollBar->maximum();
        }));
        ASSERT_LT(shown.viewOrigin().y(), shown.toolbar->geometry().bottom());
        const auto visible = shown.visibleDevicePixels(ratio);
        const auto toolbar = shown.toolbarDevicePixels(ratio);
        const auto onToolbar = [&](QWidget* item) {
            return (QPointF(item->mapTo(&shown.window, item->rect().center())) * ratio).toPoint();
        };
        const auto filesButton = onToolbar(shown.toolbar->widgetForAction(shown.files));
        const auto disabledButton = onToolbar(shown.toolbar->widgetForAction(shown.disabled));
        // Over the view, clear of the scroll bar, whose top the toolkit would give the toolbar's last device row to.
        const QPoint emptyToolbar(visible.right() - 10, toolbar.center().y());
        const QPoint toolbarLastRow(emptyToolbar.x(), toolbar.bottom());
        const auto middle = visible.center();
        const QPoint beyond(visible.right() + 40, visible.bottom() + 40);
        auto& pointer = streamed.pointer();
        QMessageBox question(QMessageBox::Question, QStringLiteral("Disconnect?"), QStringLiteral("Disconnect?"),
                             QMessageBox::Ok, &shown.window);
        QWidget elsewhere;

        struct Case {
            const char* what;
            std::function<void()> act;
            QStringList expected;
        };
        const std::vector<Case> cases{
            {"a click on the toolbar's empty part, over the view scrolled under it",
             [&] { pointer.click(emptyToolbar); },
             {}},
            {"a click on a disabled item", [&] { pointer.click(disabledButton); }, {}},
            {"a click on the toolbar's last device row", [&] { pointer.click(toolbarLastRow); }, {}},
            {"a press on the toolbar, dragged over the picture and released there",
             [&] {
                 pointer.move(filesButton);
                 pointer.press(filesButton);
                 pointer.move(middle);
                 pointer.move(visible.bottomRight());
                 pointer.release(visible.bottomRight());
             },
             {}},
            {"a press on the picture's first visible row, dragged over the toolbar and beyond the window",
             [&] {
                 pointer.move(visible.topLeft());
                 pointer.press(visible.topLeft());
                 pointer.move(emptyToolbar);
                 pointer.move(beyond);
                 pointer.release(beyond);
             },
             {streamed.move(visible.topLeft()), streamed.press(visible.topLeft()), streamed.move(emptyToolbar),
              streamed.move(beyond), streamed.release(beyond)}},
            {"a press on the view's last device pixel, then a modal question",
             [&] {
                 pointer.move(visible.bottomRight());
                 pointer.press(visible.bottomRight());
                 question.open();
                 pointer.release(visible.bottomRight());
                 question.accept();
             },
             {streamed.move(visible.bottomRight()), streamed.press(visible.bottomRight()),
              streamed.release(visible.bottomRight())}},
            {"a right press on the picture, then another window becomes active",
             [&] {
                 shown.window.activateWindow();
                 ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &shown.window; }));
                 pointer.move(middle);
                 pointer.press(middle, Qt::RightButton);
                 elsewhere.show();
                 QWindowSystemInterface::handleWindowActivated(elsewhere.windowHandle());
                 QWindowSystemInterface::flushWindowSystemEvents();
                 elsewhere.hide();
                 pointer.release(middle, Qt::RightButton);
             },
             {streamed.move(middle), streamed.press(middle, "right"), streamed.release(middle, "right")}},
            {"the back button held over the picture, then forward clicked there",
             [&] {
                 pointer.move(middle);
                 pointer.press(middle, Qt::BackButton);
                 pointer.move(visible.bottomRight());
                 pointer.release(visible.bottomRight(), Qt::BackButton);
                 pointer.press(visible.bottomRight(), Qt::ForwardButton);
                 pointer.release(visible.bottomRight(), Qt::ForwardButton);
             },
             {streamed.move(middle)}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            c.act();
            EXPECT_EQ(streamed.heard(), c.expected.join(", ").toStdString());
        }
        // The toolbar still works, and its click is its own.
        filesPicked = 0;
        pointer.click(filesButton);
        EXPECT_EQ(filesPicked, 1);
        EXPECT_EQ(streamed.heard(), "");
    }
}

// What the instance hears of a head's keys and buttons, as "press A" or "release right 50 25", and of combinations
// the keyboard triggers, as "combination Shift+F3".
class InputHeard {
public:
    explicit InputHeard(StreamingInstanceServer& server) {
        QObject::connect(&server, &StreamingInstanceServer::keyCombinationReceived, &fReceiver,
                         [this](const QStringList& keys) { fHeard.append("combination " + keys.join('+')); });
        QObject::connect(
            &server, &StreamingInstanceServer::keyEventReceived, &fReceiver,
            [this](int, const QString& key, bool pressed) { fHeard.append((pressed ? "press " : "release ") + key); });
        QObject::connect(&server, &StreamingInstanceServer::pointerEventReceived, &fReceiver,
                         [this](int, const QString& action, int x, int y, const QString& button) {
                             if (action != QStringLiteral("move")) {
                                 fHeard.append(QStringLiteral("%1 %2 %3 %4").arg(action, button).arg(x).arg(y));
                             }
                         });
    }

    QStringList heard() const { return fHeard; }
    void clear() { fHeard.clear(); }
    bool waitFor(qsizetype count) const {
        return waitUntil([&] { return fHeard.size() >= count; });
    }

private:
    QObject fReceiver;
    QStringList fHeard;
};

// A client of the session on a new connection, as each reconnect attempt makes one, with the head's widget mapped onto
// the layout in force before.
struct NextConnection {
    std::shared_ptr<zentra::ZentraCocoaClient> client;
    ConnectProbe probe;

    testing::AssertionResult connect(LoopbackInstance& instance, const ZentraCocoaDisplayLayout& layout,
                                     QWidget& widget, quint64 head) {
        client = instance.makeClient();
        if (!client || !probe.connect(*client)) {
            return testing::AssertionFailure() << "not connected";
        }
        const auto display = client->display();
        display->requestLayout(layout);
        if (!waitUntil([&] { return display->layout() == layout; })) {
            return testing::AssertionFailure() << "no layout";
        }
        if (display->map({ZentraCocoaDisplayMapping(&widget, head)})) {
            return testing::AssertionFailure() << "not mapped";
        }
        return testing::AssertionSuccess();
    }
};

// The session holds A and the right button pressed through head 1, shown in a widget, as the instance heard.
class ZentraCocoaHeldInputSession : public ZentraCocoaDisplaySession {
protected:
    void SetUp() override {
        ZentraCocoaDisplaySession::SetUp();
        layout = display->layout();
        ASSERT_TRUE(layout);
        right.resize(640, 480);
        ASSERT_FALSE(display->map({ZentraCocoaDisplayMapping(&right, 1)}));
        input = std::make_unique<InputHeard>(instance.server());
        mouse = std::make_unique<PlatformPointer>(right.windowHandle());
        QTest::keyPress(&right, Qt::Key_A);
        mouse->press(QPointF(100, 50), Qt::RightButton);
        ASSERT_TRUE(input->waitFor(2));
    }

    std::optional<ZentraCocoaDisplayLayout> layout;
    std::unique_ptr<InputHeard> input;
    std::unique_ptr<PlatformPointer> mouse;
};

// The connection drops while the session holds a key and a button pressed through a head. The instance keeps the
// session, where they would stay held: the key's real release, which comes before the head goes, and the head's
// going with its connection's display, as the adapter lets it go, owe the session their releases. The session's next
// connection, a new client's, sends them before anything else, and the button's real release over the new head stays
// local.
TEST_F(ZentraCocoaHeldInputSession, WhatTheSessionHeldWhenItsConnectionDroppedIsReleasedFirstOnTheNext) {
    instance.server().dropConnections();
    ASSERT_TRUE(probe.waitForDisconnections(1));
    QTest::keyRelease(&right, Qt::Key_A);
    ASSERT_FALSE(display->map({}));

    NextConnection next;
    ASSERT_TRUE(next.connect(instance, *layout, right, 1));
    mouse->release(QPointF(100, 50), Qt::RightButton);
    QTest::keyClick(&right, Qt::Key_B);
    ASSERT_TRUE(input->waitFor(6)) << input->heard().join(", ").toStdString();
    EXPECT_EQ(input->heard().join(", ").toStdString(),
              "press A, press right 50 25, release A, release right 50 25, press B, release B");
}

// A release made once the network has gone silent, before the client can know it, is written into a connection that
// no longer carries anything: the instance never reads it. Until the instance shows that it read a release (its
// answer to the ping that follows it), the release stays owed, and the session's next connection sends it first.
TEST_F(ZentraCocoaHeldInputSession, AReleaseMadeAfterTheNetworkWentSilentIsSentAgainOnTheNextConnection) {
    instance.server().setSilent(true);
    QTest::keyRelease(&right, Qt::Key_A);
    mouse->release(QPointF(100, 50), Qt::RightButton);
    ASSERT_TRUE(drainWorker());
    // The network fails for good: what the instance had not read is lost with the connection.
    instance.server().dropConnections();
    ASSERT_TRUE(probe.waitForDisconnections(1));
    ASSERT_FALSE(display->map({}));

    NextConnection next;
    ASSERT_TRUE(next.connect(instance, *layout, right, 1));
    QTest::keyClick(&right, Qt::Key_B);
    ASSERT_TRUE(input->waitFor(6)) << input->heard().join(", ").toStdString();
    EXPECT_EQ(input->heard().join(", ").toStdString(),
              "press A, press right 50 25, release A, release right 50 25, press B, release B");
}

// Releases owed to a session are not its instance's to hear on another session's connection; they wait for the
// session's own next connection, whatever other session connects meanwhile.
TEST_F(ZentraCocoaDisplaySession, AnotherSessionsConnectionIsOwedNothing) {
    const auto layout = display->layout();
    ASSERT_TRUE(layout);
    ASSERT_FALSE(display->map({ZentraCocoaDisplayMapping(&right, 1)}));
    InputHeard input(instance.server());
    QTest::keyPress(&right, Qt::Key_A);
    ASSERT_TRUE(input.waitFor(1));
    instance.server().dropConnections();
    ASSERT_TRUE(probe.waitForDisconnections(1));
    ASSERT_FALSE(display->map({}));

    auto options = LoopbackInstance::defaultOptions();
    options.sessionId = QStringLiteral("another-session");
    LoopbackInstance another(LoopbackInstance::Certificate::Trusted, options);
    InputHeard anotherInput(another.server());
    const auto anotherClient = another.makeClient();
    ConnectProbe anotherProbe;
    ASSERT_TRUE(anotherProbe.connect(*anotherClient, std::nullopt,
                                     LoopbackInstance::target(LoopbackInstance::kToken, options.sessionId)));
    NextConnection next;
    ASSERT_TRUE(next.connect(instance, *layout, right, 1));
    // One connection keeps the order: what is sent last on each arrives after anything owed.
    ASSERT_TRUE(anotherClient->keyboard()->triggerShortcut(zentra::ZentraCocoaShortcut({{"Shift", 4}, {"F3", 4}})));
    QTest::keyClick(&right, Qt::Key_B);
    ASSERT_TRUE(anotherInput.waitFor(1));
    ASSERT_TRUE(input.waitFor(4));
    EXPECT_EQ(anotherInput.heard().join(", ").toStdString(), "combination Shift+F3");
    EXPECT_EQ(input.heard().join(", ").toStdString(), "press A, release A, press B, release B");
}

// A tablet, a touch screen or Wayland's pointer gives positions between device pixels, which the platform hands the
// window as they are: each is the device pixel that contains it, on the view's first and last columns and first row
// however near their edges, and one on the toolbar's last device row, right above the view, never reaches the session
// however near the view it is.
TEST_F(ZentraCocoaDisplayOnScaledScreens, APositionBetweenDevicePixelsIsTheDevicePixelThatContainsIt) {
    SKYLOOM_SKIP_WITHOUT_SCALED_SCREENS();
    for (const auto ratio : kScaledScreenRatios) {
        SCOPED_TRACE(ratio);
        // Taller than the window: the view begins right below the toolbar, and its columns end in the scroll area.
        StreamedLikeTheStreamingWindow streamed(
            display, instance.server(), [this] { return layoutCount(); }, ratio, QSize(161, 400));
        ASSERT_TRUE(streamed.start());
        auto& shown = streamed.shown();
        const auto visible = shown.visibleDevicePixels(ratio);
        const auto toolbar = shown.toolbarDevicePixels(ratio);
        ASSERT_EQ(toolbar.bottom() + 1, visible.top());
        const auto containing = [](QPointF at) {
            return QPoint(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
        };
        auto& pointer = streamed.pointer();
        QStringList expected;
        for (const qreal fraction : {0.001, 0.25, 0.5, 0.75, 0.999}) {
            const auto x = visible.center().x() + fraction;
            const auto y = visible.center().y() + fraction;
            for (const auto& at : {QPointF(visible.left() - 1 + fraction, y), QPointF(visible.left() + fraction, y),
                                   QPointF(visible.right() + fraction, y), QPointF(visible.right() + 1 + fraction, y),
                                   QPointF(x, toolbar.bottom() + fraction), QPointF(x, visible.top() + fraction)}) {
                pointer.move(at);
                if (visible.contains(containing(at))) {
                    expected << streamed.move(containing(at));
                }
            }
        }
        EXPECT_EQ(streamed.heard(), expected.join(", ").toStdString()) << "of moves across the edges";

        // Apart by more than a double click's distance.
        const QPointF onToolbar(visible.center().x() - 20 + 0.5, toolbar.bottom() + 0.999);
        const QPointF firstRow(visible.center().x() + 20 + 0.5, visible.top() + 0.001);
        const QPointF lastColumn(visible.right() + 0.7, visible.center().y() + 0.7);
        pointer.click(onToolbar);
        pointer.click(firstRow);
        pointer.click(lastColumn);
        EXPECT_EQ(streamed.heard(),
                  QStringList({streamed.move(containing(firstRow)), streamed.press(containing(firstRow)),
                               streamed.release(containing(firstRow)), streamed.move(containing(lastColumn)),
                               streamed.press(containing(lastColumn)), streamed.release(containing(lastColumn))})
                      .join(", ")
                      .toStdString())
            << "of clicks on the toolbar's last device row, the view's first row and its last column";
    }
}

// An Escape that closed a local dialog over the session comes up in the session's window: its release, without a
// press the session saw, stays local.
TEST_F(ZentraCocoaDisplaySession, AReleaseWhosePressWentElsewhereStaysLocal) {
    QSignalSpy keys(&instance.server(), &StreamingInstanceServer::keyEventReceived);
    right.resize(640, 480);
    ASSERT_FALSE(display->map({ZentraCocoaDisplayMapping(&right, 1)}));

    QTest::keyRelease(&right, Qt::Key_Escape);
    QTest::keyClick(&right, Qt::Key_B);

    // One connection keeps the order: a release sent for Escape would come before B's.
    ASSERT_TRUE(waitUntil([&] { return !keys.isEmpty() && keys.last() == QVariantList{1, "B", false}; }));
    const QList<QVariantList> expectedKeys{{1, "B", true}, {1, "B", false}};
    EXPECT_EQ(QList<QVariantList>(keys.begin(), keys.end()), expectedKeys);
}

// A shortcut of the client's own window (which opens a local window, as the settings and the quit question do) keeps
// its keys, modifiers included, from the session; a head that loses the keyboard focus releases in the session every
// key it pressed there, since their releases go to another window; a modifier whose release a grab took is never sent,
// or released, once a key or click comes without it.
TEST_F(ZentraCocoaDisplaySession, KeysTheClientKeepsNeverReachTheSessionAndHeldKeysAreReleasedWhenFocusLeaves) {
    right.resize(640, 480);
    ASSERT_FALSE(display->map({ZentraCocoaDisplayMapping(&right, 1)}));
    QStringList received;
    QObject receiver;
    QObject::connect(
        &instance.server(), &StreamingInstanceServer::keyEventReceived, &receiver,
        [&](int, const QString& key, bool pressed) { received.append((pressed ? "press " : "release ") + key); });
    QObject::connect(&instance.server(), &StreamingInstanceServer::pointerEventReceived, &receiver,
                     [&](int, const QString& action, int, int, const QString& button) {
                         if (action != QStringLiteral("move")) {
                             received.append(action + " " + button);
                         }
                     });
    // A window holds the keyboard focus once the window system's activation has come.
    const auto showActive = [](QWidget& window) {
        window.show();
        window.activateWindow();
    };
    const auto isActive = [](QWidget& window) {
        return waitUntil([&] { return QApplication::activeWindow() == &window; });
    };
    QWidget elsewhere;
    elsewhere.resize(200, 100);
    QAction settings(QStringLiteral("Settings"));
    settings.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QAction quit(QStringLiteral("Quit"));
    quit.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q));
    for (auto* action : {&settings, &quit}) {
        QObject::connect(action, &QAction::triggered, &receiver, [&] { showActive(elsewhere); });
        right.addAction(action);
    }
    QDialog dialog(&right);
    auto* head = right.windowHandle();
    elsewhere.show();
    auto* other = elsewhere.windowHandle();

    struct Case {
        const char* what;
        std::function<void()> act;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"Ctrl+, opens a local window",
         [&] {
             QTest::keyPress(head, Qt::Key_Comma, Qt::ControlModifier);
             ASSERT_TRUE(isActive(elsewhere));
             QTest::keyRelease(other, Qt::Key_Comma, Qt::ControlModifier);
         },
         {}},
        {"Ctrl+Shift+Q opens a local window",
         [&] {
             QTest::keyPress(head, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
             ASSERT_TRUE(isActive(elsewhere));
             QTest::keyRelease(other, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
         },
         {}},
        {"another window comes while Ctrl+A is held",
         [&] {
             QTest::keyPress(head, Qt::Key_A, Qt::ControlModifier);
             showActive(elsewhere);
             ASSERT_TRUE(isActive(elsewhere));
             QTest::keyRelease(other, Qt::Key_A, Qt::ControlModifier);
         },
         {"press Control", "press A", "release A", "release Control"}},
        {"a local dialog opens while Shift+X is held",
         [&] {
             QTest::keyPress(head, Qt::Key_X, Qt::ShiftModifier);
             dialog.open();
             ASSERT_TRUE(isActive(dialog));
             dialog.reject();
         },
         {"press Shift", "press X", "release X", "release Shift"}},
        {"Shift alone is pressed and released",
         [&] { QTest::keyClick(head, Qt::Key_Shift); },
         {"press Shift", "release Shift"}},
        {"Shift is held for a click",
         [&] {
             QTest::keyPress(head, Qt::Key_Shift);
             PlatformPointer mouse(head);
             mouse.setModifiers(Qt::ShiftModifier);
             mouse.click(QPointF(100, 50));
             QTest::keyRelease(head, Qt::Key_Shift);
         },
         {"press Shift", "press left", "release left", "release Shift"}},
        // The window manager's grab of a desktop's shortcut takes its key and the modifiers' releases.
        {"a desktop's shortcut takes Meta and Shift, then a click",
         [&] {
             QTest::keyPress(head, Qt::Key_Meta);
             QTest::keyPress(head, Qt::Key_Shift, Qt::MetaModifier);
             // Away from the click before, which a click at the same place would make a double click of.
             PlatformPointer(head).click(QPointF(200, 100));
         },
         {"press left", "release left"}},
        {"a desktop's shortcut twice, then a key",
         [&] {
             for (int time = 0; time < 2; ++time) {
                 QTest::keyPress(head, Qt::Key_Meta);
                 QTest::keyPress(head, Qt::Key_Shift, Qt::MetaModifier);
             }
         },
         {}},
        {"Ctrl+A typed, the release of Control taken",
         [&] {
             QTest::keyPress(head, Qt::Key_A, Qt::ControlModifier);
             QTest::keyRelease(head, Qt::Key_A);
         },
         {"press Control", "press A", "release Control", "release A"}},
        // As the X server repeats a key held down while the view has the keyboard.
        {"A pressed again with no release between",
         [&] {
             QTest::keyPress(head, Qt::Key_A);
             QTest::keyPress(head, Qt::Key_A);
             QTest::keyRelease(head, Qt::Key_A);
         },
         {"press A", "press A", "release A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        elsewhere.hide();
        showActive(right);
        right.setFocus();
        ASSERT_TRUE(isActive(right));
        ASSERT_TRUE(right.hasFocus());
        received.clear();
        c.act();
        // One connection keeps the order: B, typed last, arrives after everything the case sent.
        showActive(right);
        ASSERT_TRUE(isActive(right));
        QTest::keyClick(head, Qt::Key_B);
        ASSERT_TRUE(waitUntil([&] { return !received.isEmpty() && received.last() == "release B"; }));
        const auto expected = c.expected + QStringList{"press B", "release B"};
        EXPECT_EQ(received.join(", ").toStdString(), expected.join(", ").toStdString());
    }
}

// A key event as the window system gives it: the toolkit's key, the keyboard's number for the key and its symbol in
// the keyboard's map, the modifiers held, the text, and whether the toolkit flagged it as a repeat.
struct PlatformKey {
    QEvent::Type type;
    int key;
    quint32 scanCode;
    quint32 symbol;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool repeat = false;
};

PlatformKey pressOf(int key, quint32 scanCode, quint32 symbol, Qt::KeyboardModifiers modifiers = {},
                    const QString& text = {}, bool repeat = false) {
    return {QEvent::KeyPress, key, scanCode, symbol, modifiers, text, repeat};
}

PlatformKey releaseOf(int key, quint32 scanCode, quint32 symbol, Qt::KeyboardModifiers modifiers = {},
                      const QString& text = {}, bool repeat = false) {
    return {QEvent::KeyRelease, key, scanCode, symbol, modifiers, text, repeat};
}

// The keys as the X server and the Wayland compositors give them, as a person types them: the session hears each
// modifier key by what it is, combinations of modifiers alone as they were pressed, a key held as repeated presses
// and one release, a release under the name of its press, and a dead key under a name of its own; a combination the
// compositor took (the toolkit gets its key's release alone) and one the client keeps leave nothing in the session.
TEST_F(ZentraCocoaDisplaySession, KeysReachTheSessionAsThePersonTypesThem) {
    right.resize(640, 480);
    ASSERT_FALSE(display->map({ZentraCocoaDisplayMapping(&right, 1)}));
    InputHeard input(instance.server());
    std::atomic<int> fullScreens = 0;
    client->keyboard()->registerShortcut(zentra::ZentraCocoaShortcut({{"Control", 4}, {"Alt", 4}, {"Enter", 4}}),
                                         [&] { ++fullScreens; });
    right.show();
    right.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &right; }));
    auto* head = right.windowHandle();

    // The keyboard's numbers and symbols of the keys typed.
    enum Code : quint32 { Digit1 = 10, Tab = 23, E = 26, Return = 36, Control = 37, A = 38, Grave = 49, Shift = 50 };
    enum : quint32 { Alt = 64, Left = 113, Down = 116, Super = 133 };
    enum Symbol : quint32 {
        ShiftL = 0xffe1,
        ControlL = 0xffe3,
        MetaL = 0xffe7,
        AltL = 0xffe9,
        SuperL = 0xffeb,
        IsoLeftTab = 0xfe20,
        DeadCircumflex = 0xfe52,
        TabSymbol = 0xff09,
        ReturnSymbol = 0xff0d,
        LeftSymbol = 0xff51,
        DownSymbol = 0xff54,
    };
    const auto shift = Qt::ShiftModifier;
    const auto alt = Qt::AltModifier;
    const auto control = Qt::ControlModifier;
    const auto meta = Qt::MetaModifier;
    const auto a = [](bool pressed, bool repeat = false) {
        return pressed ? pressOf(Qt::Key_A, A, 'a', {}, "a", repeat) : releaseOf(Qt::Key_A, A, 'a', {}, "a", repeat);
    };

    struct Case {
        const char* what;
        std::vector<PlatformKey> keys;
        QStringList expected;
        int fullScreens = 0;
    };
    const std::vector<Case> cases{
        {"Alt+Shift alone, as a session's input language is switched",
         {pressOf(Qt::Key_Alt, Alt, AltL, alt), pressOf(Qt::Key_Shift, Shift, ShiftL, alt | shift),
          releaseOf(Qt::Key_Shift, Shift, ShiftL, alt), releaseOf(Qt::Key_Alt, Alt, AltL)},
         {"press Alt", "press Shift", "release Shift", "release Alt"}},
        {"Shift, then the Alt key, which Shift makes Meta_L",
         {pressOf(Qt::Key_Shift, Shift, ShiftL, shift), pressOf(Qt::Key_Meta, Alt, MetaL, shift | meta),
          releaseOf(Qt::Key_Meta, Alt, MetaL, shift | alt | meta), releaseOf(Qt::Key_Shift, Shift, ShiftL)},
         {"press Shift", "press Alt", "release Alt", "release Shift"}},
        {"Shift, the Alt key and Tab",
         {pressOf(Qt::Key_Shift, Shift, ShiftL, shift), pressOf(Qt::Key_Meta, Alt, MetaL, shift | meta),
          pressOf(Qt::Key_Backtab, Tab, IsoLeftTab, shift | alt, "\t"),
          releaseOf(Qt::Key_Backtab, Tab, IsoLeftTab, shift | alt, "\t"),
          releaseOf(Qt::Key_Meta, Alt, MetaL, shift | alt | meta), releaseOf(Qt::Key_Shift, Shift, ShiftL, shift)},
         {"press Shift", "press Alt", "press Tab", "release Tab", "release Alt", "release Shift"}},
        {"Shift+1, Shift let up first",
         {pressOf(Qt::Key_Shift, Shift, ShiftL, shift), pressOf(Qt::Key_Exclam, Digit1, '!', shift, "!"),
          releaseOf(Qt::Key_Shift, Shift, ShiftL), releaseOf(Qt::Key_1, Digit1, '1', {}, "1")},
         {"press Shift", "press !", "release Shift", "release !"}},
        {"the Windows key tapped, which Wayland names Super_L",
         {pressOf(Qt::Key_Super_L, Super, SuperL), releaseOf(Qt::Key_Super_L, Super, SuperL, meta)},
         {"press Meta", "release Meta"}},
        {"a letter held, repeated by the toolkit",
         {a(true), a(false, true), a(true, true), a(false, true), a(true, true), a(false)},
         {"press A", "press A", "press A", "release A"}},
        {"a letter held, repeated by the X server as presses alone",
         {a(true), a(true), a(true), a(false)},
         {"press A", "press A", "press A", "release A"}},
        {"a dead key, then a letter",
         {pressOf(Qt::Key_Dead_Circumflex, Grave, DeadCircumflex),
          releaseOf(Qt::Key_Dead_Circumflex, Grave, DeadCircumflex), pressOf(Qt::Key_E, E, 'e', {}, "e"),
          releaseOf(Qt::Key_E, E, 'e', {}, "e")},
         {"press Dead_Circumflex", "release Dead_Circumflex", "press E", "release E"}},
        {"Ctrl+Alt+Down, which the compositor takes",
         {pressOf(Qt::Key_Control, Control, ControlL, control), pressOf(Qt::Key_Alt, Alt, AltL, control | alt),
          releaseOf(Qt::Key_Down, Down, DownSymbol, control | alt), releaseOf(Qt::Key_Alt, Alt, AltL, control),
          releaseOf(Qt::Key_Control, Control, ControlL)},
         {}},
        {"Super+Left, which the compositor takes",
         {pressOf(Qt::Key_Super_L, Super, SuperL), releaseOf(Qt::Key_Left, Left, LeftSymbol, meta),
          releaseOf(Qt::Key_Super_L, Super, SuperL, meta)},
         {}},
        {"Ctrl+Alt+Enter held, the client's own combination",
         {pressOf(Qt::Key_Control, Control, ControlL, control), pressOf(Qt::Key_Alt, Alt, AltL, control | alt),
          pressOf(Qt::Key_Return, Return, ReturnSymbol, control | alt, "\r"),
          pressOf(Qt::Key_Return, Return, ReturnSymbol, control | alt, "\r"),
          releaseOf(Qt::Key_Return, Return, ReturnSymbol, control | alt, "\r"),
          releaseOf(Qt::Key_Alt, Alt, AltL, control), releaseOf(Qt::Key_Control, Control, ControlL)},
         {},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(right.hasFocus());
        input.clear();
        fullScreens = 0;
        for (const auto& key : c.keys) {
            QWindowSystemInterface::handleExtendedKeyEvent(head, key.type, key.key, key.modifiers, key.scanCode,
                                                           key.symbol, 0, key.text, key.repeat);
            QWindowSystemInterface::flushWindowSystemEvents();
        }
        // One connection keeps the order: B, typed last, arrives after everything the case sent.
        QTest::keyClick(head, Qt::Key_B);
        ASSERT_TRUE(waitUntil([&] { return !input.heard().isEmpty() && input.heard().last() == "release B"; }));
        const auto expected = c.expected + QStringList{"press B", "release B"};
        EXPECT_EQ(input.heard().join(", ").toStdString(), expected.join(", ").toStdString());
        ASSERT_TRUE(drainWorker());
        EXPECT_EQ(fullScreens, c.fullScreens);
    }
}

TEST(ZentraCocoaDisplay, HasNoLayoutOrCapsWithoutAConnection) {
    LoopbackInstance instance;
    auto client = instance.makeClient();
    auto display = client->display();
    ConnectProbe probe;
    ASSERT_TRUE(probe.connect(*client));
    EXPECT_EQ(display->caps().max_heads, 4u);
    QWidget widget;
    EXPECT_TRUE(display->map({ZentraCocoaDisplayMapping(&widget, 0)})) << "no layout was received yet";

    client->disconnect();
    ASSERT_TRUE(probe.waitForDisconnections(1));
    EXPECT_EQ(display->caps(), zentra::ZentraCocoaDisplayCaps{});
    EXPECT_EQ(display->displayStatus(), zentra::StreamingStatusNotAvailable);
    EXPECT_FALSE(display->layout());
    EXPECT_FALSE(display->requestLayout(*ZentraCocoaDisplayLayout::initWith({})));
    EXPECT_FALSE(display->map({}));
}

} // namespace
} // namespace skyloom::test
