#pragma once

#include "UserSettings/IDisplaySettingsViewController.h"
#include "UserSettings/SettingsPageController.h"

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace skyloom {

// The display page: streaming mode, remote display resolution and high-DPI
// mode of the running session. Mode and resolution are remembered as user
// settings once the session took them; high-DPI mode lasts for the session.
// Everything shown is read from the viewer each time the page appears. Main
// thread only.
class DisplaySettingsViewController : public IDisplaySettingsViewController, private SettingsPageController {
public:
    explicit DisplaySettingsViewController(std::weak_ptr<IViewerManager> viewerManager);

    QWidget* view() const override { return pageView(); }
    void refreshCurrentDisplayResolution() override;

    // The controls' actions; each reads its control's state.
    void onBestResponsivenessRadioButtonSelection();
    void onBestQualityRadioButtonSelection();
    void onDisplayResolutionPopupSelection();
    void highDpiModeSwitchToggled();

    // The last resolution the session accepted from this page.
    const std::optional<ViewerDisplayResolution>& selectedResolution() const { return fSelectedResolution; }

private:
    void loadView(QVBoxLayout* layout) override;
    void viewWillAppear() override;
    void updateStreamingMode();
    void updateDisplayResolutions();
    void updateHighDpiMode();
    void setStreamingModeButtons(bool bestResponsiveness, bool bestQuality);
    void chooseStreamingMode(bool bestQuality);
    // True when the session could be asked for the new resolution.
    bool changeDisplayResolution(const ViewerDisplayResolution& resolution);
    std::optional<ViewerDisplayResolution> displayResolution(std::int64_t tag) const;

    std::optional<ViewerDisplayResolution> fSelectedResolution;
    std::vector<ViewerDisplayResolution> fSupportedDisplayProfiles;

    QRadioButton* bestResponsivenessRadioButton = nullptr;
    QRadioButton* bestQualityRadioButton = nullptr;
    QComboBox* displayResolutionPopup = nullptr;
    QWidget* highDpiModeBox = nullptr;
    QCheckBox* highDpiModeSwitch = nullptr;
};

} // namespace skyloom
