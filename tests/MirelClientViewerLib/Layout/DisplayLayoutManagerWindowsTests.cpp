/*
 * Covers the windows the manager holds: creating, replacing and closing them, passing calls on to
 * each of them, and reacting to applied layouts and screen changes. The fake windows write their
 * calls with their id into one shared journal, so a test can check both which windows were called
 * and in what order. Because setup writes there too, the journal is cleared just before the step
 * under test. `opened` keeps every window in order of creation, even after the manager has let go
 * of it.
 */
#include "MirelClientViewerLib/Layout/DisplayLayoutManagerFixture.h"

#include <QGuiApplication>
#include <QScreen>

#include <functional>

namespace skyloom::test {
namespace {

using DisplayLayoutManagerWindows = DisplayLayoutManagerFixture;

// The answers depend on the number of windows and on the main window's state alone: a second
// window changes the mode just when the main one is full screen.
TEST_F(DisplayLayoutManagerWindows, FullScreenModeAndToolbarAnswersFollowTheWindows) {
    struct Case {
        const char* name;
        std::size_t windows; // 0: none; else main window plus windows - 1 others
        bool mainFullscreen;
        FullScreenMode mode;
    };
    const std::vector<Case> cases{
        {"no windows", 0, false, FullScreenMode::windowed},
        {"one full-screen main window", 1, true, FullScreenMode::fullscreen},
        {"two windows, main full screen", 2, true, FullScreenMode::fullscreenMultiMonitor},
        {"two windows, main windowed", 2, false, FullScreenMode::windowed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate manager per case, so the case without windows really starts with none.
        DisplayLayoutManager fresh(screens);
        fresh.configure(viewer);
        std::vector<std::shared_ptr<FakeStreamingWindow>> windows;
        for (std::size_t i = 0; i < c.windows; ++i) {
            windows.push_back(std::make_shared<FakeStreamingWindow>("w" + std::to_string(i), i == 0,
                                                                    screenAt(std::nullopt), journal));
        }
        if (!windows.empty()) {
            windows[0]->fullscreen = c.mainFullscreen;
            // Hands out the prepared window instead of the fixture's default one, so the case
            // controls its state.
            EXPECT_CALL(*factory, createStreamingWindowController(_, true, _, _)).WillOnce(Return(windows[0]));
            fresh.createMainController(std::nullopt, {800, 600});
        }
        if (windows.size() == 2) {
            // A second window that is no main window joins through a multi-monitor request.
            screens->setScreens({{"Main", {0, 0, 1920, 1080}, 1.0}, {"Right", {1920, 0, 1920, 1080}, 1.0}});
            fresh.enterMultiMonitorMode(selected({"Main", "Right"}));
            // The order of the returns matters: the first chosen screen gets the main window, here
            // the same object as before, and the second screen gets the other one.
            EXPECT_CALL(*factory, createStreamingWindowController(_, _, _, _))
                .WillOnce(Return(windows[0]))
                .WillOnce(Return(windows[1]));
            fresh.sendRequestNewLayout(true);
            // Set again because the request has worked on this window since the value was first
            // given.
            windows[0]->fullscreen = c.mainFullscreen;
            screens->setScreens({{"Main", {0, 0, 1920, 1080}, 1.0}});
        }
        testing::Mock::VerifyAndClearExpectations(factory.get());
        EXPECT_EQ(fresh.getFullScreenMode(), c.mode);
        EXPECT_EQ(fresh.windowControllers().size(), c.windows);
        // With no windows the toolbars do not count as all visible, whereas setting their
        // visibility succeeds because no window refused.
        EXPECT_EQ(fresh.areAllToolbarsVisible(), c.windows > 0);
        EXPECT_TRUE(fresh.setToolbarVisibility(true));
        EXPECT_EQ(fresh.isMainWindowVisible(), c.windows > 0);
    }
}

TEST_F(DisplayLayoutManagerWindows, FanOutCallsEveryWindowOnceAndClosingEmptiesTheListFirst) {
    screens->setScreens(
        {{"A", {0, 0, 1920, 1080}, 1.0}, {"B", {1920, 0, 1920, 1080}, 1.0}, {"C", {3840, 0, 1920, 1080}, 1.0}});
    openMainWindow();
    manager->enterMultiMonitorMode(selected({"A", "B", "C"}));
    manager->sendRequestNewLayout(true);
    ASSERT_EQ(manager->windowControllers().size(), 3u);
    // Skips entry 0, the single main window that the multi-monitor request replaced.
    const auto windows = std::vector(opened.begin() + 1, opened.end());
    journal->clear();

    windows[1]->acceptsToolbarVisibility = false;
    // One refusal makes the result false, but the journal below shows window-3 called after
    // window-2 refused, so the loop must not stop early.
    EXPECT_FALSE(manager->setToolbarVisibility(false));
    windows[0]->toolbarVisible = false;
    EXPECT_FALSE(manager->areAllToolbarsVisible());
    manager->setToolbarRelativeMouseMode(true, "Press Ctrl+Alt to exit");
    EXPECT_EQ(*journal, (std::vector<std::string>{"setToolbarVisibility window-1", "setToolbarVisibility window-2",
                                                  "setToolbarVisibility window-3",
                                                  "setToolbarRelativeMouseMode Press Ctrl+Alt to exit window-1",
                                                  "setToolbarRelativeMouseMode Press Ctrl+Alt to exit window-2",
                                                  "setToolbarRelativeMouseMode Press Ctrl+Alt to exit window-3"}));

    // Closing all but the main window keeps exactly the main one.
    journal->clear();
    manager->closeAllWindowsExceptMain();
    // The main window does not appear in the journal, so it was neither prepared nor closed.
    EXPECT_EQ(manager->windowControllers(), (DisplayLayoutManager::Controllers{windows[0]}));
    EXPECT_EQ(*journal, (std::vector<std::string>{"prepareForClose window-2", "close window-2",
                                                  "prepareForClose window-3", "close window-3"}));

    // Closing without stopping the stream marks every window first; with
    // stopping, only closes. The list is empty while the windows close.
    for (const bool stopStreaming : {false, true}) {
        SCOPED_TRACE(stopStreaming ? "stop streaming" : "keep streaming");
        journal->clear();
        manager->createMainController(std::nullopt, {800, 600});
        // Creating a main window closes the one before it, which also writes to the journal. Those
        // entries must not mix with the close being tested.
        journal->clear();
        auto closing = opened.back();
        // A count the list cannot have here, so reading 0 afterwards proves that the callback ran.
        std::size_t listedWhileClosing = 99;
        // Looks at the manager from inside the close. A window that calls back at that moment must
        // not find itself or its siblings still listed.
        closing->onClose = [&] {
            listedWhileClosing = manager->windowControllers().size();
        };
        manager->closeAllWindows(stopStreaming);
        EXPECT_EQ(listedWhileClosing, 0u);
        EXPECT_TRUE(manager->windowControllers().empty());
        const std::vector<std::string> expected =
            stopStreaming ? std::vector<std::string>{"close " + closing->id}
                          : std::vector<std::string>{"prepareForClose " + closing->id, "close " + closing->id};
        EXPECT_EQ(*journal, expected);
    }
}

TEST_F(DisplayLayoutManagerWindows, AppliedLayoutMakesTheRequestedResolutionCurrentAndTellsTheDelegate) {
    auto delegate = std::make_shared<NiceMock<MockMirelViewerDelegate>>();
    ON_CALL(*viewer, mirelViewerDelegate()).WillByDefault(Return(delegate));

    manager->setRequestDisplayLayoutInProgress();
    // Without a requested resolution the delegate is told the automatic one, while
    // currentDisplayResolution stays empty.
    EXPECT_CALL(*delegate, onDisplayResolutionChangeUpdated(testing::Property(
                               &ViewerDisplayResolution::name, ViewerDisplayResolution::automatic().name())));
    manager->onDisplayLayoutApplied();
    EXPECT_FALSE(manager->isRequestDisplayLayoutInProgress());
    EXPECT_FALSE(manager->currentDisplayResolution().has_value());

    manager->updateRequestedDisplayResolution(ViewerDisplayResolution("1920 x 1080", 4, ViewerSize{1920, 1080}));
    // Matched by tag, so the earlier expectation for the automatic resolution cannot take this
    // call.
    EXPECT_CALL(*delegate, onDisplayResolutionChangeUpdated(testing::Property(&ViewerDisplayResolution::tag, 4)));
    manager->onDisplayLayoutApplied();
    ASSERT_TRUE(manager->currentDisplayResolution().has_value());
    EXPECT_EQ(manager->currentDisplayResolution()->name(), "1920 x 1080");
}

// A second configure must not make one screen change refresh the toolbars twice.
TEST_F(DisplayLayoutManagerWindows, AScreenChangeRefreshesEveryToolbarOnceAfterRepeatedConfigure) {
    manager->configure(viewer);
    screens->setScreens({{"A", {0, 0, 1920, 1080}, 1.0}, {"B", {1920, 0, 1920, 1080}, 1.0}});
    openMainWindow();
    manager->enterMultiMonitorMode(selected({"A", "B"}));
    manager->sendRequestNewLayout(true);
    journal->clear();

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The signal is raised by hand with the existing screen, and the number in the log comes from
    // the fake screen list, not from Qt. The journal is read without running the event loop, so
    // the handler has to run directly within the emit.
    Q_EMIT qGuiApp->screenAdded(screen);
    EXPECT_EQ(*journal, (std::vector<std::string>{"refreshToolbar window-1", "refreshToolbar window-2"}));
    EXPECT_TRUE(logged("Screen configuration changed. Number of screens: 2"));

    journal->clear();
    // The screen has just been announced a second time, and its geometry change must still refresh
    // each toolbar once. The four entries are two for this signal and two for the removal.
    Q_EMIT screen->geometryChanged(screen->geometry());
    Q_EMIT qGuiApp->screenRemoved(screen);
    EXPECT_EQ(*journal, (std::vector<std::string>{"refreshToolbar window-1", "refreshToolbar window-2",
                                                  "refreshToolbar window-1", "refreshToolbar window-2"}));
}

// A session that loses its multi-monitor windows (a drop, a stop, the reconnect's new window) leaves multi-monitor
// mode with them, so the next main window's own layout goes out. Closing only the others keeps it: the main window's
// exit from full screen still has to bring the set to its end.
TEST_F(DisplayLayoutManagerWindows, MultiMonitorModeEndsWithTheWindowsThatMadeIt) {
    // Each case ends the two-window set in its own way and states whether multi-monitor mode
    // outlives it.
    const struct {
        const char* name;
        std::function<void(DisplayLayoutManager&)> close;
        bool staysMultiMonitor;
    } cases[] = {
        {"all closed, the stream kept", [](DisplayLayoutManager& m) { m.closeAllWindows(false); }, false},
        {"all closed, the stream stopped", [](DisplayLayoutManager& m) { m.closeAllWindows(true); }, false},
        {"a new main window",
         [](DisplayLayoutManager& m) {
             m.createMainController(std::nullopt, {1024, 768});
         },
         false},
        {"all but the main one closed", [](DisplayLayoutManager& m) { m.closeAllWindowsExceptMain(); }, true},
    };
    screens->setScreens({{"A", {0, 0, 1920, 1080}, 1.0}, {"B", {1920, 0, 1920, 1080}, 1.0}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openMainWindow();
        manager->enterMultiMonitorMode(selected({"A", "B"}));
        manager->sendRequestNewLayout(true);
        ASSERT_EQ(manager->windowControllers().size(), 2u);

        c.close(*manager);

        EXPECT_EQ(manager->isMultiMonitorMode(), c.staysMultiMonitor);
        // A single-window request is ignored while the mode is on, so the rest of the loop does
        // not apply. The mode is left by hand instead.
        if (c.staysMultiMonitor) {
            manager->exitMultiMonitorMode();
            continue;
        }
        openMainWindow();
        // If the mode had survived the windows, this request would be dropped and the adapter
        // would not be called.
        EXPECT_CALL(*adapter, requestNewLayout(false)).Times(1);
        manager->sendRequestNewLayout(false);
        testing::Mock::VerifyAndClearExpectations(adapter.get());
    }
}

TEST_F(DisplayLayoutManagerWindows, CreateMainControllerReplacesTheMainWindow) {
    auto first = openMainWindow();
    journal->clear();
    // No action is given, so the fixture's default still creates the window and records it in
    // `opened`.
    EXPECT_CALL(*factory, createStreamingWindowController(testing::Eq(std::nullopt), true, _, ViewerSize{1280, 720}));
    manager->createMainController(std::nullopt, {1280, 720});
    // The old window is prepared before it closes, as in a close that keeps the stream running.
    EXPECT_EQ(*journal, (std::vector<std::string>{"prepareForClose window-0", "close window-0"}));
    ASSERT_EQ(manager->windowControllers().size(), 1u);
    EXPECT_EQ(manager->mainWindowController(), opened.back());
    // `first` keeps the old window alive, so the new one cannot sit at the same address and pass
    // for it.
    EXPECT_NE(manager->mainWindowController(), first);
}

} // namespace
} // namespace skyloom::test
