/*
 * Checks the audio and video settings page against a mock viewer: what a control does to the
 * session and which settings the page reports to be stored. A test finds a control by its object
 * name, changes it and then calls the page's handler itself. SessionViewer keeps the session's
 * state in plain fields that the mock's default actions read and write, so what the page switches
 * on is what it sees at its next question. The reported settings are collected in order and
 * compared as one string.
 */
#include "UserSettings/AudioVideoViewController.h"

#include "MirelClientViewerLib/Support/ScopedLocalMicrophone.h"
#include "MirelClientViewerLib/UserSettings/FakeSettingsViewer.h"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using ::testing::_;
using ::testing::Return;
using Kind = ViewerUserSetting::Kind;

// Writes each setting as the number of its kind, "=", the value and ";", in the order reported. In
// the expected strings 0 is remembering, 1 the microphone, 2 the webcam and 3 the webcam's name,
// so "2=true;3=Front camera;" means webcam on, then its name. Reordering the enum would change
// these numbers.
std::string describe(const std::vector<ViewerUserSetting>& settings) {
    std::string text;
    for (const auto& setting : settings) {
        text += std::to_string(static_cast<int>(setting.kind())) + "=";
        text += setting.kind() == Kind::lastActiveWebcamName ? setting.textValue()
                                                             : (setting.boolValue() ? "true" : "false");
        text += ";";
    }
    return text;
}

// A streaming session with two webcams and a switchable microphone and webcam.
struct SessionViewer : test::FakeSettingsViewer {
    // The actions refer to this object and read its fields at the time of the call, so a test may
    // change a field at any point, but the fake must stay where it is while the viewer is in use.
    SessionViewer() {
        ON_CALL(*viewer, isMicrophoneAvailable()).WillByDefault(Return(true));
        ON_CALL(*viewer, isWebcamAvailable()).WillByDefault(Return(true));
        ON_CALL(*viewer, isMicrophoneEnabled()).WillByDefault([this] { return microphone; });
        // Derived from the attached id and not kept as a flag, so the two cannot disagree.
        ON_CALL(*viewer, isWebcamEnabled()).WillByDefault([this] { return !attached.empty(); });
        // Looks up the name by id: "9" gives "Desk camera". With no webcam attached, or an id that
        // is not in the list, there is no name.
        ON_CALL(*viewer, getAttachedWebcamName()).WillByDefault([this]() -> std::optional<std::string> {
            for (const auto& device : devices) {
                if (device.id() == attached) {
                    return device.name();
                }
            }
            return std::nullopt;
        });
        ON_CALL(*viewer, getWebcamDevices()).WillByDefault([this] { return devices; });
        ON_CALL(*viewer, enableMicrophone()).WillByDefault([this] { microphone = true; });
        ON_CALL(*viewer, disableMicrophone()).WillByDefault([this] { microphone = false; });
        // Accepts whatever id it is given without looking at the list, so a test sees exactly
        // which id the page chose.
        ON_CALL(*viewer, attachWebcam(_)).WillByDefault([this](const std::string& id) {
            attached = id;
            return true;
        });
        ON_CALL(*viewer, detachWebcam()).WillByDefault([this] { attached.clear(); });
        ON_CALL(*viewer, isRememberAVSettingsEnabled()).WillByDefault([this] {
            return configuration->viewerUserSettings->RememberAVSettingsForEachSession;
        });
    }

    bool microphone = false;
    // Id of the attached webcam, empty while none is. A test may write it directly to play an
    // attachment made elsewhere.
    std::string attached;
    // The order matters: switching the webcam on takes the first device, "7", and the drop-down
    // lists them by the same positions.
    std::vector<DeviceEntity> devices{DeviceEntity("7", "Front camera"), DeviceEntity("9", "Desk camera")};
};

TEST(AudioVideoViewControllerTests, ControlsActOnTheSessionAndReportWhatItReached) {
    struct Case {
        const char* name;
        bool withDevices;
        // Gets the page to call its handlers and the page's widget to find the controls in.
        std::function<void(AudioVideoViewController&, QWidget*)> act;
        std::string attachedAfter;
        std::string reported;
    };
    const Case cases[] = {
        {"webcam on attaches the first device", true,
         [](auto& page, QWidget* view) {
             // The page takes the first device, so "7" ends up attached. The report gives the
             // state reached and then the name that belongs to it.
             test::control<QCheckBox>(view, "webcamSwitch")->setChecked(true);
             page.webcamSwitchToggled();
         },
         "7", "2=true;3=Front camera;"},
        {"webcam on without a device attaches nothing", false,
         [](auto& page, QWidget* view) {
             // The switch was turned on, but the report says false with an empty name: the page
             // reports what was reached and not what was asked for.
             test::control<QCheckBox>(view, "webcamSwitch")->setChecked(true);
             page.webcamSwitchToggled();
         },
         "", "2=false;3=;"},
        {"choosing a device with the webcam off attaches it and reports only its name", true,
         [](auto& page, QWidget* view) {
             // Picks the second device, so the id attached is "9" and not the default first one.
             // The webcam's on/off state is left out of the report.
             test::pickTitle(test::control<QComboBox>(view, "videoDevicesPopupButton"), "Desk camera");
             page.webcamDeviceSelected();
         },
         "9", "3=Desk camera;"},
        // The viewer stores the state the switch reaches, once the instance has reported it.
        {"microphone on switches and reports nothing itself", true,
         [](auto& page, QWidget* view) {
             test::control<QCheckBox>(view, "microphoneSwitch")->setChecked(true);
             page.microphoneSwitchToggled();
         },
         "", ""},
        {"remember on reports the switches as they stand", true,
         [](auto& page, QWidget* view) {
             // The microphone's own handler is not called in this case, yet 1=true is expected:
             // the report takes the switch as it stands.
             test::control<QCheckBox>(view, "microphoneSwitch")->setChecked(true);
             test::control<QCheckBox>(view, "switchRemeberAVSettings")->setChecked(true);
             page.onRememberAVSettingsToggled();
         },
         "", "0=true;1=true;2=false;3=;"},
        {"remember off reports only itself", true,
         [](auto& page, QWidget* view) {
             // With remembering off the other values are not to be stored, so none of them follows
             // in the report.
             test::control<QCheckBox>(view, "switchRemeberAVSettings")->setChecked(false);
             page.onRememberAVSettingsToggled();
         },
         "", "0=false;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionViewer fake;
        if (!c.withDevices) {
            // Done before the page is built, so it never sees the two cameras.
            fake.devices.clear();
        }
        // A microphone is present in every case, whatever the machine has; otherwise the result of
        // the microphone case would depend on it. Declared before the page, it also outlives it.
        const test::ScopedLocalMicrophone microphone(true);
        AudioVideoViewController page(fake.viewer);
        page.view()->show();
        c.act(page, page.view());
        EXPECT_EQ(fake.attached, c.attachedAfter);
        EXPECT_EQ(describe(fake.reported), c.reported);
    }
}

// Without a sound input the switch would show a microphone that records nothing: it stays off and the session's
// notifications say why, as the toolbar's button does.
TEST(AudioVideoViewControllerTests, TheMicrophoneStaysOffOnAComputerWithoutOne) {
    SessionViewer fake;
    // Overrides the machine's real inputs: the session allows a microphone, but this computer has
    // none.
    const test::ScopedLocalMicrophone microphone(false);
    AudioVideoViewController page(fake.viewer);
    page.view()->show();
    // Expectations have to be set before the handler runs. The two below have no count, which
    // means exactly one call each.
    EXPECT_CALL(*fake.viewer, enableMicrophone()).Times(0);
    // The title must match exactly, the text only in part, so the rest of the sentence can change
    // without breaking the test.
    EXPECT_CALL(*fake.viewer, showInfoNotification("Microphone", ::testing::HasSubstr("No microphone was found")));
    EXPECT_CALL(*fake.viewer, showNotificationWindow());

    auto* microphoneSwitch = test::control<QCheckBox>(page.view(), "microphoneSwitch");
    microphoneSwitch->setChecked(true);
    page.microphoneSwitchToggled();

    // The test itself checked the switch above, so finding it unchecked shows that the handler put
    // it back.
    EXPECT_FALSE(microphoneSwitch->isChecked());
    EXPECT_FALSE(fake.microphone);
}

// On a computer without a camera the drop-down says so rather than stay empty, and switching the webcam on tells why
// nothing is attached in the session's notifications, as the microphone's switch and the camera's button do.
TEST(AudioVideoViewControllerTests, WithoutACameraTheDropDownAndTheSwitchSayNoneWasFound) {
    SessionViewer fake;
    fake.devices.clear();
    AudioVideoViewController page(fake.viewer);
    page.view()->show();
    auto* popup = test::control<QComboBox>(page.view(), "videoDevicesPopupButton");
    // A combo box shows its placeholder while no entry is selected, which is the case with an
    // empty list.
    EXPECT_EQ(popup->placeholderText(), "No camera found");
    EXPECT_CALL(*fake.viewer, showInfoNotification("Camera", ::testing::HasSubstr("No camera was found")));
    EXPECT_CALL(*fake.viewer, showNotificationWindow());

    auto* webcamSwitch = test::control<QCheckBox>(page.view(), "webcamSwitch");
    webcamSwitch->setChecked(true);
    page.webcamSwitchToggled();
    // Put back by the handler, so the switch does not claim a webcam that is not attached.
    EXPECT_FALSE(webcamSwitch->isChecked());

    // The counterpart: with cameras in the list the placeholder is empty, so the message does not
    // appear beside real devices.
    SessionViewer withCamera;
    AudioVideoViewController cameraPage(withCamera.viewer);
    cameraPage.view()->show();
    EXPECT_EQ(test::control<QComboBox>(cameraPage.view(), "videoDevicesPopupButton")->placeholderText(), "");
}

TEST(AudioVideoViewControllerTests, RememberingOnWithAnAttachedWebcamReportsItsName) {
    SessionViewer fake;
    AudioVideoViewController page(fake.viewer);
    page.view()->show();
    test::control<QCheckBox>(page.view(), "webcamSwitch")->setChecked(true);
    page.webcamSwitchToggled();
    // Switching the webcam on has reported its state and name already. They are dropped so that
    // the comparison covers only what remembering reports.
    fake.reported.clear();
    test::control<QCheckBox>(page.view(), "switchRemeberAVSettings")->setChecked(true);
    page.onRememberAVSettingsToggled();
    // The microphone was not touched and stays false; the webcam's state and name come from the
    // attachment made above.
    EXPECT_EQ(describe(fake.reported), "0=true;1=false;2=true;3=Front camera;");
    auto* popup = test::control<QComboBox>(page.view(), "videoDevicesPopupButton");
    EXPECT_EQ(popup->currentText(), "Front camera");
    // The attached webcam carries a check mark in the list, besides being the current entry. Row 0
    // is "Front camera", the first device.
    EXPECT_EQ(popup->itemData(0, Qt::CheckStateRole).toInt(), Qt::Checked);
}

// The streaming toolbar attaches the first webcam without this page, and with remembering off nothing of that is
// stored: the webcam attached now is the one the page marks and the one stored once remembering is turned on.
TEST(AudioVideoViewControllerTests, AWebcamAttachedOutsideThePageIsTheOneMarkedAndRemembered) {
    const struct {
        const char* name;
        // Runs once the page is shown and sets up a competing choice, "Desk camera", which must
        // lose to the webcam really attached.
        std::function<void(SessionViewer&, AudioVideoViewController&)> before;
    } cases[] = {
        {"the settings name another webcam",
         [](SessionViewer& fake, AudioVideoViewController&) {
             // The name is put into the stored settings and into the viewer's answer about them,
             // so the page meets the other webcam by whichever way it asks.
             fake.configuration->viewerUserSettings->LastActiveWebcamName = "Desk camera";
             ON_CALL(*fake.viewer, getWebcamNameFromSettings()).WillByDefault(Return("Desk camera"));
         }},
        {"the page chose another webcam before",
         [](SessionViewer&, AudioVideoViewController& page) {
             // Here the rival choice comes from the page itself: this attaches "9" and reports its
             // name, so the page has a selection of its own to give up.
             test::pickTitle(test::control<QComboBox>(page.view(), "videoDevicesPopupButton"), "Desk camera");
             page.webcamDeviceSelected();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionViewer fake;
        // The page refreshes on a webcam change only while its settings window shows it.
        QWidget window;
        AudioVideoViewController page(fake.viewer);
        // The window is declared before the page and so destroyed after it. The other way round,
        // the window would delete the view as its child while the page still existed.
        page.view()->setParent(&window);
        window.show();
        c.before(fake, page);

        // Written straight into the session, past the page's handlers, as the toolbar's attachment
        // would be. The page learns of it only through the refresh that follows.
        fake.attached = "7";
        page.refreshIfVisible();
        fake.reported.clear();
        test::control<QCheckBox>(page.view(), "switchRemeberAVSettings")->setChecked(true);
        page.onRememberAVSettingsToggled();
        // The same report in both cases: "7" is attached, so "Front camera" is stored although
        // "Desk camera" was named or chosen before.
        EXPECT_EQ(describe(fake.reported), "0=true;1=false;2=true;3=Front camera;");

        page.refreshIfVisible();
        auto* popup = test::control<QComboBox>(page.view(), "videoDevicesPopupButton");
        EXPECT_EQ(popup->currentText(), "Front camera");
        EXPECT_EQ(popup->itemData(0, Qt::CheckStateRole).toInt(), Qt::Checked);
        // The mark has to move and not just be added: row 1, "Desk camera", must not keep one.
        EXPECT_EQ(popup->itemData(1, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    }
}

TEST(AudioVideoViewControllerTests, WithTheRememberFeatureOffTheSwitchIsDisabledAndRememberingIsTurnedOff) {
    SessionViewer fake;
    fake.configuration->setRememberUserSettingsFeature(false);
    // Stored as on from an earlier time, while the feature is now off. Both are set before the
    // page is built because the page settles the conflict without a handler being called.
    fake.configuration->viewerUserSettings->RememberAVSettingsForEachSession = true;
    AudioVideoViewController page(fake.viewer);
    auto* remember = test::control<QCheckBox>(page.view(), "switchRemeberAVSettings");
    EXPECT_FALSE(remember->isEnabled());
    EXPECT_FALSE(remember->isChecked());
    // No control was touched, so this report comes from setting up the page: it turns the stored
    // choice off and reports nothing else.
    EXPECT_EQ(describe(fake.reported), "0=false;");
}

TEST(AudioVideoViewControllerTests, OutsideASessionEverythingIsDisabledOffAndEmpty) {
    // The plain fake, without the actions by which SessionViewer declares the microphone and
    // webcam available and lists two cameras.
    test::FakeSettingsViewer fake;
    AudioVideoViewController page(fake.viewer);
    page.view()->show();
    for (const char* name : {"microphoneSwitch", "webcamSwitch"}) {
        auto* toggle = test::control<QCheckBox>(page.view(), name);
        EXPECT_FALSE(toggle->isEnabled()) << name;
        EXPECT_FALSE(toggle->isChecked()) << name;
    }
    auto* popup = test::control<QComboBox>(page.view(), "videoDevicesPopupButton");
    EXPECT_FALSE(popup->isEnabled());
    // Besides being disabled, the list holds no entries, so no device from a session is offered.
    EXPECT_EQ(popup->count(), 0);
}

} // namespace
} // namespace skyloom
