/*
 * Checks the window in which the user picks the monitors for full screen. A provider supplies
 * made-up screens, the picker draws one button for each, scaled to its box and placed as the
 * screens stand on the desktop, and clicks build up the selection. Applying then either hands the
 * chosen screens to the mocked viewer or shows why it cannot. Buttons are built when the window
 * becomes active after a close, so the tests change the screens first and reopen the window
 * afterwards.
 */
#include "Windows/SelectedMonitorsWindowController.h"

#include "MirelClientViewerLib/Support/MockViewerManager.h"
#include "TestSupport/TestScreenProvider.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skyloom {
namespace {

using testing::_;
using testing::NiceMock;

// The picker is built from the screen provider, so the provider has to be declared above it:
// members are initialised in the order of their declaration.
class SelectedMonitorsWindow : public testing::Test {
protected:
    SelectedMonitorsWindow() { picker.configure(viewer); }

    // Shows the screens as buttons and selects those with the given numbers (1 = first button).
    void pick(std::vector<PlatformScreen> list, const std::vector<int>& numbers) {
        screens->setScreens(std::move(list));
        // The close comes first because becoming active without one keeps the old buttons, and the
        // new screens would not show. It also drops any earlier selection.
        picker.windowWillClose();
        picker.windowDidBecomeKey();
        for (const int number : numbers) {
            // Numbers follow the buttons, which the picker sorts, and not the order of the list. A
            // number outside the row makes at() throw and fails the test.
            picker.monitors().at(std::size_t(number - 1))->click();
        }
    }
    // Empty while the picker has nothing to complain about.
    std::string error() const { return picker.lblErrorMessage()->text().toStdString(); }

    std::shared_ptr<TestScreenProvider> screens = std::make_shared<TestScreenProvider>();
    std::shared_ptr<NiceMock<MockViewerManager>> viewer = std::make_shared<NiceMock<MockViewerManager>>();
    SelectedMonitorsWindowController picker{screens};
};

TEST_F(SelectedMonitorsWindow, ButtonsStandInOneRowScaledToTheBox) {
    pick({{"Wide", {0, 0, 1920, 1080}, 1.0}, {"Narrow", {1920, 0, 1440, 900}, 1.0}}, {});
    // The box is 600 wide; 40 of it goes to margins and the gap, leaving 560 for screens of 1920 +
    // 1440 = 3360, a scale of 1/6. The first button is then 320 wide, the second starts at 10 +
    // 320 + 10 = 340 and is 900 / 6 = 150 high.
    const double scale = (600.0 - 20 - 20) / 3360;
    ASSERT_EQ(picker.monitors().size(), 2u);
    const auto* first = picker.monitors()[0];
    const auto* second = picker.monitors()[1];
    EXPECT_EQ(first->x(), 10);
    EXPECT_EQ(second->x(), 10 + int(scale * 1920) + 10);
    EXPECT_EQ(first->width(), int(scale * 1920));
    EXPECT_EQ(second->height(), int(scale * 900));
    // The taller screen's bottom edge 110 above the box's bottom; the two screens' tops are aligned.
    const int boxHeight = picker.screensBox()->height();
    // Widget coordinates run downwards, so the distance from the box's bottom is its height less
    // the button's lower edge.
    EXPECT_EQ(boxHeight - (first->y() + int(first->height())), 110);
    EXPECT_NEAR(second->y(), first->y(), 1);
    EXPECT_EQ(first->text(), "1");
    EXPECT_EQ(second->toolTip(), "Narrow");

    // Stacked screens: the upper one gets number 1.
    pick({{"Lower", {0, 0, 1920, 1080}, 1.0}, {"Upper", {0, -1080, 1920, 1080}, 1.0}}, {});
    // Upper stands second in the list but at y -1080, above the other's 0, so its position decides
    // and not the list order.
    EXPECT_EQ(picker.monitors()[0]->name(), "Upper");

    // A chosen button has a frame and a check mark; clicking twice leaves it off with no frame.
    picker.monitors()[0]->click();
    EXPECT_EQ(picker.monitors()[0]->borderWidth(), 3);
    EXPECT_EQ(picker.monitors()[0]->text().toStdString(), "\u2713 1");
    EXPECT_NE(picker.monitors()[0]->styleSheet(), picker.monitors()[1]->styleSheet()) << "chosen and not look apart";
    picker.monitors()[0]->click();
    EXPECT_FALSE(picker.monitors()[0]->isSelected());
    EXPECT_EQ(picker.monitors()[0]->borderWidth(), 0);
    EXPECT_EQ(picker.monitors()[0]->text().toStdString(), "1");

    // Reopening starts over with nothing selected; becoming active again without a close keeps the buttons.
    picker.monitors()[1]->click();
    const auto* kept = picker.monitors()[0];
    picker.windowDidBecomeKey();
    // Comparing the pointers shows that the very same buttons are still there, not new ones that
    // look alike.
    EXPECT_EQ(picker.monitors()[0], kept);
    picker.windowWillClose();
    picker.windowDidBecomeKey();
    EXPECT_TRUE(picker.getSelectedScreens().empty());
}

// The square screen is 56 lower in height than the wide one, so a top of 0, 28 or 56 lines up
// their tops, middles or bottoms. The order of the numbers on the buttons does not matter here, as
// both screens lie side by side.
TEST_F(SelectedMonitorsWindow, ButtonsKeepTheScreensVerticalAlignment) {
    enum class Edge { top, middle, bottom };
    struct Case {
        const char* name;
        // The smaller screen's top, in desktop coordinates (y down), beside a 1920 x 1080 screen at 0, 0.
        double smallerTop;
        Edge aligned;
    };
    const Case cases[] = {
        {"top-aligned", 0, Edge::top},
        {"centred", 28, Edge::middle},
        {"bottom-aligned", 56, Edge::bottom},
    };
    for (const auto& testCase : cases) {
        pick({{"Wide", {0, 0, 1920, 1080}, 1.0}, {"Square", {1920, testCase.smallerTop, 1280, 1024}, 1.0}}, {});
        ASSERT_EQ(picker.monitors().size(), 2u) << testCase.name;
        const auto* wide = picker.monitors()[0];
        const auto* square = picker.monitors()[1];
        const auto edge = [&](const QPushButton* button) {
            const auto geometry = button->geometry();
            return testCase.aligned == Edge::top      ? geometry.top()
                   : testCase.aligned == Edge::bottom ? geometry.top() + geometry.height()
                                                      : geometry.top() + geometry.height() / 2;
        };
        // Each edge is rounded to whole pixels by itself, so the two may differ by one.
        EXPECT_NEAR(edge(square), edge(wide), 1) << testCase.name;
        // Buttons of equal height would line up at top, middle and bottom all at once, and the
        // check above would prove nothing.
        EXPECT_LT(square->height(), wide->height()) << testCase.name;
        EXPECT_GE(std::min(wide->y(), square->y()), 0) << "inside the box: " << testCase.name;
    }
}

// Touching at a corner is not enough. A screen at y -1079 with height 1080 ends at 1 and shares a
// stretch of 1 with one that starts at 0; at -1080 it ends at 0 and shares only a point.
TEST_F(SelectedMonitorsWindow, AdjacencyNeedsASharedEdgeOfPositiveLength) {
    struct Case {
        const char* name;
        ViewerRect a, b;
        bool adjacent;
    };
    const std::vector<Case> cases{
        {"side by side", {0, 0, 1920, 1080}, {1920, 0, 1920, 1080}, true},
        {"side by side, 1079 lower", {0, 0, 1920, 1080}, {1920, -1079, 1920, 1080}, true},
        {"side by side, 1080 lower: corner only", {0, 0, 1920, 1080}, {1920, -1080, 1920, 1080}, false},
        {"above, overlapping by 1", {0, 0, 1920, 1080}, {1919, 1080, 1920, 1080}, true},
        {"diagonal corner", {0, 0, 1920, 1080}, {1920, 1080, 1920, 1080}, false},
        {"gap of 1", {0, 0, 1920, 1080}, {1921, 0, 1920, 1080}, false},
        {"left of", {0, 0, 1920, 1080}, {-1440, 200, 1440, 900}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenEntity a("A", c.a, false, ScreenRotation::Degree0, 1.0);
        const ScreenEntity b("B", c.b, false, ScreenRotation::Degree0, 1.0);
        EXPECT_EQ(SelectedMonitorsWindowController::areScreensAdjacent(a, b), c.adjacent);
        // The answer must not depend on which screen is asked about first.
        EXPECT_EQ(SelectedMonitorsWindowController::areScreensAdjacent(b, a), c.adjacent);
    }
}

// The need for two screens shows as soon as one is chosen, and Apply waits for the second.
TEST_F(SelectedMonitorsWindow, OneChosenScreenIsToldAtOnceAndApplyWaitsForTwo) {
    const std::vector<PlatformScreen> row{{"A", {0, 0, 1920, 1080}, 1.0}, {"B", {1920, 0, 1920, 1080}, 1.0}};
    pick(row, {});
    EXPECT_FALSE(picker.btnApply()->isEnabled());
    EXPECT_EQ(error(), "");
    picker.monitors()[0]->click();
    EXPECT_EQ(error(), "You need to select more than one monitor") << "before any Apply";
    EXPECT_FALSE(picker.btnApply()->isEnabled());
    picker.monitors()[1]->click();
    EXPECT_EQ(error(), "");
    EXPECT_TRUE(picker.btnApply()->isEnabled());
}

TEST_F(SelectedMonitorsWindow, ApplyHandsOverAdjacentScreensOrExplains) {
    const std::vector<PlatformScreen> row{
        {"A", {0, 0, 1920, 1080}, 1.0}, {"B", {1920, 0, 1920, 1080}, 1.0}, {"C", {3840, 0, 1920, 1080}, 1.0}};
    pick(row, {1});
    EXPECT_CALL(*viewer, toggleFullscreenSelectedMonitors(_)).Times(0);
    // Called directly, past the disabled Apply button, so the handler has to refuse a single
    // screen by itself.
    picker.onApply();
    EXPECT_EQ(error(), "You need to select more than one monitor");

    // A ends at 1920 and C begins at 3840, so B's whole width lies between them. The refusal keeps
    // both screens selected for the user to correct.
    pick(row, {1, 3});
    picker.onApply();
    EXPECT_EQ(error(), "Selected Screens need to be adjacent");
    EXPECT_EQ(picker.getSelectedScreens().size(), 2u);
    // Ends the ban on handing over, which covered both refusals, before the next part expects
    // exactly one call.
    testing::Mock::VerifyAndClearExpectations(viewer.get());

    std::vector<std::string> handedOver;
    EXPECT_CALL(*viewer, toggleFullscreenSelectedMonitors(_)).WillOnce([&](const auto& chosen) {
        for (const auto& screen : chosen) {
            handedOver.push_back(screen->screenName);
        }
    });
    // B is clicked before A, yet the viewer receives A and B: the handover follows the row and not
    // the clicks.
    pick(row, {2, 1});
    picker.onApply();
    EXPECT_EQ(handedOver, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(error(), "");
    testing::Mock::VerifyAndClearExpectations(viewer.get());

    // All screens chosen: full screen on all of them, without an adjacency test.
    EXPECT_CALL(*viewer, toggleFullscreenAllMonitors()).Times(1);
    // A gap of 3080 lies between these two, which would be refused as a partial choice.
    pick({{"A", {0, 0, 1920, 1080}, 1.0}, {"Far", {5000, 0, 1920, 1080}, 1.0}}, {1, 2});
    picker.onApply();
}

// Two screens with one name: each button stands for its own screen.
TEST_F(SelectedMonitorsWindow, SameNamedScreensKeepTheirOwnButtons) {
    // The third screen keeps a choice of two from being all of them, which would go to
    // toggleFullscreenAllMonitors instead.
    pick({{"DELL U2720Q", {0, 0, 1920, 1080}, 1.0},
          {"DELL U2720Q", {1920, 0, 1920, 1080}, 1.0},
          {"Side", {3840, 0, 1920, 1080}, 1.0}},
         {2});
    const auto selected = picker.getSelectedScreens();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->screenFrame.x, 1920);

    std::vector<double> xs;
    EXPECT_CALL(*viewer, toggleFullscreenSelectedMonitors(_)).WillOnce([&](const auto& chosen) {
        for (const auto& screen : chosen) {
            xs.push_back(screen->screenFrame.x);
        }
    });
    picker.monitors()[0]->click();
    picker.onApply();
    // A lookup by name would give the same screen twice; the two different positions show that
    // each button kept its own.
    EXPECT_EQ(xs, (std::vector<double>{0, 1920}));
}

TEST_F(SelectedMonitorsWindow, ShowingNeedsAViewerAndTooManyScreensShowNoButtons) {
    EXPECT_CALL(*viewer, centerOnStreamingWindow(picker.window(), false)).Times(1);
    EXPECT_TRUE(picker.showWindow());
    SelectedMonitorsWindowController unconfigured(screens);
    EXPECT_FALSE(unconfigured.showWindow());

    // 60 screens leave no width for the buttons: none is made rather than a negative size.
    std::vector<PlatformScreen> many;
    // The left margin of 10 and the 59 gaps of 10 between the buttons already fill the 600 of the
    // box.
    for (int i = 0; i < 60; ++i) {
        many.push_back({"S" + std::to_string(i), {1920.0 * i, 0, 1920, 1080}, 1.0});
    }
    pick(many, {});
    EXPECT_TRUE(picker.monitors().empty());
}

} // namespace
} // namespace skyloom
