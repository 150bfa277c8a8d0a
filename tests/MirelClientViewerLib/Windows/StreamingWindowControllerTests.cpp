/*
 * Runs real StreamingWindowController objects against mocked viewer managers and checks what a
 * toolbar action, a full-screen change, a resize or a close makes the controller call, report or
 * display. The fixture builds a configured controller on a test screen; tests that need other
 * return values or call counts set them on a mock viewer. Many window changes finish later in the
 * event loop, so a test starts the change, waits for the state or callback that marks its end, and
 * then reads the result. Expectations are often verified by hand at the end of a round, so that
 * one table row or loop pass cannot affect the next.
 */
#include "MirelClientViewerLib/Support/MockMirelViewerDelegate.h"
#include "MirelClientViewerLib/Support/MockStreamingWindowController.h"
#include "MirelClientViewerLib/Support/MockViewerManager.h"
#include "MirelClientViewerLib/Support/ScopedLocalMicrophone.h"
#include "TestSupport/TestScreenProvider.h"
#include "TestSupport/WaitUntil.h"
#include "Toolbar/ViewerToolbar.h"
#include "Views/StreamingTransitionView.h"
#include "Views/StreamingViewController.h"
#include "Windows/StreamingWindowController.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace skyloom {
namespace {

using testing::_;
using testing::AnyNumber;
using testing::Invoke;
using testing::NiceMock;
using testing::Return;
using testing::StrictMock;
using A = ViewerToolbarAction;

// The offscreen platform's one screen, as the test screen provider reports it.
PlatformScreen offscreenScreen() {
    // The expected positions and insets further down are worked out from this 800 x 800 frame at
    // scale 1.0, so changing it means changing them too.
    return {"Offscreen", {0, 0, 800, 800}, 1.0};
}

bool isSetting(const ViewerUserSetting& setting, ViewerUserSetting::Kind kind) {
    return setting.kind() == kind;
}

// GoogleTest builds a new fixture for each test, so a test may replace the screens or drop the
// viewer without touching the others.
class StreamingWindowControllerTest : public testing::Test {
protected:
    // Takes the viewer's own mock type, so nice and strict mocks both fit. A call such as
    // make(false) cannot deduce a Viewer from a bool and therefore goes to the overload below,
    // which uses the fixture's viewer.
    template <typename Viewer>
    std::shared_ptr<StreamingWindowController> make(const std::shared_ptr<Viewer>& viewerManager, bool isMain = true,
                                                    std::optional<QPointF> origin = std::nullopt) {
        auto controller = std::make_shared<StreamingWindowController>(screens);
        // The size is that of the content, not of the whole window: the toolbar and other chrome
        // come on top of 640 x 400.
        controller->configure(origin, isMain, viewerManager, std::make_shared<StreamingViewController>(), {640, 400});
        return controller;
    }
    std::shared_ptr<StreamingWindowController> make(bool isMain = true) { return make(viewer, isMain); }

    // Shared with the controllers, so a later setScreens() changes what an existing controller
    // finds when it looks up its screen.
    std::shared_ptr<TestScreenProvider> screens =
        std::make_shared<TestScreenProvider>(std::vector<PlatformScreen>{offscreenScreen()});
    // A nice mock, so calls a test does not care about pass silently with default return values.
    // Controllers do not keep it alive: resetting this pointer leaves them without a viewer.
    std::shared_ptr<NiceMock<MockViewerManager>> viewer = std::make_shared<NiceMock<MockViewerManager>>();
};

// Runs each action against strict mocks, where a call without an expectation fails the test. An
// action wired to the wrong function is therefore caught twice, by the unexpected call and by the
// missing one. The last four rows expect nothing, so those actions must cause no call beyond the
// permitted reads.
TEST_F(StreamingWindowControllerTest, ToolbarActionsReachTheirViewerCalls) {
    struct Case {
        A action;
        std::function<void(StrictMock<MockViewerManager>&, MockMirelViewerDelegate&)> expect;
    };
    const std::vector<Case> cases{
        {A::apps,
         [](auto&, auto& d) {
             // This row is answered by the delegate, which the controller has to fetch from the
             // viewer first; the other rows with an expectation set it on the viewer itself.
             EXPECT_CALL(d, onActivateApplicationManagerRequest());
         }},
        {A::switchWindows,
         [](auto& v, auto&) {
             EXPECT_CALL(v, triggerSwitchApp());
         }},
        {A::homeFolders,
         [](auto& v, auto&) {
             EXPECT_CALL(v, showFileStorageManagerUI());
         }},
        {A::preferences,
         [](auto& v, auto&) {
             EXPECT_CALL(v, showUserSettingsUI());
         }},
        {A::toggleFullscreen,
         [](auto& v, auto&) {
             EXPECT_CALL(v, toggleFullscreen());
         }},
        {A::toggleFullscreenSelectedMonitors,
         [](auto& v, auto&) {
             EXPECT_CALL(v, showSelectedMonitorsWindow());
         }},
        {A::toggleFullscreenAllMonitors,
         [](auto& v, auto&) {
             EXPECT_CALL(v, toggleFullscreenAllMonitors());
         }},
        {A::notifications,
         [](auto& v, auto&) {
             EXPECT_CALL(v, showNotificationWindow());
         }},
        {A::disconnect,
         [](auto& v, auto&) {
             // Differs from the endSession row in the first argument alone: false here, true
             // there. Swapping the two would still compile, so the exact values are matched.
             EXPECT_CALL(v, disconnectSession(false, true));
         }},
        {A::endSession,
         [](auto& v, auto&) {
             EXPECT_CALL(v, disconnectSession(true, true));
         }},
        {A::switchUser,
         [](auto& v, auto&) {
             EXPECT_CALL(v, triggerSwitchUser());
         }},
        {A::clipboard,
         [](auto&, auto&) {
         }},
        {A::userProfile,
         [](auto&, auto&) {
         }},
        {A::learnMore,
         [](auto&, auto&) {
         }},
        {A::relativeMouseMode,
         [](auto&, auto&) {
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.action)));
        // New mocks for each row, so a call made for one action cannot count for another.
        auto strict = std::make_shared<StrictMock<MockViewerManager>>();
        auto delegate = std::make_shared<StrictMock<MockMirelViewerDelegate>>();
        // What the window and its toolbar read to draw themselves; nothing else may be called.
        EXPECT_CALL(*strict, getStreamedApplicationName()).Times(AnyNumber());
        EXPECT_CALL(*strict, getViewerConfiguration()).Times(AnyNumber());
        // Without this action the mock would return an empty pointer by default, and the apps
        // action could not reach its delegate.
        EXPECT_CALL(*strict, mirelViewerDelegate()).Times(AnyNumber()).WillRepeatedly(Return(delegate));
        // Hands back the third argument, the default text, so labels read as they would without a
        // translation. The mock's own default would be an empty string.
        EXPECT_CALL(*delegate, onTranslationRequest(_, _, _))
            .Times(AnyNumber())
            .WillRepeatedly(Invoke([](auto, const std::string&, const std::string& text) { return text; }));
        EXPECT_CALL(*strict, isMicrophoneAvailable()).Times(AnyNumber());
        EXPECT_CALL(*strict, isMicrophoneEnabled()).Times(AnyNumber());
        EXPECT_CALL(*strict, isWebcamAvailable()).Times(AnyNumber());
        EXPECT_CALL(*strict, isWebcamEnabled()).Times(AnyNumber());
        EXPECT_CALL(*strict, hasNotifications()).Times(AnyNumber());
        EXPECT_CALL(*strict, getMainWindowState()).Times(AnyNumber());
        // Set before the controller exists, because gMock requires expectations to be in place
        // before the mock is called.
        c.expect(*strict, *delegate);
        const auto controller = make(strict);
        controller->handleToolbarAction(c.action);
        // Checked while the controller still lives, so calls made during its destruction cannot
        // fulfil a row's expectation.
        testing::Mock::VerifyAndClearExpectations(strict.get());
        testing::Mock::VerifyAndClearExpectations(delegate.get());
    }
}

// WillOnce demands exactly one call of each command, so a controller that skipped the command
// would fail here just like one that let the exception out. The log text itself is not checked.
TEST_F(StreamingWindowControllerTest, FullscreenCommandsThatThrowAreOnlyLogged) {
    const auto controller = make();
    EXPECT_CALL(*viewer, toggleFullscreen()).WillOnce(testing::Throw(std::runtime_error("not streaming")));
    EXPECT_CALL(*viewer, toggleFullscreenAllMonitors()).WillOnce(testing::Throw(std::runtime_error("no window")));
    EXPECT_NO_THROW(controller->handleToolbarAction(A::toggleFullscreen));
    EXPECT_NO_THROW(controller->handleToolbarAction(A::toggleFullscreenAllMonitors));
}

// The switch completes later; the viewer stores the state it reaches, so the toggle stores nothing itself.
// On a computer without a sound input the microphone is not switched on ("active" over nothing): the notifications
// say why, as for a missing camera. Switching it off needs no device.
TEST_F(StreamingWindowControllerTest, MicrophoneToggleSwitchesAndLeavesStoringToTheViewer) {
    for (const bool enabledBefore : {false, true}) {
        for (const bool hasDevice : {true, false}) {
            SCOPED_TRACE(testing::Message() << "enabled " << enabledBefore << ", device " << hasDevice);
            auto mic = std::make_shared<NiceMock<MockViewerManager>>();
            ON_CALL(*mic, isMicrophoneEnabled()).WillByDefault(Return(enabledBefore));
            // True for one of the four combinations: switched off and no device. With the
            // microphone on and no device, the toggle still calls disableMicrophone() once and
            // shows no message.
            const bool saysNone = !enabledBefore && !hasDevice;
            EXPECT_CALL(*mic, enableMicrophone()).Times(!enabledBefore && hasDevice ? 1 : 0);
            EXPECT_CALL(*mic, disableMicrophone()).Times(enabledBefore ? 1 : 0);
            EXPECT_CALL(*mic, updateViewerUserSetting(_)).Times(0);
            EXPECT_CALL(*mic, showInfoNotification("Microphone", testing::HasSubstr("No microphone was found")))
                .Times(saysNone ? 1 : 0);
            EXPECT_CALL(*mic, showNotificationWindow()).Times(saysNone ? 1 : 0);
            // Set up before the controller, and destroyed after it at the end of the round, so the
            // controller sees the same device state for its whole life.
            const test::ScopedLocalMicrophone microphone(hasDevice);
            auto controller = make(mic);
            controller->handleToolbarAction(A::microphone);
            testing::Mock::VerifyAndClearExpectations(mic.get());
        }
    }
}

// Clicks the webcam button once per row and compares the device asked for, the setting stored and
// the message shown. A setting may be stored only when the switch really took place.
TEST_F(StreamingWindowControllerTest, WebcamToggleAttachesTheFirstDeviceOrDetaches) {
    // The field switchWorks decides whether the mock carries out the attach or detach. An unset
    // recordedName means that no setting may be stored, and an unset attachedId that
    // attachWebcam() must not be called.
    struct Case {
        const char* what;
        bool attached;
        std::vector<DeviceEntity> devices;
        bool switchWorks;
        std::optional<std::string> recordedName;
        std::optional<std::string> attachedId;
    };
    // In the first row the click attaches "7", the first device in the list, and stores its name
    // "Front"; "9" is not tried. In the second row attachWebcam("7") returns false, so nothing is
    // stored.
    const std::vector<Case> cases{
        {"two devices", false, {{"7", "Front"}, {"9", "Desk"}}, true, "Front", "7"},
        {"attach refused", false, {{"7", "Front"}}, false, std::nullopt, "7"},
        {"no device", false, {}, true, std::nullopt, std::nullopt},
        {"detached", true, {}, true, "", std::nullopt},
        {"detach failed", true, {}, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto cam = std::make_shared<NiceMock<MockViewerManager>>();
        // The mock's lambdas share this flag, so isWebcamEnabled() reports what the last attach or
        // detach left behind.
        bool attached = c.attached;
        ON_CALL(*cam, isWebcamEnabled()).WillByDefault(Invoke([&] { return attached; }));
        ON_CALL(*cam, getWebcamDevices()).WillByDefault(Return(c.devices));
        // The mocked detach returns nothing, so its outcome shows only in the flag. Starting from
        // true, a working switch gives true && !true = false, and a failing one gives true &&
        // !false = true, which must leave the setting alone.
        ON_CALL(*cam, detachWebcam()).WillByDefault(Invoke([&] { attached = attached && !c.switchWorks; }));
        // Only the number of calls is fixed here. What the call does comes from the ON_CALL below,
        // which gMock uses when an expectation has no action of its own.
        EXPECT_CALL(*cam, attachWebcam(_)).Times(c.attachedId ? 1 : 0);
        ON_CALL(*cam, attachWebcam(_)).WillByDefault(Invoke([&](const std::string& id) {
            EXPECT_EQ(id, *c.attachedId);
            attached = c.switchWorks;
            return c.switchWorks;
        }));
        EXPECT_CALL(*cam, updateViewerUserSetting(_)).Times(c.recordedName ? 1 : 0);
        // Only a click that finds no camera at all says so.
        const bool saysNone = !c.attached && c.devices.empty();
        EXPECT_CALL(*cam, showInfoNotification("Camera", testing::HasSubstr("No camera was found")))
            .Times(saysNone ? 1 : 0);
        EXPECT_CALL(*cam, showNotificationWindow()).Times(saysNone ? 1 : 0);
        ON_CALL(*cam, updateViewerUserSetting(_)).WillByDefault(Invoke([&](const ViewerUserSetting& s) {
            EXPECT_TRUE(isSetting(s, ViewerUserSetting::Kind::lastActiveWebcamName));
            EXPECT_EQ(s.textValue(), *c.recordedName);
        }));
        // The temporary controller is gone at the end of this statement, so the check that follows
        // covers its whole life.
        make(cam)->handleToolbarAction(A::webcam);
        testing::Mock::VerifyAndClearExpectations(cam.get());
    }
}

// Asks a secondary window the toolbar's questions twice, first with a viewer and then after the
// viewer is gone. Some answers start out true, so the second half shows them really changing to
// false.
TEST_F(StreamingWindowControllerTest, ToolbarQueriesAnswerTheViewerOrNeutralValues) {
    const auto secondary = make(false);
    ON_CALL(*viewer, getMainWindowState()).WillByDefault(Return(std::make_tuple(true, true, false)));
    ON_CALL(*viewer, isMicrophoneAvailable()).WillByDefault(Return(true));
    ON_CALL(*viewer, getCurrentDisplayResolution())
        .WillByDefault(Return(ViewerDisplayResolution("800 x 600", 1, ViewerSize{800, 600})));
    EXPECT_TRUE(secondary->isFullscreen()) << "the main window's state, asked by a secondary window";
    // The qualified call skips the override and reads this window's own state, which is still
    // windowed although the override answers true.
    EXPECT_FALSE(secondary->WindowControllerBase::isFullscreen());
    EXPECT_TRUE(secondary->isMicrophoneAvailable());
    EXPECT_FALSE(secondary->isAutomaticDisplayResolution());
    EXPECT_EQ(secondary->translate("Files", "Files"), "Files") << "no viewer delegate: the default";

    // Drops the viewer's last owner while the controller lives on. From here the controller has to
    // notice that the viewer has gone and answer by itself.
    viewer.reset();
    EXPECT_FALSE(secondary->isFullscreen());
    EXPECT_FALSE(secondary->isMicrophoneAvailable());
    EXPECT_FALSE(secondary->attachWebcam("7"));
    EXPECT_FALSE(secondary->detachWebcam());
    EXPECT_TRUE(secondary->getWebcamDevices().empty());
    EXPECT_EQ(secondary->getViewerConfiguration(), nullptr);
    // Key and default differ here, which shows that the default text comes back and not the key.
    EXPECT_EQ(secondary->translate("EndSession", "End Session"), "End Session");
    EXPECT_NO_THROW(secondary->handleToolbarAction(A::endSession));
}

TEST_F(StreamingWindowControllerTest, ToolbarOperationsReachTheWindowsToolbar) {
    const auto controller = make();
    ViewerToolbar* toolbar = controller->toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->objectName(), "MainToolbar");
    EXPECT_TRUE(controller->isToolbarVisible());
    // Items start disabled; the check after setAllToolBarItemsEnabled(true) would prove nothing if
    // this one were already enabled.
    EXPECT_FALSE(toolbar->item("apps")->isEnabled());

    controller->setAllToolBarItemsEnabled(true);
    EXPECT_TRUE(toolbar->item("apps")->isEnabled());
    EXPECT_TRUE(controller->setToolbarVisibility(false));
    EXPECT_FALSE(controller->isToolbarVisible());
    controller->setToolbarRelativeMouseMode(true, "Release the mouse with Ctrl+Alt");
    // Relative mouse mode swaps the normal set of items for a short one of three.
    EXPECT_EQ(toolbar->itemIdentifiers().size(), 3u);

    // Destroys the toolbar behind the controller's back. The controller must not use its old
    // pointer: showing the toolbar reports false, and a refresh does nothing harmful.
    delete toolbar;
    EXPECT_FALSE(controller->setToolbarVisibility(true));
    EXPECT_FALSE(controller->isToolbarVisible());
    EXPECT_NO_THROW(controller->refreshToolbar());
}

// Built directly instead of through make(), because configure() must not have run. Each query then
// has to give a fixed answer instead of reaching for a window.
TEST_F(StreamingWindowControllerTest, AControllerWithoutAWindowAnswersDefaults) {
    StreamingWindowController controller(screens);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_FALSE(controller.isMiniaturized());
    EXPECT_FALSE(controller.WindowControllerBase::isFullscreen());
    EXPECT_EQ(controller.scaleFactor(), 1.0);
    EXPECT_EQ(controller.rotation(), ScreenRotation::Degree0);
    EXPECT_EQ(controller.currentScreen(), ScreenEntity::empty());
    EXPECT_EQ(controller.displayFrame(), ViewerRect{});
    // The frame falls back to 800 x 600 at the origin, while the content size below falls back to
    // an empty size.
    EXPECT_EQ(controller.getWindowFrame(), (ViewerRect{0, 0, 800, 600}));
    EXPECT_EQ(controller.getContentSize(), ViewerSize{});
    EXPECT_EQ(controller.getStreamingView(), nullptr);
    EXPECT_FALSE(controller.updateStreamingViewSize(true, {800, 600}));
    EXPECT_FALSE(controller.setToolbarVisibility(true));
    EXPECT_FALSE(controller.windowShouldClose());
    EXPECT_NO_THROW(controller.restoreWindowLocation(QPointF(0, 0), QSizeF(800, 600)));
    EXPECT_NO_THROW(controller.enterFullscreen(*ScreenEntity::empty()));
}

TEST_F(StreamingWindowControllerTest, CurrentScreenIsTheFirstLocalScreenOverlappingTheWindowsScreen) {
    // "Far" starts at x = 5000 and overlaps nothing of the window's 800 x 800 screen. "Offscreen"
    // and "Also" both overlap it, so the result depends on list order and the earlier one wins.
    screens->setScreens({{"Far", {5000, 0, 800, 600}, 1.0}, offscreenScreen(), {"Also", {0, 0, 400, 300}, 1.0}}, 1);
    const auto controller = make();
    controller->show();
    EXPECT_EQ(controller->getScreenName(), "Offscreen");
    EXPECT_EQ(controller->getScreenOrigin(), QPointF(0, 0));
    // In a window, displayFrame() has the size of the window's frame, placed at 0, 0. In full
    // screen it is the screen's frame instead, as the full-screen test checks.
    EXPECT_EQ(controller->displayFrame(),
              (ViewerRect{0, 0, static_cast<double>(controller->window()->frameGeometry().width()),
                          static_cast<double>(controller->window()->frameGeometry().height())}));

    // The screen is looked up again on each query, so the new list counts at once. With no overlap
    // left, the empty screen is returned.
    screens->setScreens({{"Far", {5000, 0, 800, 600}, 1.0}});
    EXPECT_EQ(controller->currentScreen(), ScreenEntity::empty());
}

TEST_F(StreamingWindowControllerTest, TheWindowIsNamedAfterTheStreamedApplication) {
    // Set before make(), because the title is read straight after configure(), with no show() or
    // event loop run in between.
    ON_CALL(*viewer, getStreamedApplicationName()).WillByDefault(Return("Text Editor"));
    EXPECT_EQ(make()->window()->windowTitle(), "Text Editor");
}

// A window of a multi-monitor set is made at its screen's size and put full screen at once; its head is asked for
// before the window manager has resized it. The bars it reports must be those it keeps once full screen, or the
// remote head is as tall as the screen while the view is not.
TEST_F(StreamingWindowControllerTest, AWindowAskedToGoFullScreenReportsTheBarsItKeepsOverItsContent) {
    int entered = 0;
    ON_CALL(*viewer, onWindowEnteredFullscreen(_)).WillByDefault(Invoke([&](auto) { ++entered; }));
    auto controller = std::make_shared<StreamingWindowController>(screens);
    // Made without make(), because the content has to start at the screen's full 800 x 800, and
    // full screen is requested before the window was ever shown.
    controller->configure(QPointF(0, 0), false, viewer, std::make_shared<StreamingViewController>(), {800, 800});

    controller->enterFullscreen(*screens->makeScreenEntities().front());
    // Read before any waiting, at the moment when the remote head would be requested.
    const double askedInset = controller->getScreenHeightInset();
    ASSERT_TRUE(test::waitUntil([&] { return entered == 1; }));

    EXPECT_GT(askedInset, 0);
    // The inset is the part of the screen's height that the content does not get. If the bars took
    // 40, the content would end up 760 tall and the early answer would have to be 40 already.
    EXPECT_EQ(askedInset, 800 - controller->getContentSize().height);
    EXPECT_EQ(controller->getScreenHeightInset(), askedInset);
}

TEST_F(StreamingWindowControllerTest, TheWindowCarriesTheStreamingViewAndItsTransitionView) {
    const auto controller = make(viewer, true, QPointF(40, 60));
    controller->show();
    EXPECT_EQ(controller->getContentSize(), (ViewerSize{640, 400}));
    // The frame starts at the requested origin. Its width equals the content's 640, so the chrome
    // adds height but no width here.
    EXPECT_EQ(controller->getWindowFrame().x, 40);
    EXPECT_EQ(controller->getWindowFrame().y, 60);
    EXPECT_EQ(controller->getWindowFrame().width, 640);
    ASSERT_NE(controller->getStreamingView(), nullptr);
    // The view sits inside the controller's window and is not a top-level window of its own.
    EXPECT_EQ(controller->getStreamingView()->window(), controller->window());

    // The transition view and the streaming view take turns: showing one hides the other, and the
    // second call below swaps them back.
    controller->updateTransitionView(true, "Connecting...", true);
    auto* transition = controller->window()->findChild<StreamingTransitionView*>();
    ASSERT_NE(transition, nullptr);
    EXPECT_TRUE(transition->isVisible());
    EXPECT_FALSE(controller->getStreamingView()->isVisible());
    EXPECT_EQ(transition->txtTransitionStatus()->text(), "Connecting...");

    controller->updateTransitionView(false, "", false);
    EXPECT_FALSE(transition->isVisible());
    EXPECT_TRUE(controller->getStreamingView()->isVisible());
}

// Takes each kind of window into full screen and back. The windowed frame is saved for a main
// window outside multi-monitor mode and for neither of the other two rows, while the screen's name
// is saved in all three.
TEST_F(StreamingWindowControllerTest, FullScreenEnterAndExitSaveAndRestoreTheWindowedFrame) {
    struct Case {
        const char* what;
        bool isMain;
        bool multiMonitor;
        bool saves;
    };
    for (const auto& c : {Case{"main window", true, false, true}, Case{"secondary window", false, false, false},
                          Case{"main window, multi-monitor", true, true, false}}) {
        SCOPED_TRACE(c.what);
        auto fullscreenViewer = std::make_shared<NiceMock<MockViewerManager>>();
        ON_CALL(*fullscreenViewer, isInMultiMonitorMode()).WillByDefault(Return(c.multiMonitor));
        int entered = 0;
        int exited = 0;
        EXPECT_CALL(*fullscreenViewer, onWindowEnteredFullscreen(_)).WillOnce(Invoke([&](auto) { ++entered; }));
        EXPECT_CALL(*fullscreenViewer, onWindowExitFullscreen(_)).WillOnce(Invoke([&](auto) { ++exited; }));
        // Going full screen and back resizes the window twice, yet neither change may be reported
        // as a resize by the user.
        EXPECT_CALL(*fullscreenViewer, onWindowChangeResolution(_, _)).Times(0);
        const auto controller = make(fullscreenViewer, c.isMain, QPointF(30, 50));
        controller->show();
        // Taken after show(), so it is the frame of the window as it really stands on the screen.
        const ViewerRect before = controller->getWindowFrame();

        const auto screen = screens->makeScreenEntities().front();
        controller->enterFullscreen(*screen);
        // The flag is set as soon as the change is requested and stays set until the window has
        // arrived; the wait below covers that gap.
        EXPECT_TRUE(controller->isTogglingFullscreen());
        ASSERT_TRUE(test::waitUntil([&] { return entered == 1; }));
        EXPECT_FALSE(controller->isTogglingFullscreen());
        EXPECT_TRUE(controller->WindowControllerBase::isFullscreen());
        EXPECT_EQ(controller->savedScreenName(), "Offscreen");
        EXPECT_EQ(controller->displayFrame(), screen->screenFrame);
        EXPECT_EQ(controller->savedFrameOrigin().has_value(), c.saves);

        controller->exitFullscreen();
        // The saved name is cleared when leaving is requested, before the window has left full
        // screen.
        EXPECT_EQ(controller->savedScreenName(), "");
        ASSERT_TRUE(test::waitUntil([&] { return exited == 1; }));
        EXPECT_FALSE(controller->WindowControllerBase::isFullscreen());
        if (c.saves) {
            EXPECT_EQ(controller->getWindowFrame(), before);
        }
        // A resize is reported only after a settling time. Waiting 50 ms longer gives a late
        // report the chance to arrive and break the Times(0) above.
        QTest::qWait(WindowControllerBase::kLiveResizeSettleMs + 50);
        testing::Mock::VerifyAndClearExpectations(fullscreenViewer.get());
    }
}

TEST_F(StreamingWindowControllerTest, AnEndedResizeReportsTheContentSizeOnce) {
    const auto controller = make();
    controller->show();
    std::vector<ViewerSize> reported;
    // Allows any number of calls and collects the sizes, so a failure shows which sizes came
    // through and not just how many.
    EXPECT_CALL(*viewer, onWindowChangeResolution(_, _)).WillRepeatedly(Invoke([&](auto, const ViewerSize& size) {
        reported.push_back(size);
    }));
    // The difference between window and content, added to each resize below so that the steps can
    // be given as content sizes.
    const QSize chrome = controller->window()->size() - QSize(640, 400);
    // The content goes through 660 x 410, 680 x 420, 700 x 430 and 720 x 440 without a pause,
    // which counts as one live resize. Only the last size may be reported.
    for (int step = 1; step <= 4; ++step) {
        controller->window()->resize(QSize(640 + 20 * step, 400 + 10 * step) + chrome);
    }
    EXPECT_TRUE(controller->isLiveResizing());
    ASSERT_TRUE(test::waitUntil([&] { return !controller->isLiveResizing(); }));
    EXPECT_EQ(reported, (std::vector<ViewerSize>{{720, 440}}));

    // A resize ending after the window was marked as closing reaches nobody.
    controller->prepareForClose();
    controller->window()->resize(QSize(600, 380) + chrome);
    ASSERT_TRUE(test::waitUntil([&] { return !controller->isLiveResizing(); }));
    EXPECT_EQ(reported.size(), 1u);
}

// The toolbar hidden or shown changes the content's size while the window keeps its own, in a window and in full
// screen: the viewer hears of the new size once, as after a resize of the window.
TEST_F(StreamingWindowControllerTest, TheToolbarHiddenOrShownReportsTheNewContentSizeOnce) {
    for (const bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen ? "in full screen" : "in a window");
        const auto controller = make();
        controller->show();
        if (fullscreen) {
            controller->enterFullscreen(*screens->makeScreenEntities().front());
            // Resizes are muted during the transition, so the toolbar must not be touched before
            // it is over.
            ASSERT_TRUE(test::waitUntil([&] { return !controller->isTogglingFullscreen(); }));
        }
        std::vector<ViewerSize> reported;
        EXPECT_CALL(*viewer, onWindowChangeResolution(_, _)).WillRepeatedly(Invoke([&](auto, const ViewerSize& size) {
            reported.push_back(size);
        }));
        const QSize window = controller->window()->size();
        // Hides first, because a new window starts with its toolbar visible; showing it again is
        // the second change.
        for (const bool visible : {false, true}) {
            const auto before = controller->getContentSize();
            ASSERT_TRUE(controller->setToolbarVisibility(visible));
            // The layout follows later, so the content may still have its old size when
            // setToolbarVisibility() returns.
            ASSERT_TRUE(test::waitUntil([&] { return controller->getContentSize() != before; }));
            // Not resizing is also true before the resize has begun, so the wait asks for a report
            // as well.
            ASSERT_TRUE(test::waitUntil([&] { return !controller->isLiveResizing() && !reported.empty(); }));
            EXPECT_EQ(controller->window()->size(), window);
            EXPECT_EQ(reported, (std::vector<ViewerSize>{controller->getContentSize()}));
            // Emptied so that the report for showing the toolbar is counted apart from the one for
            // hiding it.
            reported.clear();
        }
        // The expectation's lambda refers to this round's vector and must be removed before the
        // vector goes out of scope.
        testing::Mock::VerifyAndClearExpectations(viewer.get());
    }
}

TEST_F(StreamingWindowControllerTest, ClosingAsksTheViewerAndClosesTheOtherWindowsOnce) {
    const auto controller = make();
    controller->show();
    // Strict, so the other window may be closed but not asked or told anything else.
    auto other = std::make_shared<StrictMock<MockStreamingWindowController>>();

    // Exactly two questions are allowed, the first answered with no and the second with yes. A
    // third one, from the close() at the end, would fail the test.
    EXPECT_CALL(*viewer, onWindowShouldClose(_)).WillOnce(Return(false)).WillOnce(Return(true));
    EXPECT_CALL(*viewer, onWindowClosing(_)).WillOnce(Return(MockViewerManager::Controllers{other}));
    EXPECT_CALL(*other, close()).Times(1);

    controller->window()->close();
    EXPECT_TRUE(controller->window()->isVisible()) << "the viewer refused";
    controller->window()->close();
    EXPECT_FALSE(controller->window()->isVisible());

    // Shown again after it has closed: this close must neither ask the viewer nor close the other
    // window a second time.
    controller->show();
    controller->close();
    testing::Mock::VerifyAndClearExpectations(viewer.get());
}

TEST_F(StreamingWindowControllerTest, AViewerMayReleaseTheWindowWhileItCloses) {
    auto controller = make();
    controller->show();
    // A QPointer turns null when the widget is destroyed, so the window can be watched after its
    // controller is gone.
    QPointer<QWidget> window = controller->window();
    EXPECT_CALL(*viewer, onWindowShouldClose(_)).WillOnce(Return(true));
    EXPECT_CALL(*viewer, onWindowClosing(_)).WillOnce(Invoke([&](auto) {
        // Releases the test's only reference while the controller is still in the middle of its
        // close handling, which must finish without using freed memory.
        controller.reset();
        return MockViewerManager::Controllers{};
    }));
    // Closes through the widget, since the controller pointer is emptied during the call.
    window->close();
    EXPECT_EQ(controller, nullptr);
    // The window need not be gone when close() returns; its destruction may take a turn of the
    // event loop.
    ASSERT_TRUE(test::waitUntil([&] { return window.isNull(); }));
}

TEST_F(StreamingWindowControllerTest, ACloseAfterPrepareForCloseIsNoUsersClose) {
    const auto controller = make();
    controller->show();
    EXPECT_CALL(*viewer, onWindowShouldClose(_)).Times(0);
    // The viewer is not asked for permission, but it still has to hear that the window is closing.
    EXPECT_CALL(*viewer, onWindowClosing(_)).WillOnce(Return(MockViewerManager::Controllers{}));
    controller->prepareForClose();
    EXPECT_FALSE(controller->shouldStopStreamingOnClose());
    controller->close();
    EXPECT_FALSE(controller->window()->isVisible());
}

TEST_F(StreamingWindowControllerTest, ARestoredPlaceOnAScreenThatIsGoneMovesOntoThePrimaryScreen) {
    const auto controller = make(false);
    controller->show();
    const double frameWidth = controller->window()->frameGeometry().width();
    const double frameHeight = controller->window()->frameGeometry().height();

    controller->restoreWindowLocation(QPointF(20, 30), QSizeF(640, 400));
    EXPECT_EQ(controller->getWindowFrame().x, 20);
    EXPECT_EQ(controller->getWindowFrame().y, 30);

    // Where a second screen to the right used to be.
    controller->restoreWindowLocation(QPointF(1500, 30), QSizeF(640, 400));
    // Each axis is corrected by itself. A frame 640 wide moves from x = 1500 to 800 - 640 = 160,
    // its right edge on the screen's edge, while y = 30 already fits and stays.
    EXPECT_EQ(controller->getWindowFrame().x, 800 - frameWidth);
    EXPECT_EQ(controller->getWindowFrame().y, 30);
    // A place whose top lies above the screen's top edge (the lower-left corner is given, y up): the window comes
    // down until its title bar and toolbar can be reached.
    controller->restoreWindowLocation(QPointF(20, 500), QSizeF(640, 400));
    EXPECT_EQ(controller->getWindowFrame().x, 20);
    EXPECT_EQ(controller->getWindowFrame().y, 800 - frameHeight);
    // Both axes are out of range at once: x = -2000 rises to 0, and y = 4000 drops to the highest
    // place where the whole frame still fits.
    controller->restoreWindowLocation(QPointF(-2000, 4000), QSizeF(640, 400));
    EXPECT_EQ(controller->getWindowFrame().x, 0);
    EXPECT_EQ(controller->getWindowFrame().y, 800 - frameHeight);

    // No size: nothing moves.
    controller->restoreWindowLocation(QPointF(100, 100), std::nullopt);
    // The x of 0 is left over from the placement before, which shows that the origin of 100, 100
    // was ignored.
    EXPECT_EQ(controller->getWindowFrame().x, 0);
}

} // namespace
} // namespace skyloom
