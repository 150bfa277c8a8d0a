#include "MirelClientViewerLib/Viewer/ViewerManagerFixture.h"

#include "MirelClientViewerLib/Support/ScopedLocalMicrophone.h"
#include "MirelClientViewerLib/UserSettings/FakeSettingsViewer.h"

#include "Toolbar/ViewerToolbar.h"
#include "ZentraCocoaStreamingStatus.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QSignalSpy>

#include <algorithm>
#include <functional>

namespace skyloom::test {
namespace {

using ::testing::_;
using Instance = simulator::StreamingInstanceServer;

using ViewerKeyboardAndToolbar = ViewerManagerFixture;

TEST_F(ViewerKeyboardAndToolbar, RelativeMouseModeIsRefusedInFullScreenWithHiddenToolbarsAndAllowedOtherwise) {
    std::vector<std::string> cardTitles;
    ON_CALL(*notifications, addInfoJob(_)).WillByDefault([&](const auto& item) {
        cardTitles.push_back(item->title());
    });
    startStreaming();
    QSignalSpy pointerModes(&harness.server(), &Instance::pointerModeReceived);

    // In a window with its toolbar hidden the toolbar comes back first, and the application hears of it.
    ASSERT_TRUE(viewer->setToolbarVisibility(false).success);
    ASSERT_FALSE(layoutManager->areAllToolbarsVisible());
    EXPECT_CALL(*delegate, onToolbarVisibilityChanged(true));
    EXPECT_TRUE(viewer->triggerRelativeMouseMode().success);
    EXPECT_TRUE(layoutManager->areAllToolbarsVisible());
    ASSERT_TRUE(waitUntil([&] { return viewer->isRelativeMouseModeActive(); }));
    EXPECT_TRUE(pointerModes.last().at(0).toBool());
    EXPECT_TRUE(translated("ExitRelativeMouseModeMessage"));
    EXPECT_TRUE(viewer->triggerRelativeMouseMode().success);
    ASSERT_TRUE(waitUntil([&] { return !viewer->isRelativeMouseModeActive(); }));

    // In full screen with the toolbar hidden the mode is refused with an alert and its card.
    viewer->toggleFullscreen();
    ASSERT_TRUE(
        waitUntil([&] { return mainWindow()->isFullscreen() && !layoutManager->isRequestDisplayLayoutInProgress(); }));
    ASSERT_TRUE(viewer->setToolbarVisibility(false).success);
    const auto refused = viewer->triggerRelativeMouseMode();
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.errorMessage, std::optional<std::string>("Relative mouse mode is not available."));
    EXPECT_EQ(cardTitles, std::vector<std::string>{"Relative Mouse Mode Unavailable"});
    EXPECT_TRUE(alert->getWindow()->isVisible());
    EXPECT_FALSE(viewer->isRelativeMouseModeActive());

    // With the toolbar shown again full screen allows it.
    ASSERT_TRUE(viewer->setToolbarVisibility(true).success);
    EXPECT_TRUE(viewer->triggerRelativeMouseMode().success);
    EXPECT_TRUE(waitUntil([&] { return viewer->isRelativeMouseModeActive(); }));
}

TEST_F(ViewerKeyboardAndToolbar, SwitchAppSendsTheCombinationOfTheInstancesPlatform) {
    const auto unconfigured = viewer->triggerSwitchApp();
    EXPECT_FALSE(unconfigured.success);
    EXPECT_EQ(unconfigured.errorMessage,
              std::optional<std::string>(
                  "UserSessionConfig/viewerWindowManager is nil, hence cannot hanlde switchWindows toolbar action"));

    auto config = configuration();
    startStreaming(config);
    QSignalSpy combinations(&harness.server(), &Instance::keyCombinationReceived);
    struct Case {
        bool isWindowsPlatform;
        QStringList keys;
    };
    const Case cases[] = {{true, {"Control", "Alt", "Shift", "F10"}}, {false, {"Shift", "Alt", "Escape"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.isWindowsPlatform);
        config->viewerUserSessionConfiguration->isWindowsPlatform = c.isWindowsPlatform;
        combinations.clear();
        EXPECT_TRUE(viewer->triggerSwitchApp().success);
        ASSERT_TRUE(combinations.wait(5000));
        EXPECT_EQ(combinations.first().at(0).toStringList(), c.keys);
    }
}

TEST_F(ViewerKeyboardAndToolbar, RegionalSettingsAndToolbarItemsFollowTheViewer) {
    auto config = configuration();
    config->setRegionalSettingsAllowed(true);
    startStreaming(config);

    viewer->updateRegionalSettingsEnabled(false);
    EXPECT_FALSE(config->viewerUserSessionConfiguration->isRegionalSettingsAllowed);
    viewer->updateRegionalSettingsEnabled(true);
    EXPECT_TRUE(config->viewerUserSessionConfiguration->isRegionalSettingsAllowed);

    // Disabled toolbars mean a busy viewer.
    EXPECT_CALL(*delegate, onMirelViewerBusy(true));
    viewer->setAllToolBarItemsEnabled(false);
    ::testing::Mock::VerifyAndClearExpectations(delegate.get());
}

// The toolbar and the viewer's menus come on only once a layout request has ended: the session's first, made while
// it connects, and one the user's full screen makes. Full screen on several monitors chosen while a request runs
// would leave the viewer in a mode the request's answer does not fit.
TEST_F(ViewerKeyboardAndToolbar, TheToolbarComesOnOnlyOnceTheLayoutRequestHasEnded) {
    // Shared with the delegate, which the session's end at tear-down still tells.
    const auto toolbar = std::make_shared<std::vector<std::string>>();
    ON_CALL(*delegate, onMirelViewerBusy(_)).WillByDefault([this, toolbar](bool busy) {
        toolbar->push_back(busy                                                 ? "off"
                           : layoutManager->isRequestDisplayLayoutInProgress() ? "on while a request runs"
                                                                                : "on");
    });
    const auto endsOn = [toolbar] { return !toolbar->empty() && toolbar->back() == "on"; };
    startStreaming();
    ASSERT_TRUE(waitUntil(endsOn));
    EXPECT_THAT(*toolbar, ::testing::Not(::testing::Contains("on while a request runs")));
    EXPECT_TRUE(mainWindow()->toolbar()->isEnabled());

    toolbar->clear();
    viewer->toggleFullscreen();
    ASSERT_TRUE(waitUntil([&] { return mainWindow()->isFullscreen() && endsOn(); }));
    EXPECT_THAT(*toolbar, ::testing::Contains("off"));
    EXPECT_THAT(*toolbar, ::testing::Not(::testing::Contains("on while a request runs")));
    EXPECT_TRUE(mainWindow()->toolbar()->isEnabled());
}

// The instance switches the microphone a moment after it is asked, or refuses by reporting it busy; what the user's
// setting keeps is the state it reached, for the toolbar's toggle as for the settings page's switch.
TEST_F(ViewerKeyboardAndToolbar, TheMicrophoneSwitchesStoreTheStateTheInstanceReached) {
    auto config = configuration();
    config->viewerUserSettings->RememberAVSettingsForEachSession = true;
    config->viewerUserSettings->MicrophoneEnabled = false;
    startStreaming(config);
    ASSERT_TRUE(waitUntil([&] { return viewer->isMicrophoneAvailable(); }));
    bool refusing = false;
    QObject::connect(
        &harness.server(), &Instance::microphoneRequested, &harness.server(),
        [&](bool on) {
            if (refusing && on) {
                harness.server().setAudioStatus(zentra::StreamingStatusBusy, zentra::StreamingStatusAvailable);
            }
        },
        Qt::DirectConnection);
    // The settings window's own page, which the viewer refreshes when the instance reports.
    ASSERT_TRUE(viewer->showUserSettingsUI().success);
    // This viewer's: windows of earlier tests may still be about, hidden.
    const auto topLevels = QApplication::topLevelWidgets();
    const auto shown = std::find_if(topLevels.begin(), topLevels.end(), [](QWidget* window) {
        return window->isVisible() && window->windowTitle() == "Settings";
    });
    ASSERT_NE(shown, topLevels.end());
    QWidget* settings = *shown;
    const auto buttons = settings->findChildren<QAbstractButton*>();
    const auto audioVideo = std::find_if(buttons.begin(), buttons.end(), [](QAbstractButton* button) {
        return button->accessibleName() == "Audio & Video";
    });
    ASSERT_NE(audioVideo, buttons.end());
    (*audioVideo)->click();
    // The page changes on the loop's next turn, outside the click.
    QCheckBox* pageSwitch = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        pageSwitch = settings->findChild<QCheckBox*>("microphoneSwitch");
        return pageSwitch && pageSwitch->isVisible();
    }));
    // This computer's own microphone is not what is tested here.
    const test::ScopedLocalMicrophone microphone(true);
    struct Case {
        const char* what;
        std::function<void()> toggle;
    };
    const Case cases[] = {
        {"toolbar",
         [&] {
             mainWindow()->handleToolbarAction(ViewerToolbarAction::microphone);
         }},
        {"settings page",
         [&] {
             pageSwitch->click();
             // The switch shows what the user asked for until the instance has answered.
             EXPECT_EQ(pageSwitch->isChecked(), config->viewerUserSettings->MicrophoneEnabled == false);
         }},
    };
    for (const auto& c : cases) {
        for (const bool on : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (on ? " on" : " off"));
            c.toggle();
            EXPECT_TRUE(waitUntil([&] {
                return viewer->isMicrophoneEnabled() == on && config->viewerUserSettings->MicrophoneEnabled == on;
            }));
            QCoreApplication::processEvents();
            EXPECT_EQ(config->viewerUserSettings->MicrophoneEnabled, on);
        }
        SCOPED_TRACE(testing::Message() << c.what << " on, refused");
        refusing = true;
        c.toggle();
        // The page follows the instance's report on the main thread, after the plug-in has it.
        ASSERT_TRUE(waitUntil([&] { return !viewer->isMicrophoneAvailable() && !pageSwitch->isEnabled(); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(viewer->isMicrophoneEnabled());
        EXPECT_FALSE(config->viewerUserSettings->MicrophoneEnabled) << "what was asked, not what was reached";
        EXPECT_FALSE(pageSwitch->isChecked());
        // The instance frees the microphone again, still off.
        refusing = false;
        harness.server().setAudioStatus(zentra::StreamingStatusAvailable, zentra::StreamingStatusAvailable);
        ASSERT_TRUE(waitUntil([&] { return viewer->isMicrophoneAvailable() && pageSwitch->isEnabled(); }));
        EXPECT_FALSE(config->viewerUserSettings->MicrophoneEnabled);
    }
}

// A switch still unanswered when its session stops belongs to that session: the next session's first microphone
// report is not its answer, and the setting that session remembered stays as it was.
TEST_F(ViewerKeyboardAndToolbar, AMicrophoneSwitchUnansweredAtStopLeavesTheNextSessionsSettingAlone) {
    auto first = configuration();
    first->viewerUserSettings->RememberAVSettingsForEachSession = true;
    startStreaming(first);
    ASSERT_TRUE(waitUntil([&] { return viewer->isMicrophoneAvailable(); }));
    harness.server().setAnswering(false);
    viewer->enableMicrophone();
    ASSERT_TRUE(waitUntil([&] { return log.text().find("Not answering: microphone dropped") != std::string::npos; }));
    viewer->stop(false);
    harness.server().setAnswering(true);

    EXPECT_CALL(*delegate, onSaveViewerSetting(::testing::Property(&ViewerUserSetting::kind,
                                                                   ViewerUserSetting::Kind::microphoneEnabled)))
        .Times(0);
    auto second = configuration();
    second->viewerUserSettings->RememberAVSettingsForEachSession = true;
    second->viewerUserSettings->MicrophoneEnabled = true;
    startStreaming(second);
    // The remembered microphone comes on, and the reports of the new session have all arrived.
    ASSERT_TRUE(waitUntil([&] { return viewer->isMicrophoneEnabled(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(second->viewerUserSettings->MicrophoneEnabled);
}

// With remembering off, a microphone or webcam change is not kept for the session but still reaches the store,
// which decides what it keeps of it.
TEST_F(ViewerKeyboardAndToolbar, DeviceChangesReachTheStoreAlsoWhileNotRemembered) {
    auto config = configuration();
    config->viewerUserSettings->RememberAVSettingsForEachSession = false;
    startStreaming(config);
    const ViewerUserSetting changes[] = {ViewerUserSetting::microphoneEnabled(true),
                                         ViewerUserSetting::webcamEnabled(true),
                                         ViewerUserSetting::lastActiveWebcamName("Desk camera")};
    for (const auto& change : changes) {
        EXPECT_CALL(*delegate, onSaveViewerSetting(::testing::Property(&ViewerUserSetting::kind, change.kind())));
        viewer->updateViewerUserSetting(change);
        ::testing::Mock::VerifyAndClearExpectations(delegate.get());
    }
    EXPECT_FALSE(config->viewerUserSettings->MicrophoneEnabled);
    EXPECT_FALSE(config->viewerUserSettings->WebcamEnabled);
    EXPECT_TRUE(config->viewerUserSettings->LastActiveWebcamName.empty());
}

} // namespace
} // namespace skyloom::test
