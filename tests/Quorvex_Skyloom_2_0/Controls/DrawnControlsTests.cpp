/*
 * Sends synthetic mouse events to FlatButton and CollectionViewItemBase widgets and checks the
 * resulting on state, clicks, colours, layout and drop shadow. Most button tests share a fixture
 * that delivers events straight to the button and then compares target colours and running
 * animations, so a fade can be checked without waiting for it. The tile test supplies its own
 * event times, which keeps click sequences independent of how fast the test runs. A QApplication
 * must exist before these tests create their widgets.
 */
#include "Controls/CollectionViewItemBase.h"
#include "Controls/FlatButton.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using Channel = FlatButton::Channel;

// A button whose on and off looks differ in every colour, on a white parent.
class FlatButtonTests : public testing::Test {
public:
    FlatButtonTests() {
        parent.resize(200, 100);
        parent.setAutoFillBackground(true);
        parent.setPalette(QPalette(Qt::white));
        button = new FlatButton("Press", &parent);
        // In the button's own coordinates this puts (10, 10) inside, while (300, 10) and (-5, 10)
        // fall outside its 160 by 60 area.
        button->setGeometry(20, 20, 160, 60);
        button->setButtonColor(Qt::black);
        button->setActiveButtonColor(Qt::red);
    }

    // Delivery is synchronous, so the button has handled the event when this returns and its state
    // can be checked at once. The buttons argument is the state after the event, which is why a
    // release passes NoButton.
    void send(QEvent::Type type, QPoint position, Qt::MouseButtons buttons) {
        QMouseEvent event(type, position, button->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
    void press() { send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton); }
    void release(QPoint at = {10, 10}) { send(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void dragTo(QPoint at) { send(QEvent::MouseMove, at, Qt::LeftButton); }

    // Owns the button through Qt's parent-child tree, so the raw pointer below needs no delete and
    // is valid as long as the parent lives.
    QWidget parent;
    FlatButton* button;
};

TEST_F(FlatButtonTests, PressSequences) {
    struct Case {
        const char* name;
        bool momentary;
        std::function<void(FlatButtonTests&)> gesture;
        bool endsOn;
        int clicks;
    };
    const Case cases[] = {
        {"momentary click", true, [](FlatButtonTests& t) { t.press(), t.release(); }, false, 1},
        {"toggle clicked once", false, [](FlatButtonTests& t) { t.press(), t.release(); }, true, 1},
        {"toggle clicked twice", false, [](FlatButtonTests& t) { t.press(), t.release(), t.press(), t.release(); },
         false, 2},
        {"momentary dragged out", true,
         [](FlatButtonTests& t) {
             t.press(), t.dragTo({300, 10}), t.release({300, 10});
         },
         false, 0},
        {"toggle dragged out", false,
         [](FlatButtonTests& t) {
             t.press(), t.dragTo({-5, 10}), t.release({-5, 10});
         },
         false, 0},
        {"dragged out and back", true,
         [](FlatButtonTests& t) {
             // Leaving the button ends the press for good: coming back and releasing inside gives
             // no click.
             t.press(), t.dragTo({300, 10}), t.dragTo({10, 10}), t.release();
         },
         false, 0},
    };
    for (const auto& c : cases) {
        // The rows share one button, and a toggle clicked once ends on, so the state is reset
        // before each gesture.
        button->setOnState(false);
        button->setMomentary(c.momentary);
        // Created after the reset, so it counts only the signals of this row's gesture.
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        c.gesture(*this);
        EXPECT_EQ(button->isOn(), c.endsOn) << c.name;
        EXPECT_EQ(clicked.count(), c.clicks) << c.name;
    }
}

TEST_F(FlatButtonTests, PressedMomentaryButtonShowsTheOnColoursUntilRelease) {
    press();
    EXPECT_TRUE(button->isOn());
    EXPECT_EQ(button->targetColor(Channel::background), QColor(Qt::red));
    EXPECT_EQ(button->shownColor(Channel::background), QColor(Qt::red)) << "the on animation takes no time";
    release();
    EXPECT_EQ(button->targetColor(Channel::background), QColor(Qt::black));
    // No event loop runs between the release and this check, so the fade cannot have finished yet.
    EXPECT_NE(button->runningAnimation(Channel::background), nullptr) << "the off colours fade in";
}

TEST_F(FlatButtonTests, ColourAnimationsStartOnlyForChanges) {
    button->setOffAnimationDuration(0.5);
    button->setButtonColor(button->buttonColor());
    EXPECT_EQ(button->runningAnimation(Channel::background), nullptr) << "same colour: nothing to animate";
    button->setButtonColor(Qt::blue);
    EXPECT_NE(button->runningAnimation(Channel::background), nullptr);
    EXPECT_EQ(button->targetColor(Channel::background), QColor(Qt::blue));

    // Covers both directions and ends on, the state the glow checks after the loop rely on.
    for (bool on : {true, false, true}) {
        button->setOnState(on);
        EXPECT_EQ(button->runningAnimation(Channel::glow), nullptr) << "no glow by default";
        EXPECT_EQ(button->targetColor(Channel::glow).alpha(), 0);
    }
    button->setGlowRadius(4);
    button->setGlowOpacity(0.8);
    // Alpha is part of this comparison, so the opacity of 0.8 must not be mixed into the target
    // colour.
    EXPECT_EQ(button->targetColor(Channel::glow), button->activeIconColor()) << "a glowing button that is on";
}

TEST_F(FlatButtonTests, AlternateIconCrossFadesWithTheIcon) {
    QPixmap icon(16, 16);
    icon.fill(Qt::black);
    button->setImage(icon);
    button->setAlternateImage(icon);
    button->setOnState(true);
    // With an alternate image set, turning on fades the plain icon to transparent while the
    // alternate one takes the active colour; turning off swaps the two roles.
    EXPECT_EQ(button->targetColor(Channel::icon).alpha(), 0);
    EXPECT_EQ(button->targetColor(Channel::alternateIcon), button->activeIconColor());
    button->setOnState(false);
    EXPECT_EQ(button->targetColor(Channel::icon), button->iconColor());
    EXPECT_EQ(button->targetColor(Channel::alternateIcon).alpha(), 0);
}

TEST_F(FlatButtonTests, DisabledButtonIsDrawnAtHalfOpacityAndLetsClicksThrough) {
    button->setBorderWidth(0);
    // These are parent coordinates: the button starts at (20, 20), so the sample is its own point
    // (10, 10).
    const auto inside = QPoint(30, 30); // away from the title
    // Grabbing the parent renders the button over the white background, which the half-opacity
    // check needs.
    const auto enabledPixel = parent.grab().toImage().pixelColor(inside);
    button->setEnabled(false);
    const auto disabledPixel = parent.grab().toImage().pixelColor(inside);
    EXPECT_EQ(enabledPixel, QColor(Qt::black));
    // Halfway between black (0) and white (255) is 127.5; the tolerance absorbs rounding.
    EXPECT_NEAR(disabledPixel.red(), 128, 2) << "black at half opacity over white";

    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    // The click goes to the window, not to the button, so that Qt's own hit test picks the
    // receiver. Sending it to the button directly would skip the behaviour under test.
    QTest::mouseClick(parent.windowHandle(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(button->isOn());
    EXPECT_EQ(parent.childAt(inside), nullptr) << "the disabled button is not hit";
}

TEST(FlatButtonLayoutTests, IconAndTitlePlacesFollowTheImagePosition) {
    FlatButton button("Title");
    button.resize(120, 60);
    QPixmap icon(20, 10);
    icon.fill(Qt::black);
    button.setImage(icon);
    // Measured from the button's own font, so the expected places hold whatever font the platform
    // supplies.
    const auto title = button.fontMetrics().size(Qt::TextSingleLine, "Title");
    const int tw = title.width();
    const int th = title.height();
    const auto nearest = [](double value) {
        return static_cast<int>(std::lround(value));
    };
    struct Case {
        FlatButton::ImagePosition position;
        QPoint icon;
        QPoint title;
    };
    // Along the image axis, the space left by icon and title is cut in three and the icon sits one
    // part from its edge. With a title 40 wide, (120 - 60) / 3 = 20, so the icon's x is 20 on the
    // left or 120 - 20 - 20 = 80 on the right. Across the axis it is centred: (60 - 10) / 2 = 25.
    // The title keeps a fixed inset from the opposite edge: 6 at the right, 2 at the other three.
    const Case cases[] = {
        {FlatButton::ImagePosition::imageLeft,
         {nearest((120 - (tw + 20)) / 3.0), 25},
         {120 - tw - 6, nearest((60 - th) / 2.0)}},
        {FlatButton::ImagePosition::imageRight,
         {120 - 20 - nearest((120 - (tw + 20)) / 3.0), 25},
         {2, nearest((60 - th) / 2.0)}},
        {FlatButton::ImagePosition::imageBelow,
         {50, 60 - nearest((60 - (th + 10)) / 3.0) - 10},
         {nearest((120 - tw) / 2.0), 2}},
        {FlatButton::ImagePosition::imageAbove,
         {50, nearest((60 - (th + 10)) / 3.0)},
         {nearest((120 - tw) / 2.0), 60 - th - 2}},
    };
    for (const auto& c : cases) {
        button.setImagePosition(c.position);
        EXPECT_EQ(button.iconRect(), QRect(c.icon, QSize(20, 10))) << static_cast<int>(c.position);
        EXPECT_EQ(button.titleRect().topLeft(), c.title) << static_cast<int>(c.position);
    }
}

TEST(CollectionViewItemBaseTests, OnlyTheFirstClickOfASequenceActs) {
    CollectionViewItemBase tile;
    tile.resize(120, 120);
    int clicks = 0;
    tile.clickActionHandler = [&] {
        ++clicks;
    };
    // What the window system delivers, with its time stamps in milliseconds.
    const auto send = [&tile](QEvent::Type type, quint64 time, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent event(type, QPointF(60, 60), tile.mapToGlobal(QPointF(60, 60)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        // The tile has to judge sequences by this stamp, since the events are really sent almost
        // at the same moment.
        event.setTimestamp(time);
        QApplication::sendEvent(&tile, &event);
    };
    const auto interval = static_cast<quint64>(QApplication::doubleClickInterval());
    const quint64 start = 10000;

    send(QEvent::MouseButtonPress, start);
    send(QEvent::MouseButtonRelease, start + 50);
    // The second click arrives as a press and a double-click event with the same time, and neither
    // may act.
    send(QEvent::MouseButtonPress, start + 150);
    send(QEvent::MouseButtonDblClick, start + 150);
    send(QEvent::MouseButtonRelease, start + 200);
    EXPECT_EQ(clicks, 1) << "a double click acts once, for its first click";
    // Time counts from the second press, not the first. With an interval of 400, that press is at
    // 10150 and this one at 10551, just past the limit. No release follows before the check, so
    // the action runs on the press.
    send(QEvent::MouseButtonPress, start + 150 + interval + 1);
    EXPECT_EQ(clicks, 2) << "a press after the double-click time starts a new sequence";
    // Later than the previous press by the interval plus 349, so only the button can be the reason
    // that nothing happens.
    send(QEvent::MouseButtonPress, start + 2 * interval + 500, Qt::RightButton);
    EXPECT_EQ(clicks, 2) << "only the primary button";
}

TEST(CollectionViewItemBaseTests, ShadowGoesOnTheGivenViewAndComesOff) {
    CollectionViewItemBase tile;
    auto* box = new QWidget(&tile);
    // A null view is ignored and leaves no shadow view behind.
    tile.addShadowLayer(nullptr);
    EXPECT_EQ(tile.shadowView(), nullptr);
    tile.addShadowLayer(box);
    const auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(box->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    // rgb() carries alpha in its top byte, so the mask leaves only the colour; alpha is compared
    // separately with a tolerance.
    EXPECT_EQ(shadow->color().rgb() & 0xFFFFFF, 0x2F2F2FU);
    EXPECT_NEAR(shadow->color().alphaF(), 0.1, 0.01);
    EXPECT_EQ(shadow->offset(), QPointF(5, 5)) << "five right and five down";
    EXPECT_TRUE(shadow->isEnabled());
    tile.removeShadowLayer();
    EXPECT_EQ(tile.shadowView(), nullptr);
    // The effect stays installed on the box while disabled, so the pointer taken earlier is still
    // valid for the comparison below.
    EXPECT_FALSE(box->graphicsEffect()->isEnabled()) << "switched off";
    tile.addShadowLayer(box);
    EXPECT_EQ(box->graphicsEffect(), shadow) << "the same shadow, switched on again";
    EXPECT_TRUE(shadow->isEnabled());
}

} // namespace
} // namespace skyloom
