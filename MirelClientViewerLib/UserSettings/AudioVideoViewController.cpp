/*
 * Shows the session's microphone and webcam state and passes the user's changes on to the viewer.
 * Data runs two ways: the refresh methods copy the viewer's answers into the controls, and the
 * click handlers send a control's state to the viewer and, for the webcam and the remember switch,
 * store it as user settings. The popup and fWebcamDevices are rebuilt together, because an entry's
 * item data is a position in that list. fActiveWebcam holds a name and decides which entry is
 * marked. The controls are null until loadView has run.
 */
#include "UserSettings/AudioVideoViewController.h"

#include "UserSettings/SettingsControls.h"
#include "Viewer/LocalMicrophone.h"
#include "Viewer/MissingDeviceNotice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace skyloom {

AudioVideoViewController::AudioVideoViewController(std::weak_ptr<IViewerManager> viewerManager)
    : SettingsPageController(std::move(viewerManager)) {}

void AudioVideoViewController::loadView(QVBoxLayout* layout) {
    addTitle(layout, "UserSettings_AudioVideo", "Audio & Video");
    addHeading(layout, "UserSettings_AudioTitle", "Audio");
    microphoneSwitch = settings_controls::addSwitchRow(layout, "microphoneSwitch",
                                                       translate("UserSettings_EnableMicrophone", "Use microphone"));
    addHeading(layout, "UserSettings_VideoTitle", "Video");
    webcamSwitch =
        settings_controls::addSwitchRow(layout, "webcamSwitch", translate("UserSettings_EnableWebcam", "Use webcam"));
    videoDevicesPopupButton = settings_controls::addPopupRow(layout, "videoDevicesPopupButton",
                                                             translate("UserSettings_ActiveWebcam", "Webcam"));
    addHeading(layout, "UserSettings_RememberAVTitle", "Remember");
    switchRemeberAVSettings = settings_controls::addSwitchRow(
        layout, "switchRemeberAVSettings",
        translate("UserSettings_RememberAVSettings", "Remember audio and video settings for each session"));
    addDescription(layout, "UserSettings_RememberAVDescription",
                   "When on, the next sessions start with the microphone and webcam as you leave them now.");

    // These connections use clicked and activated, which Qt emits for user actions and not for
    // setChecked or setCurrentIndex. The refresh methods can therefore set the controls without
    // setting off the handlers.
    QObject::connect(microphoneSwitch, &QCheckBox::clicked, microphoneSwitch, [this] { microphoneSwitchToggled(); });
    QObject::connect(webcamSwitch, &QCheckBox::clicked, webcamSwitch, [this] { webcamSwitchToggled(); });
    QObject::connect(videoDevicesPopupButton, &QComboBox::activated, videoDevicesPopupButton,
                     [this] { webcamDeviceSelected(); });
    QObject::connect(switchRemeberAVSettings, &QCheckBox::clicked, switchRemeberAVSettings,
                     [this] { onRememberAVSettingsToggled(); });
    // This has to come after the switch is created above, since the method uses the pointer
    // without a check.
    updateRememberAVSettingsSwitch();
}

void AudioVideoViewController::viewWillAppear() {
    refreshAudioVideoState();
    updateRememberAVSettingsSwitch();
}

// Does nothing while the page is hidden, because viewWillAppear reads the state again when it is
// shown. The remember switch is not touched here.
void AudioVideoViewController::refreshIfVisible() {
    if (isVisibleInWindow()) {
        refreshAudioVideoState();
    }
}

// A missing configuration or a missing feature section counts as the feature being off.
bool AudioVideoViewController::isRememberFeatureOn(IViewerManager& viewer) const {
    const auto configuration = viewer.getViewerConfiguration();
    return configuration && configuration->viewerFeatureConfiguration &&
           configuration->viewerFeatureConfiguration->rememberUserSettingsFeature;
}

void AudioVideoViewController::refreshAudioVideoState() {
    const auto viewer = viewerManager();
    if (!viewer) {
        return;
    }
    // The result is dropped: the call is here so that the page and its controls exist before they
    // are used below.
    pageView();
    microphoneSwitch->setEnabled(viewer->isMicrophoneAvailable());
    const bool webcamAvailable = viewer->isWebcamAvailable();
    webcamSwitch->setEnabled(webcamAvailable);
    videoDevicesPopupButton->setEnabled(webcamAvailable);
    microphoneSwitch->setChecked(viewer->isMicrophoneEnabled());
    // The webcam may have been attached elsewhere (the toolbar, the session's start): the viewer's answer is the one
    // that counts, whatever this page chose or the settings hold.
    const auto attached = viewer->getAttachedWebcamName();
    webcamSwitch->setChecked(attached.has_value());
    // With no webcam attached the earlier name is kept. After "Cam A" is detached the switch is
    // off, yet the popup still shows "Cam A" if it is in the list.
    if (attached) {
        fActiveWebcam = attached;
    }
    // Comes last because it marks the entry that matches fActiveWebcam, which was updated just
    // above.
    reloadWebcamDevices();
}

// Fetches the devices anew and rebuilds the popup from them. Without a viewer the list and the
// popup both end up empty.
void AudioVideoViewController::reloadWebcamDevices() {
    const auto viewer = viewerManager();
    fWebcamDevices = viewer ? viewer->getWebcamDevices() : std::vector<DeviceEntity>{};
    // Clearing and refilling can move the current index; the blocker keeps the popup from
    // signalling these passing changes.
    const QSignalBlocker blocker(videoDevicesPopupButton);
    videoDevicesPopupButton->clear();
    int marked = -1;
    for (std::size_t i = 0; i < fWebcamDevices.size(); ++i) {
        const auto& device = fWebcamDevices[i];
        const int index = static_cast<int>(i);
        videoDevicesPopupButton->addItem(QString::fromStdString(device.name()), index);
        // Devices are matched by name, so equal names are all ticked, while the first one becomes
        // current. With "Cam A", "Cam B", "Cam B" and "Cam B" active, entries 1 and 2 are ticked
        // and marked stays 1.
        const bool active = fActiveWebcam && *fActiveWebcam == device.name();
        videoDevicesPopupButton->setItemData(index, active ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        if (active && marked < 0) {
            marked = index;
        }
    }
    // The popup shows the active webcam, and nothing when none is known; an empty one in a session that allows a
    // webcam says that none was found, as the microphone's switch does.
    videoDevicesPopupButton->setCurrentIndex(marked);
    const bool noneFound = fWebcamDevices.empty() && viewer && viewer->isWebcamAvailable();
    // The text is set on every reload, so an earlier "No camera found" goes away once a device
    // appears or the webcam is no longer available.
    videoDevicesPopupButton->setPlaceholderText(
        noneFound ? QString::fromStdString(translate("UserSettings_NoWebcamFound", "No camera found")) : QString());
}

// The switch is on only when the feature is on and the setting is stored as on. If the feature is
// off while the setting is still on, the stored setting is turned off too, so it does not come
// back by itself when the feature returns.
void AudioVideoViewController::updateRememberAVSettingsSwitch() {
    const auto viewer = viewerManager();
    if (!viewer) {
        return;
    }
    const bool feature = isRememberFeatureOn(*viewer);
    const bool remembered = viewer->isRememberAVSettingsEnabled();
    switchRemeberAVSettings->setEnabled(feature);
    if (!feature && remembered) {
        viewer->updateViewerUserSetting(ViewerUserSetting::rememberAVSettingsForEachSession(false));
        switchRemeberAVSettings->setChecked(false);
        return;
    }
    switchRemeberAVSettings->setChecked(feature && remembered);
}

void AudioVideoViewController::microphoneSwitchToggled() {
    const auto viewer = viewerManager();
    if (!viewer) {
        return;
    }
    // The click has already flipped the switch, so isChecked() is the state the user wants. Only
    // switching on needs permission; a refusal puts the switch back and the viewer is not asked.
    if (microphoneSwitch->isChecked() && !microphoneMaySwitchOn(*viewer)) {
        microphoneSwitch->setChecked(false);
        return;
    }
    if (microphoneSwitch->isChecked()) {
        LOG_INFO(logger, "Enabling microphone for streaming session");
        viewer->enableMicrophone();
    } else {
        LOG_INFO(logger, "Disabling microphone for streaming session");
        viewer->disableMicrophone();
    }
    // The switch completes later: the viewer stores the state it reaches when the instance reports it, and the
    // page's refresh then shows it.
}

// The viewer attaches by id, while the page remembers the name. On failure fActiveWebcam keeps the
// previous webcam.
bool AudioVideoViewController::attach(IViewerManager& viewer, const DeviceEntity& device) {
    if (!viewer.attachWebcam(device.id())) {
        return false;
    }
    fActiveWebcam = device.name();
    return true;
}

void AudioVideoViewController::webcamSwitchToggled() {
    const auto viewer = viewerManager();
    if (!viewer) {
        return;
    }
    // These two are what gets stored below. They stay false and empty when the webcam is switched
    // off, when the list is empty and when attaching fails; with "Cam A" first in the list and
    // attached, true and "Cam A" are stored.
    bool attached = false;
    std::string name;
    if (webcamSwitch->isChecked()) {
        LOG_INFO(logger, "Enabling webcam for streaming session");
        if (fWebcamDevices.empty()) {
            tellNoCameraFound(*viewer);
        } else if (attach(*viewer, fWebcamDevices.front())) {
            attached = true;
            name = fWebcamDevices.front().name();
        }
    } else {
        LOG_INFO(logger, "Disabling webcam for streaming session");
        viewer->detachWebcam();
    }
    // The switch takes the viewer's answer rather than the click, so it goes back to off if the
    // viewer reports no enabled webcam.
    webcamSwitch->setChecked(viewer->isWebcamEnabled());
    viewer->updateViewerUserSetting(ViewerUserSetting::webcamEnabled(attached));
    viewer->updateViewerUserSetting(ViewerUserSetting::lastActiveWebcamName(name));
    reloadWebcamDevices();
}

void AudioVideoViewController::webcamDeviceSelected() {
    const int index = videoDevicesPopupButton->currentIndex();
    if (index < 0) {
        LOG_ERROR(logger, "No webcam device selected");
        return;
    }
    LOG_INFO(logger, "Received webcam selection for {}", videoDevicesPopupButton->itemText(index).toStdString());
    const auto viewer = viewerManager();
    // The item data is the position in fWebcamDevices written by reloadWebcamDevices. It is
    // checked against the current size before it is used as an index.
    const int deviceIndex = videoDevicesPopupButton->itemData(index).toInt();
    if (!viewer || deviceIndex < 0 || deviceIndex >= static_cast<int>(fWebcamDevices.size())) {
        return;
    }
    // A copy, so the device stays valid even if the list is replaced by a reload while the webcam
    // is being attached.
    const DeviceEntity device = fWebcamDevices[static_cast<std::size_t>(deviceIndex)];
    if (attach(*viewer, device)) {
        viewer->updateViewerUserSetting(ViewerUserSetting::lastActiveWebcamName(device.name()));
    }
    // Runs after a failed attach as well, which moves the popup from the user's choice back to the
    // webcam in fActiveWebcam.
    reloadWebcamDevices();
}

void AudioVideoViewController::onRememberAVSettingsToggled() {
    const auto viewer = viewerManager();
    if (!viewer) {
        return;
    }
    const bool on = switchRemeberAVSettings->isChecked();
    LOG_INFO(logger, "{}",
             on ? "Enabling Remember Audio/Video Settings for each session"
                : "Disabling Remember Audio/Video Settings for each session");
    viewer->updateViewerUserSetting(ViewerUserSetting::rememberAVSettingsForEachSession(on));
    // Turning the switch off stores just that. Turning it on also stores the present state, so
    // with the microphone on and the webcam off it writes true, false and an empty name.
    if (!on) {
        return;
    }
    const bool webcam = webcamSwitch->isChecked();
    viewer->updateViewerUserSetting(ViewerUserSetting::microphoneEnabled(microphoneSwitch->isChecked()));
    viewer->updateViewerUserSetting(ViewerUserSetting::webcamEnabled(webcam));
    // The webcam attached now, not the one this page last saw: it may have changed since outside the page.
    viewer->updateViewerUserSetting(
        ViewerUserSetting::lastActiveWebcamName(webcam ? viewer->getAttachedWebcamName().value_or("") : ""));
}

} // namespace skyloom
