#include "MirelClientViewerLib/Viewer/ViewerManagerFixture.h"

#include <QGuiApplication>

namespace skyloom::test {
namespace {

using ::testing::_;

using ViewerDisplay = ViewerManagerFixture;
using ViewerDisplayOnAnXDisplay = ViewerManagerFixture;

std::string describe(const QRect& rect) {
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + std::to_string(rect.width()) + "x" +
           std::to_string(rect.height());
}

std::vector<std::string> namesOf(const std::vector<ViewerDisplayResolution>& resolutions) {
    std::vector<std::string> names;
    for (const auto& resolution : resolutions) {
        names.push_back(resolution.name() + "#" + std::to_string(resolution.tag()));
    }
    return names;
}

TEST_F(ViewerDisplay, SupportedResolutionsFitTheInstanceOnceItsMaximumIsKnown) {
    const auto automatic = ViewerDisplayResolution::automatic().name() + "#0";
    EXPECT_EQ(namesOf(viewer->getSupportedDisplayResolutions()),
              (std::vector<std::string>{automatic, "800 x 600#1", "1024 x 768#2", "1280 x 720#3", "1920 x 1080#4",
                                        "2560 x 1600#5", "3840 x 2160#6", "4096 x 2160#7"}));
    EXPECT_TRUE(viewer->getCurrentDisplayResolution().isAutomatic());

    // The simulated instance shows heads of at most 3840 by 2160.
    startStreaming();
    EXPECT_EQ(namesOf(viewer->getSupportedDisplayResolutions()),
              (std::vector<std::string>{automatic, "800 x 600#1", "1024 x 768#2", "1280 x 720#3", "1920 x 1080#4",
                                        "2560 x 1600#5", "3840 x 2160#6"}));
}

TEST_F(ViewerDisplay, HighDpiIsRefusedWithoutTheFeatureAndOnlyWarnsAboutLargeSizes) {
    viewer->setIsHighDpiModeEnabled(true);
    EXPECT_FALSE(viewer->isHighDpiModeEnabled());
    EXPECT_FALSE(viewer->canUseHighDpiMode({1920, 1080}));
    EXPECT_FALSE(viewer->isInHighDpiMode());

    auto config = configuration();
    config->setHighDpiModeFeature(true);
    startStreaming(config);
    viewer->setIsHighDpiModeEnabled(true);
    EXPECT_TRUE(viewer->isHighDpiModeEnabled());
    EXPECT_TRUE(viewer->canUseHighDpiMode({5120, 2880}));
    EXPECT_NE(log.text().find("Size exceeds the assumed max value to support HighDpi Mode"), std::string::npos);

    viewer->setIsHighDpiModeEnabled(false);
    EXPECT_FALSE(viewer->canUseHighDpiMode({1920, 1080}));
}

TEST_F(ViewerDisplay, TheDisplayModeAndKeyboardPreferencesComeFromTheUserSettings) {
    EXPECT_EQ(viewer->getDisplayMode(), std::nullopt);
    auto config = configuration();
    config->viewerUserSettings->DisplayStreamingMode = "bestquality";
    config->viewerUserSettings->KeyboardCommandKeyAsControlKeySetting = true;
    startStreaming(config);
    EXPECT_TRUE(waitUntil([&] { return viewer->getDisplayMode() == std::optional<bool>(true); }));
    EXPECT_TRUE(viewer->isCommandToControlEnabled());
    EXPECT_FALSE(viewer->isOptionToAltEnabled());
}

TEST_F(ViewerDisplay, ALayoutRequestTheInstanceNeverAnswersEndsAfterTheTimeOut) {
    startStreaming();
    ::testing::Mock::VerifyAndClearExpectations(delegate.get());
    EXPECT_CALL(*delegate, onDisplayResolutionChangeUpdated(_)).Times(1);
    harness.server().setAnswering(false);
    forgetTranslations();

    viewer->updateStreamingViewSize(ViewerDisplayResolution::automatic());
    EXPECT_TRUE(layoutManager->isRequestDisplayLayoutInProgress());
    EXPECT_TRUE(translated("TransitionTextResizing"));
    // A second request while one is in progress only changes the text.
    viewer->updateStreamingViewSize(ViewerDisplayResolution::automatic());

    EXPECT_TRUE(waitUntil([&] { return !layoutManager->isRequestDisplayLayoutInProgress(); }, 5000));
    EXPECT_NE(log.text().find("A DisplayLayoutRequest is already in progress"), std::string::npos);
}

// The instance's layout may name any size; one wider or taller than a display can be is refused where it arrives,
// and the window goes on showing the layout it had.
TEST_F(ViewerDisplay, ALayoutWithAHeadBeyondAnyDisplayIsRefusedAndTheShownOneKept) {
    startStreaming();
    const auto main = mainWindow();
    ASSERT_TRUE(main);
    const auto shownHead = main->getReceivedDisplayHead();
    ASSERT_TRUE(shownHead);
    const auto shownSize = main->getStreamingViewSize();
    const std::uint32_t beyond[][2] = {{2147483648u, 768}, {1024, 4294967295u}, {16385, 768}};
    for (const auto& size : beyond) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        const auto layout = std::make_shared<DisplayLayout>(std::vector<std::shared_ptr<DisplayHead>>{
            std::make_shared<DisplayHead>("head", true, 0, 0, size[0], size[1], 96)});
        EXPECT_TRUE(viewer->onDisplayLayoutReceivedFromProtocol(layout).empty());
        EXPECT_EQ(main->getReceivedDisplayHead(), shownHead);
        EXPECT_EQ(main->getStreamingViewSize(), shownSize);
    }
    EXPECT_NE(log.text().find("is beyond what a display can be"), std::string::npos);
    // A head of a real display still passes.
    const auto layout = std::make_shared<DisplayLayout>(
        std::vector<std::shared_ptr<DisplayHead>>{std::make_shared<DisplayHead>("head", true, 0, 0, 1280, 720, 96)});
    EXPECT_EQ(viewer->onDisplayLayoutReceivedFromProtocol(layout).size(), 1u);
}

// On a screen smaller than the window would be, the window is fitted into the screen's free area with its frame, title
// bar included, and the instance is asked for the inside that is really shown: the remote desktop's bottom rows can be
// reached. The offscreen platform knows a window's frame before the window shows; a real window manager frames it only
// after, which is where a fit before the frame was known went wrong.
TEST_F(ViewerDisplayOnAnXDisplay, OnASmallScreenTheFramedWindowFitsAndTheInstanceFillsWhatItShows) {
    if (QGuiApplication::platformName() != "xcb") {
        GTEST_SKIP() << "runs on an X display of its own (SKYLOOM_TEST_X_DISPLAY), as CTest runs it";
    }
    const QRect freeArea(0, 0, 1280, 692);
    screens->setScreens({{"Small", {0, 0, 1280, 720}, 1.0, {0, 0, 1280, 692}}});
    startStreaming();
    const auto main = mainWindow();
    ASSERT_TRUE(main);
    const QWidget* window = main->window();
    // The window system frames the window in its own time.
    const auto fits = [&] {
        return freeArea.contains(window->frameGeometry());
    };
    EXPECT_TRUE(waitUntil(fits, 5000)) << describe(window->frameGeometry());
    ASSERT_NE(window->frameGeometry(), window->geometry()) << "the window manager framed no window";
    // Asked and shown once more when the frame came after the first request.
    const auto fills = [&] {
        const auto content = main->getContentSize();
        const auto asked = main->getRequestedDisplayHead();
        const auto shown = main->getReceivedDisplayHead();
        return asked && shown && !layoutManager->isRequestDisplayLayoutInProgress() &&
               (ViewerSize{double(asked->width), double(asked->height)}) == content &&
               (ViewerSize{double(shown->width), double(shown->height)}) == content;
    };
    EXPECT_TRUE(waitUntil(fills, 5000)) << main->getContentSize().description();
    const auto content = main->getContentSize();
    EXPECT_EQ(main->getStreamingViewSize(), content);
}

} // namespace
} // namespace skyloom::test
