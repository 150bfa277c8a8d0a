/*
 * Shows and changes how the session's picture is streamed: the streaming mode, the remote display
 * size and the high DPI mode. On appearance the update methods read all three from the viewer. A
 * user's choice goes the other way: the viewer is asked first, the outcome is checked, and the
 * control then shows what is in force. The streaming mode and the resolution are stored as user
 * settings only after the viewer has accepted them. fSupportedDisplayProfiles links the popup to
 * the resolutions, since an entry carries only a tag that displayResolution looks up in that list.
 */
#include "UserSettings/DisplaySettingsViewController.h"

#include "UserSettings/SettingsControls.h"
#include "ViewerModels/ViewerDisplayStreamingMode.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace skyloom {

namespace {

// The button is created without a parent and belongs to the page once the layout takes it in. The
// group does not own it; it only keeps the buttons exclusive.
QRadioButton* addRadioButton(QVBoxLayout* layout, QButtonGroup* group, const char* objectName,
                             const std::string& title) {
    auto* button = new QRadioButton(QString::fromStdString(title));
    button->setObjectName(objectName);
    button->setAccessibleName(button->text());
    group->addButton(button);
    layout->addWidget(button);
    return button;
}

} // namespace

DisplaySettingsViewController::DisplaySettingsViewController(std::weak_ptr<IViewerManager> viewerManager)
    : SettingsPageController(std::move(viewerManager)) {}

void DisplaySettingsViewController::loadView(QVBoxLayout* layout) {
    addTitle(layout, "UserSettings_Display", "Display");
    addHeading(layout, "UserSettings_StreamingMode", "Streaming mode");
    // The layout is the group's parent, so the group is destroyed with it. setStreamingModeButtons
    // finds the group again through one of the buttons, so no member is needed for it.
    auto* group = new QButtonGroup(layout);
    bestResponsivenessRadioButton = addRadioButton(layout, group, "bestResponsivenessRadioButton",
                                                   translate("UserSettings_BestResponsiveness", "Best responsiveness"));
    addDescription(layout, "UserSettings_BestResponsivenessDescription",
                   "Smooth motion with a lower picture quality on slow networks.");
    bestQualityRadioButton =
        addRadioButton(layout, group, "bestQualityRadioButton", translate("UserSettings_BestQuality", "Best quality"));
    addDescription(layout, "UserSettings_BestQualityDescription",
                   "Sharp text and images; motion may lag on slow networks.");

    addHeading(layout, "UserSettings_DisplayResolution", "Resolution");
    displayResolutionPopup = settings_controls::addPopupRow(
        layout, "displayResolutionPopup", translate("UserSettings_DisplayResolutionCaption", "Remote display size"));

    // Heading, switch and description share one box so that updateHighDpiMode can hide or show
    // them together. The box has no margins of its own, which keeps its rows in line with the rest
    // of the page.
    highDpiModeBox = new QWidget();
    highDpiModeBox->setObjectName("highDpiModeBox");
    auto* highDpiLayout = new QVBoxLayout(highDpiModeBox);
    highDpiLayout->setContentsMargins(0, 0, 0, 0);
    highDpiLayout->setSpacing(8);
    addHeading(highDpiLayout, "UserSettings_HighDpiTitle", "High DPI");
    highDpiModeSwitch = settings_controls::addSwitchRow(highDpiLayout, "highDpiModeSwitch",
                                                        translate("UserSettings_HighDpiSwitch", "High DPI mode"));
    addDescription(highDpiLayout, "UserSettings_HighDpiDescription",
                   "Streams at the full pixel density of high-resolution screens. Uses more bandwidth.");
    layout->addWidget(highDpiModeBox);

    // As clicked and activated come from user actions only, setting a button, the popup or the
    // switch from code does not call these handlers again.
    QObject::connect(bestResponsivenessRadioButton, &QRadioButton::clicked, bestResponsivenessRadioButton,
                     [this] { onBestResponsivenessRadioButtonSelection(); });
    QObject::connect(bestQualityRadioButton, &QRadioButton::clicked, bestQualityRadioButton,
                     [this] { onBestQualityRadioButtonSelection(); });
    QObject::connect(displayResolutionPopup, &QComboBox::activated, displayResolutionPopup,
                     [this] { onDisplayResolutionPopupSelection(); });
    QObject::connect(highDpiModeSwitch, &QCheckBox::clicked, highDpiModeSwitch, [this] { highDpiModeSwitchToggled(); });
}

void DisplaySettingsViewController::viewWillAppear() {
    updateStreamingMode();
    updateDisplayResolutions();
    updateHighDpiMode();
}

void DisplaySettingsViewController::setStreamingModeButtons(bool bestResponsiveness, bool bestQuality) {
    // The group keeps one button on; "neither" is shown when the session cannot tell its mode.
    auto* group = bestQualityRadioButton->group();
    // Qt does not let the checked button of an exclusive group be unchecked by setChecked(false),
    // so with exclusivity on, a call with false for both would leave the old choice showing.
    // Turning it on again afterwards does not check a button by itself.
    group->setExclusive(false);
    bestResponsivenessRadioButton->setChecked(bestResponsiveness);
    bestQualityRadioButton->setChecked(bestQuality);
    group->setExclusive(true);
}

void DisplaySettingsViewController::updateStreamingMode() {
    const auto viewer = viewerManager();
    if (!viewer) {
        LOG_ERROR(logger, "ViewerManager is nil");
        return;
    }
    pageView();
    // The answer has three states: true is best quality, false is best responsiveness, and empty
    // means the mode is unknown, which leaves both buttons off.
    const auto mode = viewer->getDisplayMode();
    if (!mode) {
        LOG_ERROR(logger, "Error retreiving current streaming mode");
        setStreamingModeButtons(false, false);
        return;
    }
    LOG_INFO(logger, "Current streaming mode: {}", *mode ? "Best Quality" : "Best Responsiveness");
    setStreamingModeButtons(!*mode, *mode);
}

void DisplaySettingsViewController::updateDisplayResolutions() {
    const auto viewer = viewerManager();
    if (!viewer) {
        LOG_ERROR(logger, "ViewerManager is nil");
        return;
    }
    pageView();
    // Kept as a member because onDisplayResolutionPopupSelection later turns an entry's tag back
    // into a resolution from this same list.
    fSupportedDisplayProfiles = viewer->getSupportedDisplayResolutions();
    {
        const QSignalBlocker blocker(displayResolutionPopup);
        displayResolutionPopup->clear();
        for (const auto& resolution : fSupportedDisplayProfiles) {
            // Fixed sizes read the same in every language; the automatic choice is a phrase.
            const auto name =
                resolution.isAutomatic() ? translate("AdaptAutomatically", resolution.name()) : resolution.name();
            // The tag is narrowed to int for the item data, and displayResolution compares it with
            // the full 64-bit tag. A tag therefore has to fit into an int to be found again.
            settings_controls::addPopupItem(displayResolutionPopup, name, static_cast<int>(resolution.tag()));
        }
    }
    // Selects by tag and not by position, so the order of the list does not matter.
    settings_controls::selectTag(displayResolutionPopup, static_cast<int>(viewer->getCurrentDisplayResolution().tag()));
}

// Moves only the selection and leaves the entries as they are. A hidden page is skipped, since
// viewWillAppear fills the popup and selects anew.
void DisplaySettingsViewController::refreshCurrentDisplayResolution() {
    const auto viewer = viewerManager();
    if (!viewer) {
        LOG_ERROR(logger, "ViewerManager is nil");
        return;
    }
    if (isVisibleInWindow()) {
        settings_controls::selectTag(displayResolutionPopup,
                                     static_cast<int>(viewer->getCurrentDisplayResolution().tag()));
    }
}

void DisplaySettingsViewController::updateHighDpiMode() {
    const auto viewer = viewerManager();
    if (!viewer) {
        LOG_ERROR(logger, "ViewerManager is nil");
        return;
    }
    pageView();
    const auto configuration = viewer->getViewerConfiguration();
    const bool feature = configuration && configuration->viewerFeatureConfiguration &&
                         configuration->viewerFeatureConfiguration->highDpiModeFeature;
    // Without a configuration, or with the feature off, the whole box disappears and the switch
    // keeps its last state unseen.
    highDpiModeBox->setVisible(feature);
    if (feature) {
        highDpiModeSwitch->setChecked(viewer->isHighDpiModeEnabled());
    }
}

void DisplaySettingsViewController::onBestResponsivenessRadioButtonSelection() {
    chooseStreamingMode(false);
}

void DisplaySettingsViewController::onBestQualityRadioButtonSelection() {
    chooseStreamingMode(true);
}

// Shows the chosen mode at once, asks the viewer for it, and then compares the mode reported
// afterwards with the request. An unknown mode counts as a failure too: an empty answer differs
// from false just as it does from true.
void DisplaySettingsViewController::chooseStreamingMode(bool bestQuality) {
    const auto viewer = viewerManager();
    if (!viewer) {
        LOG_ERROR(logger, "ViewerManager is nil");
        return;
    }
    auto* sender = bestQuality ? bestQualityRadioButton : bestResponsivenessRadioButton;
    // A handler called while its button is off changes nothing.
    if (!sender->isChecked()) {
        return;
    }
    LOG_INFO(logger, "{}",
             bestQuality ? "Setting dispay mode for streaming session to: Best quality"
                         : "Setting display mode for streaming session to: Best responsiveness");
    setStreamingModeButtons(!bestQuality, bestQuality);
    viewer->setDisplayMode(bestQuality);
    // The viewer answers the request by the mode the session streams in afterwards.
    if (viewer->getDisplayMode() != bestQuality) {
        const std::string message = bestQuality ? "Failed to set display mode to best quality"
                                                : "Failed to set display mode to best responsiveness";
        viewer->showInfoNotification("ERROR", message);
        LOG_ERROR(logger, "{}", message);
        // Puts the buttons on the other mode. If best quality was refused, the arguments are true
        // and false, so best responsiveness is shown.
        setStreamingModeButtons(bestQuality, !bestQuality);
        // A mode the session refused is not remembered: the next session would start in it.
        return;
    }
    const auto mode =
        bestQuality ? ViewerDisplayStreamingMode::BestQuality : ViewerDisplayStreamingMode::BestResponsiveness;
    // Reached only when the session reports the requested mode. The setting holds the mode's raw
    // value as text.
    viewer->updateViewerUserSetting(ViewerUserSetting::displayStreamingMode(std::string(rawValue(mode))));
}

// Returns a copy of the first resolution with that tag, or nothing if the list has none.
std::optional<ViewerDisplayResolution> DisplaySettingsViewController::displayResolution(std::int64_t tag) const {
    for (const auto& resolution : fSupportedDisplayProfiles) {
        if (resolution.tag() == tag) {
            return resolution;
        }
    }
    return std::nullopt;
}

void DisplaySettingsViewController::onDisplayResolutionPopupSelection() {
    const int index = displayResolutionPopup->currentIndex();
    // A popup without a current entry and a tag that is not in the list both end up as an empty
    // value, so the one check below covers both.
    const auto resolution =
        index < 0 ? std::nullopt : displayResolution(displayResolutionPopup->itemData(index).toInt());
    if (!resolution) {
        LOG_ERROR(logger, "Invalid size selected");
        return;
    }
    const auto viewer = viewerManager();
    // A resolution the session could not be asked for is not remembered either.
    if (changeDisplayResolution(*resolution) && viewer) {
        viewer->updateViewerUserSetting(ViewerUserSetting::displayResolution(*resolution));
    }
}

// Returns true only if the viewer accepted the size, and the caller stores the setting on that
// answer. Without a viewer it returns false silently; a refusal by the viewer is also shown to the
// user and logged.
bool DisplaySettingsViewController::changeDisplayResolution(const ViewerDisplayResolution& resolution) {
    LOG_INFO(logger, "Changing display resolution request to: {}", resolution.description());
    const auto viewer = viewerManager();
    if (!viewer) {
        return false;
    }
    if (viewer->updateStreamingViewSize(resolution)) {
        // Set only on success, so a refused resolution does not replace the last accepted one.
        fSelectedResolution = resolution;
        return true;
    }
    viewer->showInfoNotification(translate("Error", "Error"),
                                 translate("FailedToUpdateDisplayResolution", "Failed to update display resolution.",
                                           ViewerTranslateType::errorMessage));
    LOG_ERROR(logger, "Failed to update resolution to: {}", resolution.description());
    // The popup goes back to the resolution still in force.
    settings_controls::selectTag(displayResolutionPopup, static_cast<int>(viewer->getCurrentDisplayResolution().tag()));
    return false;
}

void DisplaySettingsViewController::highDpiModeSwitchToggled() {
    const auto viewer = viewerManager();
    if (!viewer) {
        return;
    }
    // Has to be read before the mode is set, as it is the only way to tell below whether the
    // viewer really changed it.
    const bool before = viewer->isHighDpiModeEnabled();
    const bool on = highDpiModeSwitch->isChecked();
    LOG_INFO(logger, "{}",
             on ? "Enabling HighDPI Mode for streaming session" : "Disabling  HighDPI Mode for streaming session");
    viewer->setIsHighDpiModeEnabled(on);
    const bool after = viewer->isHighDpiModeEnabled();
    // The current resolution is requested again only after a real change. Going from off to on
    // gives false and true, so the size is sent; if the viewer stays off, both are false, nothing
    // is sent and the switch returns to off.
    if (after != before) {
        viewer->updateStreamingViewSize(viewer->getCurrentDisplayResolution());
    }
    // The switch shows the mode in force, also when the viewer kept it.
    highDpiModeSwitch->setChecked(after);
}

} // namespace skyloom
