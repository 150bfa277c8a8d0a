/*
 * Puts a title, a short text and one link button on a page. A click goes to
 * onOpenAppearanceSelected, which asks fSettingsPanel to open the panel named by kAppearancePanel.
 */
#include "UserSettings/GeneralSettingsViewController.h"

#include "UserSettings/SettingsControls.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace skyloom {

GeneralSettingsViewController::GeneralSettingsViewController(std::weak_ptr<IViewerManager> viewerManager,
                                                             SystemSettingsPanel settingsPanel)
    : SettingsPageController(std::move(viewerManager)), fSettingsPanel(std::move(settingsPanel)) {}

void GeneralSettingsViewController::loadView(QVBoxLayout* layout) {
    addTitle(layout, "UserSettings_General", "General");
    addHeading(layout, "UserSettings_AppearanceTitle", "Appearance");
    addDescription(layout, "UserSettings_AppearanceDescription",
                   "This window follows the light or dark style of your desktop.");
    // Availability is read once, while the page is being built, so the button keeps that state
    // afterwards. The tooltip text is passed as the fallback wording for the translation.
    btnAppearance = settings_controls::addLinkButton(
        layout, "btnAppearance", translate("UserSettings_OpenAppearance", "Open Appearance Settings…"),
        fSettingsPanel.isAvailable(),
        QString::fromStdString(
            translate("UserSettings_SettingsProgramMissing", SystemSettingsPanel::unavailableTooltip().toStdString())));
    QObject::connect(btnAppearance, &QPushButton::clicked, btnAppearance, [this] { onOpenAppearanceSelected(); });
}

// A failed open leaves only a log entry; the user sees no message.
void GeneralSettingsViewController::onOpenAppearanceSelected() {
    if (!fSettingsPanel.open(kAppearancePanel)) {
        LOG_WARNING(logger, "Failed to open the desktop's settings panel {}", kAppearancePanel);
    }
}

} // namespace skyloom
