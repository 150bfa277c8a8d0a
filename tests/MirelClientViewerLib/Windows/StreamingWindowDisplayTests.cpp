/*
 * Connects a real protocol adapter to a real streaming window and checks that the pixels on screen
 * are those of the simulated instance. The adapter asks the harness's viewer for a layout and then
 * for the windows to show it in, and draws into the window it gets back. Both hooks are therefore
 * set before connecting.
 */
#include "MirelClientProtocols/Support/AdapterHarness.h"
#include "MirelClientViewerLib/Support/MockViewerManager.h"
#include "StreamingInstanceDisplay.h"
#include "TestSupport/TestScreenProvider.h"
#include "Windows/StreamingWindowController.h"
#include "Windows/WindowControllerFactory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skyloom {
namespace {

using simulator::StreamingInstanceDisplay;

// Takes the position as fractions of the widget, which must stay below 1: on a 640 x 360 surface,
// 0.8 and 0.8 give pixel 512, 288.
QColor pixel(QWidget& widget, double x, double y) {
    return widget.grab().toImage().pixelColor(static_cast<int>(widget.width() * x),
                                              static_cast<int>(widget.height() * y));
}

TEST(StreamingWindowDisplayTests, TheSurfaceMappedByTheAdapterShowsTheInstancesFrames) {
    test::AdapterHarness harness;
    auto viewer = std::make_shared<testing::NiceMock<MockViewerManager>>();
    WindowControllerFactory factory(
        std::make_shared<TestScreenProvider>(std::vector<PlatformScreen>{{"Offscreen", {0, 0, 800, 800}, 1.0}}));
    const auto window = factory.createStreamingWindowController(std::nullopt, true, viewer, {640, 360});
    window->show();
    window->updateTransitionView(true, "Connecting...", true);

    harness.viewer()->layoutToRequest = [](bool) {
        return test::layoutOf(1);
    };
    harness.viewer()->windowsForLayout = [window](const std::shared_ptr<DisplayLayout>& layout) {
        // The window has to know its head before it is handed to the adapter.
        window->setReceivedDisplayHead(layout->heads.front());
        return std::vector<std::shared_ptr<ProtocolStreamingWindow>>{window};
    };
    auto adapter = harness.makeAdapter();
    harness.connect(*adapter);
    ASSERT_TRUE(test::waitUntil([&] { return adapter->state() == ProtocolState::streaming; }));
    window->updateTransitionView(false, "", false);

    QWidget* surface = window->getStreamingView();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(window->getReceivedDisplayHead()->name, "head-0");
    // Reaching the streaming state does not mean a frame has been drawn, so the color is polled.
    EXPECT_TRUE(test::waitUntil([&] { return pixel(*surface, 0.8, 0.8) == StreamingInstanceDisplay::headColor(0); }));

    test::AdapterHarness::close(*adapter);
}

} // namespace
} // namespace skyloom
