/*
 * Fills a settings page with three sections, where a heading and a description stand above a
 * button that opens a panel of the desktop's settings program. loadView lays the page out through
 * addLink, which ties the button to one of the click handlers; the handlers all end in
 * openSystemSettings. The SystemSettingsPanel held by the page decides whether the buttons can be
 * used and does the opening.
 */
#include "UserSettings/AccessibilitySettingsViewController.h"

#include "UserSettings/SettingsControls.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace skyloom {

AccessibilitySettingsViewController::AccessibilitySettingsViewController(std::weak_ptr<IViewerManager> viewerManager,
                                                                         SystemSettingsPanel settingsPanel)
    : SettingsPageController(std::move(viewerManager)), fSettingsPanel(std::move(settingsPanel)) {}

void AccessibilitySettingsViewController::loadView(QVBoxLayout* layout) {
    addTitle(layout, "UserSettings_Accessibility", "Accessibility");
    // The buttons below cannot be used then: the page says why, not only their tool tips.
    if (!fSettingsPanel.isAvailable()) {
        // The label gets its object name only in this branch, so a widget of that name exists only
        // on a page built without the settings program.
        addDescription(layout, "UserSettings_SettingsProgramMissingPage",
                       SystemSettingsPanel::unavailableTooltip().toStdString() +
                           " The buttons below open its pages once it is installed.")
            ->setObjectName(QStringLiteral("lblSettingsProgramMissing"));
    }
    addLink(layout, "btnKeyboardAccess", "UserSettings_KeyboardAccessTitle", "Keyboard access",
            "UserSettings_KeyboardAccessDescription", "Move between controls and use them with the keyboard alone.",
            "UserSettings_OpenKeyboardAccess", "Open Keyboard Settings…",
            &AccessibilitySettingsViewController::onKeyboardAccessClicked);
    addLink(layout, "btnVoiceOver", "UserSettings_ScreenReaderTitle", "Screen reader",
            "UserSettings_ScreenReaderDescription", "Have the contents of the screen read aloud.",
            "UserSettings_OpenScreenReader", "Open Screen Reader Settings…",
            &AccessibilitySettingsViewController::onVoiceOverClicked);
    addLink(layout, "btnAccessibilitySettings", "UserSettings_OtherAccessibilityTitle", "Other accessibility settings",
            "UserSettings_OtherAccessibilityDescription",
            "Zoom, contrast, text size, pointer and typing aids of your desktop.", "UserSettings_OpenAccessibility",
            "Open Accessibility Settings…", &AccessibilitySettingsViewController::onOtherAccessibilityClicked);
}

// Adds one section from top to bottom. Availability is asked while the page is being built and
// handed to the button as a plain value, so a program installed later does not enable a button
// through this code.
void AccessibilitySettingsViewController::addLink(QVBoxLayout* layout, const char* objectName,
                                                  const std::string& titleKey, const std::string& title,
                                                  const std::string& descriptionKey, const std::string& description,
                                                  const std::string& buttonKey, const std::string& buttonTitle,
                                                  void (AccessibilitySettingsViewController::*action)()) {
    addHeading(layout, titleKey, title);
    addDescription(layout, descriptionKey, description);
    auto* button = settings_controls::addLinkButton(
        layout, objectName, translate(buttonKey, buttonTitle), fSettingsPanel.isAvailable(),
        QString::fromStdString(
            translate("UserSettings_SettingsProgramMissing", SystemSettingsPanel::unavailableTooltip().toStdString())));
    // The button is also the context object, so the connection ends with it. The lambda keeps a
    // bare this, which means the controller has to stay alive as long as the button can be
    // clicked.
    QObject::connect(button, &QPushButton::clicked, button, [this, action] { (this->*action)(); });
}

void AccessibilitySettingsViewController::onKeyboardAccessClicked() {
    openSystemSettings(kKeyboardAccessPanel);
}

void AccessibilitySettingsViewController::onVoiceOverClicked() {
    openSystemSettings(kScreenReaderPanel);
}

// Opens two panels in a fixed order, the overview first and the accessibility panel after it. The
// second request is made even when the first fails, so two failures give two warnings.
void AccessibilitySettingsViewController::onOtherAccessibilityClicked() {
    openSystemSettings(kOverviewPanel);
    openSystemSettings(kAllAccessibilityPanel);
}

// A failure ends here: it is logged with the panel's name, and nothing is returned to the click
// handler.
void AccessibilitySettingsViewController::openSystemSettings(const std::string& panel) {
    LOG_TRACE(logger, "Open system settings for accessibility");
    if (!fSettingsPanel.open(panel)) {
        LOG_WARNING(logger, "Failed to open the desktop's settings panel {}", panel);
    }
}

} // namespace skyloom
