#include "LoopbackInstance.h"
#include "ScaledScreens.h"

#include "StreamingInstanceDisplay.h"
#include "ZentraCocoaClient.h"
#include "ZentraCocoaDisplay.h"
#include "ZentraCocoaKeyboard.h"
#include "ZentraCocoaStreamingStatus.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
    QTest::mouseClick(&right, Qt::LeftButton, {}, QPoint(100, 50));
    QTest::mouseClick(&right, Qt::LeftButton, Qt::ControlModifier, QPoint(640 - 1, 480 - 1));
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

// The platform gives a pointer on device pixel d as d / ratio, a division that may round down. At every ratio, each
// device pixel of the widget reaches the instance as the picture pixel under it: a head in device pixels gets d itself,
// a head in logical pixels the logical pixel the device pixel lies in; the widget's last device pixel is the picture's
// last pixel. A wheel turned there is at the same place.
TEST_F(ZentraCocoaDisplayOnScaledScreens, EachDevicePixelReachesTheInstanceAsThePicturePixelUnderIt) {
    if (!screenAtRatio(1.5)) {
        GTEST_SKIP() << "runs on the scaled screens";
    }
    const QSize view(160, 120);
    for (const auto ratio : kScaledScreenRatios) {
        for (const auto scaling : {ZentraCocoaDisplay::ImageScalingNone, ZentraCocoaDisplay::ImageScalingFit}) {
            SCOPED_TRACE(testing::Message() << ratio << (scaling ? " device pixels" : " logical pixels"));
            const auto head = scaling == ZentraCocoaDisplay::ImageScalingFit ? view * ratio : view;
            const auto answered = layoutCount();
            display->setImageScaling(scaling);
            ASSERT_TRUE(display->requestLayout(*ZentraCocoaDisplayLayout::initWith({ZentraCocoaDisplayHead(
                "only", true, 0, 0, static_cast<quint32>(head.width()), static_cast<quint32>(head.height()), 96)})));
            ASSERT_TRUE(waitUntil([&] { return layoutCount() > answered; }));
            QWidget widget;
            widget.resize(view);
            widget.move(screenAtRatio(1)->geometry().topLeft() + QPoint(20, 20));
            widget.show();
            FrameworkLog log;
            ASSERT_FALSE(display->map({ZentraCocoaDisplayMapping(&widget, 0)}));
            const auto painted =
                QStringLiteral("painted its first picture (%1x%2)").arg(head.width()).arg(head.height());
            ASSERT_TRUE(waitUntil([&] { return !log.lines().filter(painted).isEmpty(); }));
            ASSERT_TRUE(moveToScreen(widget, screenAtRatio(ratio)));

            QSignalSpy pointer(&instance.server(), &StreamingInstanceServer::pointerEventReceived);
            const auto pictureCoordinate = [&](int device) {
                return scaling == ZentraCocoaDisplay::ImageScalingFit
                           ? device
                           : static_cast<int>(std::floor((device + 0.5) / ratio));
            };
            const auto devicePixels = view * ratio;
            QList<QVariantList> expected;
            for (int d = 0; d < std::max(devicePixels.width(), devicePixels.height()); ++d) {
                const QPoint device(std::min(d, devicePixels.width() - 1), std::min(d, devicePixels.height() - 1));
                const auto position = QPointF(device) / ratio;
                QMouseEvent move(QEvent::MouseMove, position, widget.mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                                 Qt::NoModifier);
                QCoreApplication::sendEvent(&widget, &move);
                expected.append({"move", pictureCoordinate(device.x()), pictureCoordinate(device.y())});
            }
            const auto last = QPointF(devicePixels.width() - 1, devicePixels.height() - 1) / ratio;
            QWheelEvent wheel(last, widget.mapToGlobal(last), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&widget, &wheel);
            expected.append(
                {"wheel", pictureCoordinate(devicePixels.width() - 1), pictureCoordinate(devicePixels.height() - 1)});

            ASSERT_TRUE(waitUntil([&] { return pointer.size() == expected.size(); }));
            QList<QVariantList> received;
            for (const auto& event : pointer) {
                received.append({event.at(1), event.at(2), event.at(3)});
            }
            EXPECT_EQ(received, expected);
            ASSERT_FALSE(display->map({}));
        }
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
// key it pressed there, since their releases go to another window.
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
             QTest::mouseClick(&right, Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 50));
             QTest::keyRelease(head, Qt::Key_Shift);
         },
         {"press Shift", "press left", "release left", "release Shift"}},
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
