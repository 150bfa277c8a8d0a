/*
 * Feeds made-up server layouts to updateReceivedDisplayLayout and checks which streaming windows
 * come back, which head each one holds and how its view is resized. The one-window tests need just
 * an open main window. The two-window tests go through the real request path first, then overwrite
 * each window's requestedHead, because received heads are paired with windows by comparing against
 * those requested heads. Refusals show up as an empty result plus a log line, so both are checked
 * together.
 */
#include "MirelClientViewerLib/Layout/DisplayLayoutManagerFixture.h"

namespace skyloom::test {
namespace {

// The flag and the trailing 96 are the same for every head, so the tests differ just in name,
// position and size.
std::shared_ptr<DisplayHead> head(const std::string& name, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                  std::uint32_t height) {
    return std::make_shared<DisplayHead>(name, true, x, y, width, height, 96);
}

// The pointers are shared with the caller, which lets a test later check by identity that a window
// holds the very head it was given.
std::shared_ptr<DisplayLayout> layoutOf(std::vector<std::shared_ptr<DisplayHead>> heads) {
    return std::make_shared<DisplayLayout>(std::move(heads));
}

class DisplayLayoutManagerReceived : public DisplayLayoutManagerFixture {
protected:
    // Two full-screen windows, left and right, held in that order.
    std::vector<std::shared_ptr<FakeStreamingWindow>> holdTwoWindows() {
        // Relies on `opened` being empty on entry. openMainWindow adds entry 0, and the
        // multi-monitor request then opens entries 1 and 2 for Left and Right, which is why those
        // fixed indexes are returned.
        screens->setScreens({{"Left", {0, 0, 1920, 1080}, 1.0}, {"Right", {1920, 0, 1920, 1080}, 1.0}});
        openMainWindow();
        manager->enterMultiMonitorMode(selected({"Left", "Right"}));
        manager->sendRequestNewLayout(true);
        return {opened[1], opened[2]};
    }
};

TEST_F(DisplayLayoutManagerReceived, OneWindowTakesTheHeadAndKeepsAFixedResolution) {
    struct Case {
        const char* name;
        std::optional<ViewerDisplayResolution> requested;
        bool highDpi;
        double scale;
        ExpectedHead received;
        // The size the window is asked to show, in the window's own units rather than in received
        // pixels.
        ViewerSize viewSize;
        bool isAdaptive;
        bool differenceLogged;
    };
    const ViewerDisplayResolution fixed("1920 x 1080", 4, ViewerSize{1920, 1080});
    // A fixed resolution sets the view size even when less is granted: 1600 x 900 received still
    // gives a 1920 x 1080 view, and the difference is logged. With no requested resolution the
    // received size is divided by the window's scale, so 2880 x 1800 at 2.0 gives 1440 x 900, and
    // the resize is adaptive.
    const std::vector<Case> cases{
        {"granted as requested", fixed, false, 1.0, {0, 0, 1920, 1080}, {1920, 1080}, false, false},
        {"granted smaller", fixed, false, 1.0, {0, 0, 1600, 900}, {1920, 1080}, false, true},
        {"automatic in high DPI", std::nullopt, true, 2.0, {0, 0, 2880, 1800}, {1440, 900}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case logs a difference and the third expects none, so lines from an earlier
        // case must not count.
        markLog();
        auto main = openMainWindow();
        main->scale = c.scale;
        ON_CALL(*viewer, isInHighDpiMode()).WillByDefault(Return(c.highDpi));
        manager->setRequestedDisplayResolution(c.requested);
        const auto received = head("Main", c.received.x, c.received.y, c.received.width, c.received.height);

        const auto windows = manager->updateReceivedDisplayLayout(layoutOf({received}));
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0], main);
        // Compares pointers: the window keeps the received head object itself, not an equal copy.
        EXPECT_EQ(main->receivedHead, received);
        ASSERT_EQ(main->resizes.size(), 1u);
        EXPECT_EQ(main->resizes[0].size, c.viewSize);
        EXPECT_EQ(main->resizes[0].isAdaptive, c.isAdaptive);
        EXPECT_EQ(logged("Requested Resolution: (1920.0, 1080.0) is not exactly the same as Received "
                         "Resolution:(1600.0, 900.0)"),
                  c.differenceLogged);
    }
}

TEST_F(DisplayLayoutManagerReceived, LayoutsThatCannotBeShownGiveNoWindows) {
    openMainWindow();
    const auto heads = [](std::size_t count) {
        std::vector<std::shared_ptr<DisplayHead>> list;
        for (std::size_t i = 0; i < count; ++i) {
            // Places the heads side by side without overlap: h0 at x 0, h1 at 1920, h2 at 3840.
            list.push_back(head("h" + std::to_string(i), std::uint32_t(1920 * i), 0, 1920, 1080));
        }
        return layoutOf(list);
    };
    // Five heads exceed the limit of 4 in the log line, so the count check refuses the layout
    // before it gets to any window.
    EXPECT_TRUE(manager->updateReceivedDisplayLayout(heads(5)).empty());
    EXPECT_TRUE(logged("Number of monitors: 4 is less than received topologies count: 5"));

    // Zero heads pass the upper limit but are not multi-monitor either, so the refusal comes from
    // the single-monitor rule of exactly one head.
    EXPECT_TRUE(manager->updateReceivedDisplayLayout(heads(0)).empty());
    EXPECT_TRUE(logged("Something went wrong, monitor count should be 1 in Single-Monitor mode!"));

    // Two heads make it multi-monitor, but only the main window is there.
    EXPECT_TRUE(manager->updateReceivedDisplayLayout(heads(2)).empty());
    EXPECT_TRUE(logged("Requested display heads does not match with received display heads"));

    // Both heads match the left window best; once it is taken, the right one is the only one left.
    ON_CALL(*viewer, getProtocolAdapter()).WillByDefault(Return(nullptr));
    // With no protocol adapter the limit drops to 1, so two heads that passed the count check a
    // moment ago are now refused by it.
    EXPECT_TRUE(manager->updateReceivedDisplayLayout(heads(2)).empty());
    EXPECT_TRUE(logged("Number of monitors: 1 is less than received topologies count: 2"));
}

// The three attempts in order: same size and x, then same x with the smallest
// y, then the closest position, the earlier window winning a tie.
TEST_F(DisplayLayoutManagerReceived, ReceivedHeadsFindTheirWindowsBySizeThenPosition) {
    struct Case {
        const char* name;
        std::vector<ExpectedHead> requested; // of the left and the right window
        std::vector<ExpectedHead> received;
        std::vector<std::size_t> windows; // which window takes each received head
        const char* logLine;
    };
    // Worked distances for the closest match, as |dx| + |dy|: head (1800, 40) is 1840 from the
    // left window and 160 from the right one. In the tie, (100, 0) is 100 from both, so the left
    // window takes it and (5, 5) is left with the right one. In the far case, (4294967294, 1) is
    // 8589934588 from the first window, more than 32 bits hold, and 2 from the second.
    const std::vector<Case> cases{
        {"same size and x",
         {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}},
         {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}},
         {1, 0},
         "with Resolution Match X."},
        {"same x, the smaller y first",
         {{1920, 1080, 1920, 1080}, {1920, 0, 1920, 1080}},
         {{1920, 500, 1280, 720}, {0, 0, 1280, 720}},
         {1, 0},
         "with Match X and First Y."},
        {"closest position",
         {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}},
         {{10, 0, 1280, 720}, {1800, 40, 1280, 720}},
         {0, 1},
         "with Closest Match X and First Y."},
        {"equal distances: the earlier window",
         {{0, 0, 1920, 1080}, {200, 0, 1920, 1080}},
         {{100, 0, 1280, 720}, {5, 5, 1280, 720}},
         {0, 1},
         "with Closest Match X and First Y."},
        // Distances beyond 32 bits: |0 - 4294967295| + |4294967295 - 0| must not wrap around.
        {"far apart",
         {{0, 4294967295u, 1920, 1080}, {4294967295u, 0, 1920, 1080}},
         {{4294967294u, 1, 1280, 720}, {1, 4294967294u, 1280, 720}},
         {1, 0},
         "with Closest Match X and First Y."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        markLog();
        // holdTwoWindows reads fixed indexes of `opened`, so windows from the previous case have
        // to be dropped from it first.
        opened.clear();
        manager->exitMultiMonitorMode();
        manager->closeAllWindows(true);
        const auto windows = holdTwoWindows();
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& r = c.requested[i];
            // Replaces the head left by the real request, so the case's own rectangles decide the
            // pairing.
            windows[i]->requestedHead = head(windows[i]->id, r.x, r.y, r.width, r.height);
        }
        std::vector<std::shared_ptr<DisplayHead>> received;
        for (const auto& r : c.received) {
            received.push_back(head("remote-" + std::to_string(received.size()), r.x, r.y, r.width, r.height));
        }
        const auto shown = manager->updateReceivedDisplayLayout(layoutOf(received));
        ASSERT_EQ(shown.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            // The result follows the order of the received heads, not of the windows: shown[k] is
            // the window that took head k.
            EXPECT_EQ(shown[k], windows[c.windows[k]]) << "head " << k;
            EXPECT_EQ(windows[c.windows[k]]->receivedHead, received[k]);
        }
        EXPECT_TRUE(logged(c.logLine));
    }
}

TEST_F(DisplayLayoutManagerReceived, AHeadNoWindowTakesFailsTheWholeLayout) {
    const auto windows = holdTwoWindows();
    windows[0]->requestedHead = head("a", 0, 0, 1920, 1080);
    windows[1]->requestedHead = head("b", 1920, 0, 1920, 1080);
    // Makes the right window refuse its resize. That matters for the two-head layout further down.
    windows[1]->acceptsViewSize = false;
    // Three heads for two windows.
    const auto shown = manager->updateReceivedDisplayLayout(
        layoutOf({head("r0", 0, 0, 1920, 1080), head("r1", 0, 0, 1920, 1080), head("r2", 0, 0, 1920, 1080)}));
    // Two of the three heads could be placed, yet one without a window empties the whole result.
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(logged("Requested display heads does not match with received display heads"));

    // Both heads match the left window best; once it is taken, the right one is the only one left.
    const auto two =
        manager->updateReceivedDisplayLayout(layoutOf({head("r0", 0, 0, 1920, 1080), head("r1", 0, 0, 1920, 1080)}));
    // A refused resize does not undo the pairing: the right window is still returned, and the
    // failure is just logged.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], windows[0]);
    EXPECT_EQ(two[1], windows[1]);
    EXPECT_TRUE(logged("updateStreamingViewSize to (1920.0, 1080.0) failed for displayHead: "));
}

} // namespace
} // namespace skyloom::test
