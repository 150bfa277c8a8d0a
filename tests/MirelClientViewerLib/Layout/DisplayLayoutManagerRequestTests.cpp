/*
 * Checks the layouts the manager asks the server for. getDisplayLayout turns the open window or
 * the chosen screens into heads and stores each head on its window, while sendRequestNewLayout
 * decides whether a request may go out and hands it to the protocol adapter. The mocked adapter
 * calls back into getDisplayLayout where a test needs to see the resulting heads. The remaining
 * tests cover the limits of a head's 32-bit fields, rounding to device pixels and the conversion
 * between screen coordinate systems.
 */
#include "MirelClientViewerLib/Layout/DisplayLayoutManagerFixture.h"

#include "Models/ViewerError.h"

#include <cmath>
#include <limits>

namespace skyloom::test {
namespace {

using DisplayLayoutManagerRequests = DisplayLayoutManagerFixture;

// Counted before scaling: a window at scale 2 with high DPI allowed turns it into a 3840 x 2160
// head.
const ViewerDisplayResolution kFixed1080("1920 x 1080", 4, ViewerSize{1920, 1080});

// The size comes from the fixed resolution if there is one, else from the content size of a
// windowed window or the screen of a full-screen one. The scale is applied afterwards, and just
// when high DPI is allowed.
TEST_F(DisplayLayoutManagerRequests, OneWindowAsksForItsResolutionOrItsScreen) {
    struct Case {
        const char* name;
        PlatformScreen screen;
        std::optional<ViewerDisplayResolution> requested;
        bool fullscreen;
        double scale;
        bool highDpiAllowed;
        // Height taken off a full-screen window's screen in automatic mode: 900 - 28 leaves a head
        // 872 high.
        double inset;
        ExpectedHead head;
        // Expected to be true only where the scale really enlarged the head. Scale 2 with high DPI
        // refused gives false and an unscaled head.
        bool displayScaling;
    };
    const std::vector<Case> cases{
        {"windowed, fixed 1920 x 1080",
         {"Main", {0, 0, 1920, 1080}, 1.0},
         kFixed1080,
         false,
         1.0,
         true,
         0,
         {0, 0, 1920, 1080},
         false},
        {"windowed, fixed, scale 2 with high DPI allowed",
         {"Main", {0, 0, 1920, 1080}, 2.0},
         kFixed1080,
         false,
         2.0,
         true,
         0,
         {0, 0, 3840, 2160},
         true},
        {"windowed, fixed, scale 2 with high DPI refused",
         {"Main", {0, 0, 1920, 1080}, 2.0},
         kFixed1080,
         false,
         2.0,
         false,
         0,
         {0, 0, 1920, 1080},
         false},
        {"windowed, automatic: the content size",
         {"Main", {0, 0, 1920, 1080}, 1.0},
         std::nullopt,
         false,
         1.0,
         true,
         0,
         {0, 0, 1024, 768},
         false},
        {"full screen with a fixed resolution",
         {"Main", {0, 0, 2560, 1440}, 1.0},
         kFixed1080,
         true,
         1.0,
         true,
         0,
         {0, 0, 1920, 1080},
         false},
        {"full screen, automatic, inset 28",
         {"Built-in", {0, 0, 1440, 900}, 1.0},
         std::nullopt,
         true,
         1.0,
         true,
         28,
         {0, 0, 1440, 872},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screens->setScreens({c.screen});
        // The newest ON_CALL wins in gMock, so each case overrides the answer of the one before.
        ON_CALL(*viewer, canUseHighDpiMode(_)).WillByDefault(Return(c.highDpiAllowed));
        // The content size is the same in every case, so the fixed and full-screen cases also show
        // that it is ignored there.
        auto main = openMainWindow({1024, 768});
        main->fullscreen = c.fullscreen;
        main->scale = c.scale;
        main->inset = c.inset;
        manager->setRequestedDisplayResolution(c.requested);

        const auto pair = manager->getDisplayLayout(false);
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(headsOf(*pair->displayLayout), (std::vector<ExpectedHead>{c.head}));
        EXPECT_EQ(pair->displayScaling, c.displayScaling);
        const auto& head = *pair->displayLayout->heads[0];
        EXPECT_EQ(head.name, c.screen.name);
        EXPECT_TRUE(head.isPrimary);
        EXPECT_EQ(head.dpi, 96u);
        // The window remembers the same head object that goes out in the request. Received heads
        // are later paired with windows through it.
        EXPECT_EQ(main->requestedHead, pair->displayLayout->heads[0]);
        // Opening a main window replaces the previous case's window instead of adding a second
        // one.
        EXPECT_EQ(manager->windowControllers().size(), 1u);
    }
}

// Screens are given with the origin at the primary screen's top left and y growing downwards, so a
// screen above the primary has a negative y. The expected heads are shifted so that the chosen
// screens start at 0, 0.
struct MultiCase {
    const char* name;
    std::vector<PlatformScreen> screens;
    std::vector<std::string> chosen;
    std::vector<ExpectedHead> heads; // left to right, then top to bottom
};

// Every arrangement gives the same heads on a second request: the selected
// screens are never rewritten, and the windows are found again.
TEST_F(DisplayLayoutManagerRequests, SeveralScreensGiveOneHeadPerScreenMeasuredFromTheTopLeft) {
    // The smallest x and y among the chosen screens are subtracted from each of them. With Left at
    // (-2560, -360) and Main at (0, 0), Left moves to (0, 0) and Main to (2560, 360). In the last
    // case the primary screen is not chosen and has no influence: Top at (1280, -1080) becomes the
    // origin and Bottom lands at (0, 1080).
    const std::vector<MultiCase> cases{
        {"side by side, primary left",
         {{"Left", {0, 0, 1920, 1080}, 1.0}, {"Right", {1920, 0, 1920, 1080}, 1.0}},
         {"Left", "Right"},
         {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}},
        {"side by side, chosen right to left, primary right",
         {{"Main", {0, 0, 1920, 1080}, 1.0}, {"Left", {-2560, -360, 2560, 1440}, 1.0}},
         {"Main", "Left"},
         {{0, 0, 2560, 1440}, {2560, 360, 1920, 1080}}},
        {"stacked, second above the primary",
         {{"Main", {0, 0, 1920, 1080}, 1.0}, {"Above", {0, -1080, 1920, 1080}, 1.0}},
         {"Main", "Above"},
         {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}}},
        {"stacked, primary not among the chosen",
         {{"Main", {0, 0, 1280, 800}, 1.0},
          {"Top", {1280, -1080, 1920, 1080}, 1.0},
          {"Bottom", {1280, 0, 1920, 1080}, 1.0}},
         {"Top", "Bottom"},
         {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screens->setScreens(c.screens);
        // Emptied so that entry 0 is this case's main window and the entries after it are the
        // windows opened for the chosen screens.
        opened.clear();
        manager->closeAllWindows(true);
        openMainWindow();
        manager->enterMultiMonitorMode(selected(c.chosen));
        const auto before = selected(c.chosen);

        std::vector<std::vector<ExpectedHead>> requests;
        // The mock asks the manager for the layout in the middle of the send, when the windows for
        // the chosen screens already exist. A null pair is stored as an empty list, so a refused
        // layout fails the comparison instead of crashing.
        EXPECT_CALL(*adapter, requestNewLayout(true)).Times(2).WillRepeatedly([&](bool multiScreens) {
            const auto pair = manager->getDisplayLayout(multiScreens);
            requests.push_back(pair ? headsOf(*pair->displayLayout) : std::vector<ExpectedHead>{});
        });
        manager->sendRequestNewLayout(true);
        manager->sendRequestNewLayout(true);
        // The action holds references to this iteration's locals, so the expectation has to be
        // gone before they are destroyed.
        testing::Mock::VerifyAndClearExpectations(adapter.get());

        // The old main window and one window per chosen screen, the first the main one.
        ASSERT_EQ(opened.size(), 1 + c.chosen.size());
        EXPECT_TRUE(opened[1]->main);
        EXPECT_FALSE(opened[2]->main);
        // The single window was replaced while the stream goes on, so it had to be told before
        // being closed.
        EXPECT_TRUE(opened[0]->preparedForClose);
        ASSERT_EQ(requests.size(), 2u);
        auto sorted = requests[0];
        // The order of heads within a layout is not part of the rule, so they are sorted before
        // comparing with the table.
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return std::tie(a.x, a.y) < std::tie(b.x, b.y); });
        EXPECT_EQ(sorted, c.heads);
        EXPECT_EQ(requests[1], requests[0]);
        EXPECT_EQ(manager->windowControllers().size(), c.chosen.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(manager->isMultiMonitorMode(), true);
            EXPECT_EQ(selected(c.chosen)[i]->screenFrame, before[i]->screenFrame);
        }
    }
}

TEST_F(DisplayLayoutManagerRequests, RequestsThatCannotBeMadeOrAreAlreadyUnderWay) {
    screens->setScreens({{"Left", {0, 0, 1920, 1080}, 1.0}, {"Right", {1920, 0, 1920, 1080}, 1.0}});
    openMainWindow();

    // One window: an outstanding request is only a warning.
    manager->setRequestDisplayLayoutInProgress();
    EXPECT_CALL(*adapter, requestNewLayout(false)).Times(1);
    manager->sendRequestNewLayout(false);
    EXPECT_TRUE(logged("requestNewLayout already in progress, ignoring sending a new layout request."));

    // Several screens: an outstanding request stops it.
    manager->enterMultiMonitorMode(selected({"Left", "Right"}));
    // Newer expectations are matched first, so from here until the mock is verified any call to
    // the adapter fails the test. All three refusals below are covered by it.
    EXPECT_CALL(*adapter, requestNewLayout(_)).Times(0);
    manager->sendRequestNewLayout(true);
    EXPECT_TRUE(logged("Request display layout for multi-monitor mode is already in progress, ignore the new layout "
                       "request."));
    // One window in multi-monitor mode: ignored.
    manager->sendRequestNewLayout(false);
    EXPECT_TRUE(logged("requestNewLayout is ignored since multi-monitor-mode is true."));

    // Fewer than two chosen screens: nothing sent, no window opened.
    manager->onDisplayLayoutApplied();
    manager->enterMultiMonitorMode(selected({"Left"}));
    const auto windowsBefore = opened.size();
    manager->sendRequestNewLayout(true);
    EXPECT_TRUE(logged("Request display layout for multi-monitor was not sent, since requested screens count is "
                       "less than 2."));
    EXPECT_EQ(opened.size(), windowsBefore);
    testing::Mock::VerifyAndClearExpectations(adapter.get());

    // Without an adapter the request fails, after the maximum was dropped.
    manager->exitMultiMonitorMode();
    ON_CALL(*adapter, getMaxDisplayResolution()).WillByDefault(Return(QSizeF(4096, 2160)));
    // Name and tag are fixed, and just the size comes from the adapter.
    ASSERT_TRUE(manager->maxDisplayResolution().has_value());
    EXPECT_EQ(manager->maxDisplayResolution()->name(), "Max Resolution");
    EXPECT_EQ(manager->maxDisplayResolution()->tag(), 0);
    EXPECT_EQ(manager->maxDisplayResolution()->size(), (ViewerSize{4096, 2160}));
    EXPECT_TRUE(logged("The maxHeadWidth is 4096.0 and maxHeadHeight is 2160.0 for the display resolution."));
    ON_CALL(*viewer, getProtocolAdapter()).WillByDefault(Return(nullptr));
    // Caught by hand rather than with EXPECT_THROW because the message is checked too.
    try {
        manager->sendRequestNewLayout(false);
        ADD_FAILURE() << "no error without an adapter";
    } catch (const ViewerError& error) {
        EXPECT_EQ(error.message(), "Protocol adapter is nil, hence new layout cannot be requested!");
    }
    EXPECT_TRUE(logged("ProtocolAdapter or maxDisplayResolution is nil. Cannot populate display resolution."));
    // The maximum known a moment ago is gone even though the request threw, so no stale limit
    // outlives the adapter.
    EXPECT_FALSE(manager->maxDisplayResolution().has_value());
}

// A size that does not fit an unsigned 32-bit head field refuses the request
// rather than sending a wrapped or undefined value.
TEST_F(DisplayLayoutManagerRequests, AHeadThatDoesNotFitThirtyTwoBitsRefusesTheRequest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 4294967296 is one more than the field can hold. Converting an out-of-range or NaN double to
    // an unsigned integer is undefined in C++, so the check must come before the conversion. NaN
    // also makes every ordering comparison false, so a test for "too large" alone would let it
    // through.
    for (const ViewerSize size :
         {ViewerSize{4294967296.0, 1080}, ViewerSize{1920, -1}, ViewerSize{nan, 1080}, ViewerSize{1e300, 1e300}}) {
        SCOPED_TRACE(size.description());
        auto main = openMainWindow(size);
        // Cleared so that the check below proves a refused layout leaves no head on the window.
        main->requestedHead = nullptr;
        EXPECT_EQ(manager->getDisplayLayout(false), nullptr);
        EXPECT_EQ(main->requestedHead, nullptr);
    }
    // The largest representable size still goes out, and a scaled size past the limit does not.
    auto main = openMainWindow({4294967295.0, 0.5});
    // 4294967295 is the last value that fits, and a height of 0.5 is rounded up to 1.
    const auto pair = manager->getDisplayLayout(false);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(headsOf(*pair->displayLayout), (std::vector<ExpectedHead>{{0, 0, 4294967295u, 1}}));
    // The limit applies after scaling: 3e9 x 2 is 6e9 and does not fit, while the same frame
    // without high DPI stays at 3e9 and does.
    EXPECT_EQ(manager->makeDisplayHead("Main", {0, 0, 3e9, 100}, 2.0, true), nullptr);
    EXPECT_NE(manager->makeDisplayHead("Main", {0, 0, 3e9, 100}, 2.0, false), nullptr);
}

// A head in device pixels that is not a whole number of them is rounded up, so that the picture covers the view's
// last device pixel; what the scale's floating-point arithmetic leaves past a whole number is no part of a pixel.
TEST_F(DisplayLayoutManagerRequests, AScaledHeadIsRoundedUpToWholeDevicePixels) {
    struct Case {
        ViewerSize content;
        double scale;
        ExpectedHead head;
    };
    // Without this permission the scale would be ignored and nothing would need rounding.
    ON_CALL(*viewer, canUseHighDpiMode(_)).WillByDefault(Return(true));
    // 1025 x 1.5 is 1537.5 and becomes 1538; 683 x 1.25 is 853.75 and becomes 854. The last case
    // has whole results although 1.1 has no exact binary form, so it must give 1100 x 550 and not
    // one pixel more.
    for (const auto& c : {Case{{1025, 683}, 1.5, {0, 0, 1538, 1025}}, Case{{1023, 683}, 1.25, {0, 0, 1279, 854}},
                          Case{{853, 477}, 1.75, {0, 0, 1493, 835}}, Case{{1000, 500}, 1.1, {0, 0, 1100, 550}}}) {
        SCOPED_TRACE(c.content.description() + " at " + std::to_string(c.scale));
        auto main = openMainWindow(c.content);
        main->scale = c.scale;
        const auto pair = manager->getDisplayLayout(false);
        ASSERT_NE(pair, nullptr);
        EXPECT_TRUE(pair->displayScaling);
        EXPECT_EQ(headsOf(*pair->displayLayout), (std::vector<ExpectedHead>{c.head}));
    }
}

// Screen entities count y upwards from the primary screen's bottom edge, and adjustScreens turns
// that into y downwards from its top edge: new y = primary height - (y + height). For Above that
// is 1080 - (1080 + 1440) = -1440, while Main stays at 0 either way.
TEST_F(DisplayLayoutManagerRequests, AdjustedScreensAreCopiesInTopLeftCoordinates) {
    screens->setScreens({{"Main", {0, 0, 1920, 1080}, 1.0}, {"Above", {0, -1440, 2560, 1440}, 1.0}});
    const auto entities = screens->makeScreenEntities();
    const auto adjusted = manager->adjustScreens(entities);
    ASSERT_EQ(adjusted.size(), 2u);
    EXPECT_EQ(adjusted[0]->screenFrame, (ViewerRect{0, 0, 1920, 1080}));
    EXPECT_EQ(adjusted[1]->screenFrame, (ViewerRect{0, -1440, 2560, 1440}));
    // The input keeps its upward y. If it were converted in place, a second request would convert
    // it again and put the screens elsewhere.
    EXPECT_EQ(entities[1]->screenFrame, (ViewerRect{0, 1080, 2560, 1440}));
    EXPECT_NE(adjusted[1], entities[1]);
}

} // namespace
} // namespace skyloom::test
