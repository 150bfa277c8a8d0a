#include "MirelClientProtocols/Support/AdapterHarness.h"
#include "MirelClientViewerLib/Layout/DisplayLayoutManagerFixture.h"

#include <QSignalSpy>

#include <algorithm>

namespace skyloom::test {
namespace {

using Instance = simulator::StreamingInstanceServer;

// The manager's request goes through the real adapter to a simulated instance;
// the instance's answer comes back through the adapter and is mapped onto the
// windows the manager opened; each window's view then shows its own head.
class DisplayLayoutCycle : public DisplayLayoutManagerFixture {
protected:
    DisplayLayoutCycle() {
        withViews = true;
        // A taller screen left of the primary, with its top edge 360 above the primary's.
        screens->setScreens({{"Main", {0, 0, 1920, 1080}, 1.0}, {"Left", {-2560, -360, 2560, 1440}, 1.0}});
        const auto recording = harness.viewer();
        recording->layoutToRequest = [this](bool multiScreens) {
            return manager->getDisplayLayout(multiScreens);
        };
        recording->windowsForLayout = [this](const std::shared_ptr<DisplayLayout>& layout) {
            return manager->updateReceivedDisplayLayout(layout);
        };
        ON_CALL(*viewer, getProtocolAdapter()).WillByDefault([this] { return realAdapter; });
    }

    // The number of "updated true" entries of the adapter's viewer timeline.
    std::size_t mappedLayouts() const {
        const auto timeline = harness.viewer()->timeline();
        return std::size_t(std::count(timeline.begin(), timeline.end(), "updated true"));
    }

    int headShownBy(FakeStreamingWindow& window) { return harness.headShownBy(window.getStreamingView()); }

    AdapterHarness harness;
    std::shared_ptr<InspectableAdapter> realAdapter = harness.makeAdapter();
};

TEST_F(DisplayLayoutCycle, ARequestForTwoScreensComesBackMappedOntoTheirWindows) {
    auto first = openMainWindow({1024, 768});
    harness.connect(*realAdapter);
    ASSERT_TRUE(waitUntil([&] { return mappedLayouts() == 1; }));
    ASSERT_NE(first->receivedHead, nullptr);
    EXPECT_EQ(first->receivedHead->width, 1024u);
    EXPECT_EQ(first->receivedHead->height, 768u);

    QSignalSpy answered(&harness.server(), &Instance::layoutAnswered);
    manager->enterMultiMonitorMode(selected({"Main", "Left"}));
    manager->sendRequestNewLayout(true);
    ASSERT_TRUE(waitUntil([&] { return mappedLayouts() == 2; }));
    EXPECT_EQ(answered.size(), 1);

    // Windows in screen order, left to right: the left screen's window first.
    const auto windows = manager->windowControllers();
    ASSERT_EQ(windows.size(), 2u);
    auto left = std::dynamic_pointer_cast<FakeStreamingWindow>(windows[0]);
    auto main = std::dynamic_pointer_cast<FakeStreamingWindow>(windows[1]);
    ASSERT_TRUE(left && main);
    EXPECT_EQ(left->getScreenName(), "Left");
    EXPECT_TRUE(main->isMainWindow());
    ASSERT_TRUE(left->receivedHead && main->receivedHead);
    EXPECT_EQ((ExpectedHead{left->receivedHead->x, left->receivedHead->y, left->receivedHead->width,
                            left->receivedHead->height}),
              (ExpectedHead{0, 0, 2560, 1440}));
    EXPECT_EQ((ExpectedHead{main->receivedHead->x, main->receivedHead->y, main->receivedHead->width,
                            main->receivedHead->height}),
              (ExpectedHead{2560, 360, 1920, 1080}));
    EXPECT_EQ(headShownBy(*left), 0);
    EXPECT_EQ(headShownBy(*main), 1);

    // A second request finds the same windows and asks for the same heads.
    const auto requestedBefore = std::pair{*left->requestedHead, *main->requestedHead};
    manager->onDisplayLayoutApplied();
    manager->sendRequestNewLayout(true);
    ASSERT_TRUE(waitUntil([&] { return mappedLayouts() == 3; }));
    EXPECT_EQ(manager->windowControllers(), windows);
    EXPECT_EQ(left->requestedHead->y, requestedBefore.first.y);
    EXPECT_EQ(main->requestedHead->x, requestedBefore.second.x);
    EXPECT_EQ(main->requestedHead->y, requestedBefore.second.y);
    EXPECT_EQ(headShownBy(*main), 1);
    AdapterHarness::close(*realAdapter);
}

} // namespace
} // namespace skyloom::test
