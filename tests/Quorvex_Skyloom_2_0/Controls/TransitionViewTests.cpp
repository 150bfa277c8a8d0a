/*
 * Drives the progress overlay with hand-fired timers, so two minutes of counting pass without
 * waiting. The fixture puts the overlay on a page that counts presses and keeps a hold on the
 * timer factory it gives away. A test starts progress, fires the newest timer through tick(), then
 * reads back percentage, title and indicator. Only a start with a percentage creates a timer, so
 * it has to come before tick().
 */
#include "Controls/TransitionView.h"

#include "Quorvex_Skyloom_2_0/Utilities/ManualTimerFactory.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// Counts the presses that get through to the page; a press accepted by a child widget lying over
// it never arrives here.
class PressCountingPage : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class TransitionViewTests : public testing::Test {
protected:
    TransitionViewTests() {
        page.resize(800, 600);
        overlay = new TransitionView(timers, &page);
        overlay->setTitle("Starting your session");
    }

    std::string percentage() const { return overlay->progressPercentage()->text().toStdString(); }
    std::string title() const { return overlay->txtProgressTitle()->text().toStdString(); }
    // Needs at least one timer in the factory, since back() on an empty vector is undefined. After
    // a restart this is the new timer, not the stopped one.
    test::ManualTimer& lastTimer() const { return *timers->timers.back(); }
    void tick(int times) const {
        for (int i = 0; i < times; ++i) {
            lastTimer().fire();
        }
    }

    std::shared_ptr<test::ManualTimerFactory> timers = std::make_shared<test::ManualTimerFactory>();
    PressCountingPage page;
    TransitionView* overlay;
};

TEST_F(TransitionViewTests, TimedProgressCountsTwoMinutesThenTurnsIndeterminateWithTheWarning) {
    overlay->startProgress(true, "Taking longer than usual");
    ASSERT_EQ(timers->timers.size(), 1U);
    EXPECT_EQ(lastTimer().interval, 1.0);
    EXPECT_TRUE(lastTimer().repeats);
    EXPECT_EQ(percentage(), "0%");
    EXPECT_TRUE(overlay->isOverlayShown());
    EXPECT_FALSE(overlay->isIndeterminate());

    // The tick counts are steps, not totals: they add up to 1, 60 and 120 seconds. One second of
    // 120 is 0.83 percent and must read 1%, so the value is not cut down to 0.
    const std::pair<int, const char*> checkpoints[] = {{1, "1%"}, {59, "50%"}, {60, "100%"}};
    for (const auto& [ticks, expected] : checkpoints) {
        tick(ticks);
        EXPECT_EQ(percentage(), expected);
    }
    EXPECT_EQ(overlay->progressIndicator()->value(), 120);
    EXPECT_EQ(title(), "Starting your session") << "still counting at 120 s";

    // Second 120 still shows 100%; only tick 121 ends the count and swaps in the warning.
    tick(1);
    EXPECT_TRUE(overlay->isIndeterminate());
    EXPECT_TRUE(overlay->isAnimating());
    EXPECT_EQ(title(), "Taking longer than usual");
    EXPECT_FALSE(overlay->hasTimer());
    EXPECT_FALSE(lastTimer().running);
    EXPECT_EQ(overlay->elapsedTime(), 0);
}

TEST_F(TransitionViewTests, BlankWarningKeepsTheTitle) {
    for (const auto* warning : {"", " \n\t "}) {
        overlay->setTitle("Loading");
        overlay->startProgress(true, warning);
        tick(121);
        EXPECT_TRUE(overlay->isIndeterminate());
        EXPECT_EQ(title(), "Loading") << "warning '" << warning << "'";
    }
}

TEST_F(TransitionViewTests, WithoutPercentageTheIndicatorIsIndeterminateAndNoTimerRuns) {
    overlay->startProgress(false, "unused");
    EXPECT_TRUE(timers->timers.empty());
    EXPECT_TRUE(overlay->isIndeterminate());
    EXPECT_TRUE(overlay->isAnimating());
    EXPECT_FALSE(overlay->progressIndicator()->isHidden());
    EXPECT_TRUE(overlay->progressPercentage()->isHidden());
    EXPECT_EQ(percentage(), "");
}

TEST_F(TransitionViewTests, HidingAndRestartingEndTheRunningCount) {
    overlay->startProgress(true, "Warning");
    tick(30);
    overlay->hideOverlay();
    EXPECT_FALSE(overlay->isOverlayShown());
    EXPECT_TRUE(overlay->progressPercentage()->isHidden());
    EXPECT_EQ(percentage(), "0%");
    EXPECT_EQ(title(), "");
    EXPECT_EQ(overlay->progressWarningText(), "");
    EXPECT_FALSE(overlay->isAnimating());
    EXPECT_EQ(timers->timers[0]->invalidations, 1);
    EXPECT_EQ(overlay->elapsedTime(), 0);
    // Fires the same, already invalidated timer, because hiding created no new one.
    tick(5);
    EXPECT_EQ(percentage(), "0%") << "the stopped timer no longer ticks";

    overlay->startProgress(true, "Warning");
    tick(30);
    overlay->startProgress(true, "Again");
    // One timer from the start before hiding, one from the start after it and one from the
    // restart; index 1 is the one the restart replaced.
    ASSERT_EQ(timers->timers.size(), 3U);
    EXPECT_FALSE(timers->timers[1]->running) << "a restart stops the old count";
    EXPECT_EQ(percentage(), "0%");
    // Had the 30 earlier ticks carried over, 31 of 120 seconds would read about 26% here.
    tick(1);
    EXPECT_EQ(percentage(), "1%") << "the new count starts from 0";
}

TEST_F(TransitionViewTests, ProgressValueAndProgressNeedAVisibleView) {
    overlay->startProgress(true, "");
    overlay->setProgressValue(42);
    EXPECT_EQ(overlay->progressIndicator()->value(), 42);
    // Hides the widget without going through hideOverlay(), so the value 42 is still there to show
    // that the later 60 was ignored.
    overlay->QWidget::hide();
    overlay->setProgressValue(60);
    EXPECT_TRUE(overlay->progressIndicator()->isHidden());
    EXPECT_EQ(overlay->progressIndicator()->value(), 42);
    overlay->showProgress(true);
    EXPECT_TRUE(overlay->progressIndicator()->isHidden()) << "not shown while the view is hidden";
}

TEST_F(TransitionViewTests, ClicksReachThePageOnlyWhileTheOverlayIsHidden) {
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    overlay->startProgress(false, "");
    // The clicks go to the window, not to a widget, so Qt picks the receiver under the point.
    // Sending them to the page directly would bypass the overlay. One lands near the corner, one
    // at the centre of the 800 by 600 page.
    QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_EQ(page.presses, 0) << "the shown overlay swallows clicks";
    overlay->hideOverlay();
    QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_EQ(page.presses, 1);
}

} // namespace
} // namespace skyloom
