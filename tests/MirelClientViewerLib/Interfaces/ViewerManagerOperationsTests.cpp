/*
 * Exercises the free functions that act on a layout manager, a viewer delegate and a viewer
 * configuration, passing them mocks instead of real windows. Strict mocks make an unexpected call
 * a failure, so a test that sets no expectation also proves that nothing was called. The refresh
 * tests need a Qt event loop on the test's own thread, since work handed over by a worker runs
 * only when that loop is pumped. The last two tests are tables of cases that compare returned
 * lists, or configuration fields left behind, with expected values.
 */
#include "Interfaces/ViewerManagerOperations.h"
#include "MirelClientViewerLib/Support/MockDisplayLayoutManager.h"
#include "MirelClientViewerLib/Support/MockMirelViewerDelegate.h"
#include "MirelClientViewerLib/Support/MockStreamingWindowController.h"
#include "MirelClientViewerLib/Support/MockViewerManager.h"
#include "Threading/MainThread.h"

#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>
#include <type_traits>

namespace skyloom::viewer_operations {
namespace {

// The shared mocks stand in for every requirement of their interfaces.
static_assert(!std::is_abstract_v<MockViewerManager>);
static_assert(!std::is_abstract_v<MockDisplayLayoutManager>);
static_assert(!std::is_abstract_v<MockStreamingWindowController>);
static_assert(!std::is_abstract_v<MockMirelViewerDelegate>);

using ::testing::InSequence;
using ::testing::Return;
using ::testing::StrictMock;

TEST(ViewerManagerOperationsTests, TransitionViewReachesEveryWindowInOrder) {
    auto main = std::make_shared<StrictMock<MockStreamingWindowController>>();
    auto second = std::make_shared<StrictMock<MockStreamingWindowController>>();
    StrictMock<MockDisplayLayoutManager> layoutManager;
    // The first call gets both windows and the second an empty list; a third call would fail, so
    // each update may read the list just once.
    EXPECT_CALL(layoutManager, windowControllers())
        .WillOnce(Return(MockDisplayLayoutManager::Controllers{main, second}))
        .WillOnce(Return(MockDisplayLayoutManager::Controllers{}));
    {
        // Only expectations created while this object lives are ordered, which leaves
        // windowControllers() out of the sequence.
        InSequence order;
        EXPECT_CALL(*main, updateTransitionView(true, "Reconnecting", true));
        EXPECT_CALL(*second, updateTransitionView(true, "Reconnecting", true));
    }
    updateTransitionView(layoutManager, true, "Reconnecting", true);
    // Without windows nothing is reached.
    updateTransitionView(layoutManager, false, "", false);
}

TEST(ViewerManagerOperationsTests, StreamingWindowIsTheMainControllersWindow) {
    StrictMock<MockDisplayLayoutManager> layoutManager;
    auto main = std::make_shared<StrictMock<MockStreamingWindowController>>();
    QWidget window;
    // One answer per lookup below: no controller, a controller without a window, then a controller
    // with one. window() is expected just twice because the first lookup has no controller to ask.
    EXPECT_CALL(layoutManager, mainWindowController())
        .WillOnce(Return(nullptr))
        .WillOnce(Return(main))
        .WillOnce(Return(main));
    EXPECT_CALL(*main, window()).WillOnce(Return(nullptr)).WillOnce(Return(&window));
    EXPECT_EQ(getStreamingWindow(layoutManager), nullptr);
    EXPECT_EQ(getStreamingWindow(layoutManager), nullptr);
    EXPECT_EQ(getStreamingWindow(layoutManager), &window);
}

TEST(ViewerManagerOperationsTests, SwitchUserAndRememberAVWithAndWithoutCollaborators) {
    triggerSwitchUser(nullptr);
    auto delegate = std::make_shared<StrictMock<MockMirelViewerDelegate>>();
    // Set after the null call, which must simply return. Without Times() the expectation means
    // exactly one call.
    EXPECT_CALL(*delegate, onSwitchUserTriggered());
    triggerSwitchUser(delegate);

    EXPECT_FALSE(isRememberAVSettingsEnabled(nullptr));
    auto configuration = std::make_shared<ViewerConfiguration>();
    // A new configuration already owns a settings object, with the flag off; the next line relies
    // on that by dereferencing it.
    EXPECT_FALSE(isRememberAVSettingsEnabled(configuration));
    configuration->viewerUserSettings->RememberAVSettingsForEachSession = true;
    EXPECT_TRUE(isRememberAVSettingsEnabled(configuration));
    // The settings can be missing even when the configuration exists, and that too must read as
    // not enabled.
    configuration->viewerUserSettings = nullptr;
    EXPECT_FALSE(isRememberAVSettingsEnabled(configuration));
}

TEST(ViewerManagerOperationsTests, RefreshFromAWorkerRunsOnTheMainThreadRelativeModeFirst) {
    auto layoutManager = std::make_shared<StrictMock<MockDisplayLayoutManager>>();
    std::vector<std::string> steps;
    // Filled in by the mock action, so the final check compares the thread that really ran the
    // refresh with the test's thread.
    QThread* ranOn = nullptr;
    EXPECT_CALL(*layoutManager, refreshToolbars()).WillOnce([&] {
        steps.push_back("refreshToolbars");
        ranOn = QThread::currentThread();
    });
    // No lock guards steps: the worker reads it while this thread is blocked in join(), and the
    // queued work appends to it later on this thread.
    std::thread worker([&] {
        refreshToolbar(layoutManager, [&] { steps.push_back("relativeMouseMode"); });
        // Handed to the main thread, which is waiting for this worker: not run yet.
        EXPECT_TRUE(steps.empty());
    });
    worker.join();
    // Pumps the event loop for up to 5000 ms, which lets the queued work run. Two entries are
    // awaited, one from the callback and one from refreshToolbars().
    EXPECT_TRUE(QTest::qWaitFor([&] { return steps.size() == 2; }, 5000));
    EXPECT_EQ(steps, (std::vector<std::string>{"relativeMouseMode", "refreshToolbars"}));
    EXPECT_EQ(ranOn, QThread::currentThread());
}

TEST(ViewerManagerOperationsTests, RefreshOnTheMainThreadRunsAtOnceAndSkipsAGoneManager) {
    auto layoutManager = std::make_shared<StrictMock<MockDisplayLayoutManager>>();
    EXPECT_CALL(*layoutManager, refreshToolbars());
    bool updated = false;
    refreshToolbar(layoutManager, [&] { updated = true; });
    // Checked with no event loop in between, so the callback must have run inside refreshToolbar()
    // itself.
    EXPECT_TRUE(updated);

    // Expires when the inner block releases the sole owner. The callback must still run; only the
    // toolbar part is dropped.
    std::weak_ptr<IDisplayLayoutManager> gone;
    {
        auto shortLived = std::make_shared<StrictMock<MockDisplayLayoutManager>>();
        gone = shortLived;
    }
    updated = false;
    refreshToolbar(gone, [&] { updated = true; });
    EXPECT_TRUE(updated);
}

// Joins name and tag, as in "800 x 600#1", so one comparison covers both and a failure prints
// readable text.
std::vector<std::string> namesAndTags(const std::vector<ViewerDisplayResolution>& resolutions) {
    std::vector<std::string> text;
    for (const auto& resolution : resolutions) {
        text.push_back(resolution.name() + "#" + std::to_string(resolution.tag()));
    }
    return text;
}

TEST(ViewerManagerOperationsTests, SupportedResolutionsFitTheMaximumAndAreNumberedOverWhatFits) {
    // Sizes ascend, so an expected list is a prefix of this one. For 1920 x 1200 the first five
    // entries remain, ending at 1920 x 1080, because 2560 x 1600 is too large. For 1024 x 800
    // three remain, since 1280 is too wide.
    const std::vector<std::string> all{"Adapt automatically#0", "800 x 600#1",   "1024 x 768#2",  "1280 x 720#3",
                                       "1920 x 1080#4",         "2560 x 1600#5", "3840 x 2160#6", "4096 x 2160#7"};
    struct Case {
        const char* name;
        bool multiMonitor;
        std::optional<ViewerDisplayResolution> maximum;
        std::vector<std::string> expected;
    };
    // Multi-monitor mode leaves just the automatic entry, even with a 4096 x 2160 maximum. A
    // missing maximum, one without a size and one with zero height all count as no limit.
    const Case cases[] = {
        {"multi-monitor", true, ViewerDisplayResolution("max", 0, ViewerSize{4096, 2160}), {"Adapt automatically#0"}},
        {"1920 x 1200",
         false,
         ViewerDisplayResolution("max", 0, ViewerSize{1920, 1200}),
         {all.begin(), all.begin() + 5}},
        {"1024 x 800", false, ViewerDisplayResolution("max", 0, ViewerSize{1024, 800}), {all.begin(), all.begin() + 3}},
        {"no maximum", false, std::nullopt, all},
        {"maximum without a size", false, ViewerDisplayResolution::automatic(), all},
        {"zero height", false, ViewerDisplayResolution("max", 0, ViewerSize{1920, 0}), all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::NiceMock<MockDisplayLayoutManager> layoutManager;
        // Defaults rather than expectations: the function may read these values in any order and
        // number, or skip the maximum in multi-monitor mode.
        ON_CALL(layoutManager, isMultiMonitorMode()).WillByDefault(Return(c.multiMonitor));
        ON_CALL(layoutManager, maxDisplayResolution()).WillByDefault(Return(c.maximum));
        EXPECT_EQ(namesAndTags(getSupportedDisplayResolutions(layoutManager)), c.expected);
    }
}

TEST(ViewerManagerOperationsTests, AUserSettingReachesTheDelegateWhileTheFeatureIsOn) {
    // delegated tells whether onSaveViewerSetting is expected; the two After fields are what the
    // in-memory configuration must hold afterwards. These can differ: a microphone setting made
    // while not remembering is delegated, yet MicrophoneEnabled stays false.
    struct Case {
        const char* name;
        bool hasConfiguration;
        bool feature;
        bool rememberAV;
        ViewerUserSetting setting;
        bool delegated;
        bool microphoneAfter;
        std::string streamingModeAfter;
    };
    const Case cases[] = {
        {"no configuration", false, true, true, ViewerUserSetting::microphoneEnabled(true), false, false, ""},
        {"feature off", true, false, true, ViewerUserSetting::displayStreamingMode("BestQuality"), false, false, ""},
        {"microphone while not remembering is not kept but reaches the store", true, true, false,
         ViewerUserSetting::microphoneEnabled(true), true, false, ""},
        {"microphone while remembering", true, true, true, ViewerUserSetting::microphoneEnabled(true), true, true, ""},
        {"streaming mode", true, true, false, ViewerUserSetting::displayStreamingMode("BestQuality"), true, false,
         "BestQuality"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto configuration = std::make_shared<ViewerConfiguration>();
        configuration->setRememberUserSettingsFeature(c.feature);
        configuration->viewerUserSettings->RememberAVSettingsForEachSession = c.rememberAV;
        auto delegate = std::make_shared<StrictMock<MockMirelViewerDelegate>>();
        // In the other cases the strict mock turns any save into a failure. The matcher compares
        // the setting's kind only, not its value.
        if (c.delegated) {
            EXPECT_CALL(*delegate,
                        onSaveViewerSetting(::testing::Property(&ViewerUserSetting::kind, c.setting.kind())));
        }
        // The configuration is built even when null is passed instead, so the checks below can
        // read it and see it unchanged.
        updateViewerUserSetting(c.hasConfiguration ? configuration : nullptr, delegate, c.setting);
        EXPECT_EQ(configuration->viewerUserSettings->MicrophoneEnabled, c.microphoneAfter);
        EXPECT_EQ(configuration->viewerUserSettings->DisplayStreamingMode, c.streamingModeAfter);
    }
}

} // namespace
} // namespace skyloom::viewer_operations
