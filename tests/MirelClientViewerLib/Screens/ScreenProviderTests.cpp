/*
 * Checks how screens reported by the windowing system become screen entities. Windowing
 * coordinates grow downwards, while entity frames grow upwards from the bottom-left corner of the
 * primary screen, so the primary always lands at 0, 0. A test provider supplies made-up layouts
 * for the arithmetic and the way back, and the Qt provider is compared with the application's real
 * screens.
 */
#include "Screens/QtScreenProvider.h"
#include "TestSupport/TestScreenProvider.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// Has no name field, because the name is compared with that of the platform screen at the same
// index.
struct ExpectedScreen {
    ViewerRect frame;
    bool isPrimary;
    ScreenRotation rotation;
    double scale;
};

// Expected screens stand in the same order as the platform screens, and the primary index refers
// to that order.
struct LayoutCase {
    const char* layout;
    std::vector<PlatformScreen> screens;
    std::size_t primaryIndex;
    std::vector<ExpectedScreen> expected;
};

TEST(ScreenProviderTests, ConvertsWindowingGeometryToBottomLeftFrames) {
    // x is the screen's left minus the primary's left; y is the primary's bottom edge minus the
    // screen's bottom edge, both in windowing coordinates. For the right screen 1200 - 1024 = 176.
    // For the last layout the primary's bottom is 100 + 1080 = 1180, so the left screen gets y =
    // 1180 - 1024 = 156 and x = 0 - 1280 = -1280.
    const std::vector<LayoutCase> cases{
        {"one screen at scale 2",
         {{"Built-in", {0, 0, 1512, 982}, 2.0}},
         0,
         {{{0, 0, 1512, 982}, true, ScreenRotation::Degree0, 2.0}}},
        // Side by side, top edges aligned: the shorter right screen's bottom lies above the primary's.
        {"side by side, right one shorter",
         {{"Main", {0, 0, 1920, 1200}, 1.0}, {"Right", {1920, 0, 1280, 1024}, 2.0}},
         0,
         {{{0, 0, 1920, 1200}, true, ScreenRotation::Degree0, 1.0},
          {{1920, 176, 1280, 1024}, false, ScreenRotation::Degree0, 2.0}}},
        {"side by side, left one taller and portrait",
         {{"Main", {0, 0, 1920, 1080}, 1.0}, {"Left", {-1080, -420, 1080, 1920}, 1.0}},
         0,
         {{{0, 0, 1920, 1080}, true, ScreenRotation::Degree0, 1.0},
          {{-1080, -420, 1080, 1920}, false, ScreenRotation::Degree90, 1.0}}},
        // Stacked: a screen above the primary in the windowing system has a larger y here.
        {"stacked, second above",
         {{"Main", {0, 0, 1920, 1080}, 2.0}, {"Above", {0, -1440, 2560, 1440}, 1.0}},
         0,
         {{{0, 0, 1920, 1080}, true, ScreenRotation::Degree0, 2.0},
          {{0, 1080, 2560, 1440}, false, ScreenRotation::Degree0, 1.0}}},
        {"stacked, second below",
         {{"Main", {0, 0, 2560, 1440}, 1.0}, {"Below", {320, 1440, 1920, 1080}, 2.0}},
         0,
         {{{0, 0, 2560, 1440}, true, ScreenRotation::Degree0, 1.0},
          {{320, -1080, 1920, 1080}, false, ScreenRotation::Degree0, 2.0}}},
        // The primary need not sit at the windowing system's origin, nor come first.
        {"primary second and away from the origin",
         {{"Left", {0, 0, 1280, 1024}, 1.0}, {"Main", {1280, 100, 1920, 1080}, 2.0}},
         1,
         {{{-1280, 156, 1280, 1024}, false, ScreenRotation::Degree0, 1.0},
          {{0, 0, 1920, 1080}, true, ScreenRotation::Degree0, 2.0}}},
    };
    for (const auto& testCase : cases) {
        const TestScreenProvider provider(testCase.screens, testCase.primaryIndex);
        const auto entities = provider.makeScreenEntities();
        // Stops the test on a wrong count, since the loop below indexes the expected screens by
        // entity position.
        ASSERT_EQ(entities.size(), testCase.expected.size()) << testCase.layout;
        EXPECT_EQ(provider.localScreenCount(), static_cast<int>(testCase.expected.size()));
        for (std::size_t index = 0; index < entities.size(); ++index) {
            const auto& entity = *entities[index];
            const auto& expected = testCase.expected[index];
            // Adds layout and screen name to each failure in this pass, as the checks themselves
            // show only values.
            SCOPED_TRACE(std::string(testCase.layout) + ", screen " + entity.screenName);
            EXPECT_EQ(entity.screenName, testCase.screens[index].name);
            EXPECT_EQ(entity.screenFrame, expected.frame);
            EXPECT_EQ(entity.screenIsPrimary, expected.isPrimary);
            EXPECT_EQ(entity.screenRotation, expected.rotation);
            EXPECT_EQ(entity.screenScalingFactor, expected.scale);
            // And back to where the windowing system has it.
            EXPECT_EQ(provider.toPlatformGeometry(entity.screenFrame), testCase.screens[index].geometry);
        }
    }
}

TEST(ScreenProviderTests, EveryCallMakesNewEntitiesAndNoScreensMakeNone) {
    TestScreenProvider provider({{"Main", {0, 0, 1920, 1080}, 1.0}});
    const auto first = provider.makeScreenEntities();
    // Moves an entity from the first call; the next call must still report the original frame, so
    // entities are not shared between calls.
    first.front()->setOrigin(-1920, 0);
    EXPECT_EQ(provider.makeScreenEntities().front()->screenFrame, (ViewerRect{0, 0, 1920, 1080}));

    // The provider follows a change of its screens, and having none gives an empty list and not an
    // error.
    provider.setScreens({});
    EXPECT_TRUE(provider.makeScreenEntities().empty());
    EXPECT_EQ(provider.localScreenCount(), 0);
}

TEST(ScreenProviderTests, QtProviderReportsTheApplicationsScreens) {
    const QtScreenProvider provider;
    const auto entities = provider.makeScreenEntities();
    ASSERT_EQ(entities.size(), QGuiApplication::screens().size());
    // Calling front() on an empty list is undefined, so the test must stop here if there are no
    // screens.
    ASSERT_FALSE(entities.empty());
    const auto* primary = QGuiApplication::primaryScreen();
    // The first entity is expected to be the primary screen.
    const auto& first = *entities.front();
    EXPECT_EQ(first.screenName, primary->name().toStdString());
    EXPECT_TRUE(first.screenIsPrimary);
    // Size passes through the conversion unchanged, so it can be compared directly with Qt's
    // geometry, which an origin could not.
    EXPECT_EQ(first.screenFrame.width, primary->geometry().width());
    EXPECT_EQ(first.screenFrame.height, primary->geometry().height());
    EXPECT_EQ(first.screenScalingFactor, primary->devicePixelRatio());
}

} // namespace
} // namespace skyloom
