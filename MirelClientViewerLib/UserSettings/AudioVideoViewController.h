#pragma once

#include "UserSettings/IAudioVideoViewController.h"
#include "UserSettings/SettingsPageController.h"

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;

namespace skyloom {

// The audio and video page: the session's microphone and webcam, the webcam
// used, and whether these choices are remembered for later sessions. Each
// control acts on the session at once and reports the state the viewer reached
// as user settings; the switches are re-read from the viewer on every
// appearance and on each audio or webcam change while the page is shown. Main
// thread only.
class AudioVideoViewController : public IAudioVideoViewController, private SettingsPageController {
public:
    explicit AudioVideoViewController(std::weak_ptr<IViewerManager> viewerManager);

    QWidget* view() const override { return pageView(); }
    void refreshIfVisible() override;

    // The controls' actions; each reads its control's state.
    void microphoneSwitchToggled();
    void webcamSwitchToggled();
    void webcamDeviceSelected();
    void onRememberAVSettingsToggled();


    // The name of the webcam last seen attached.
    const std::optional<std::string>& activeWebcam() const { return fActiveWebcam; }

private:
    void loadView(QVBoxLayout* layout) override;
    void viewWillAppear() override;
    void refreshAudioVideoState();
    void reloadWebcamDevices();
    void updateRememberAVSettingsSwitch();
    // Attaches the device; true and the device becomes the active webcam when the viewer attached it.
    bool attach(IViewerManager& viewer, const DeviceEntity& device);
    bool isRememberFeatureOn(IViewerManager& viewer) const;

    std::vector<DeviceEntity> fWebcamDevices;
    std::optional<std::string> fActiveWebcam;

    QCheckBox* microphoneSwitch = nullptr;
    QCheckBox* webcamSwitch = nullptr;
    QComboBox* videoDevicesPopupButton = nullptr;
    QCheckBox* switchRemeberAVSettings = nullptr;
};

} // namespace skyloom
