#pragma once

#include "UserSettings/IAccessibilitySettingsViewController.h"
#include "UserSettings/SettingsPageController.h"
#include "UserSettings/SystemSettingsPanel.h"

#include <string>

namespace skyloom {

// The accessibility page: links to the desktop's own accessibility settings.
// On this desktop keyboard access lives in the "keyboard" panel of the
// desktop's settings program, the screen reader in "universal-access", and the
// link to all accessibility settings opens the program's overview and then its
// "universal-access" panel. Without the program the links are disabled and say
// why. Main thread only.
class AccessibilitySettingsViewController : public IAccessibilitySettingsViewController,
                                            private SettingsPageController {
public:
    static constexpr const char* kKeyboardAccessPanel = "keyboard";
    static constexpr const char* kScreenReaderPanel = "universal-access";
    static constexpr const char* kOverviewPanel = "";
    static constexpr const char* kAllAccessibilityPanel = "universal-access";

    explicit AccessibilitySettingsViewController(std::weak_ptr<IViewerManager> viewerManager,
                                                 SystemSettingsPanel settingsPanel = SystemSettingsPanel());

    QWidget* view() const override { return pageView(); }

    void onKeyboardAccessClicked();
    void onVoiceOverClicked();
    void onOtherAccessibilityClicked();

private:
    void loadView(QVBoxLayout* layout) override;
    void openSystemSettings(const std::string& panel);
    void addLink(QVBoxLayout* layout, const char* objectName, const std::string& titleKey, const std::string& title,
                 const std::string& descriptionKey, const std::string& description, const std::string& buttonKey,
                 const std::string& buttonTitle, void (AccessibilitySettingsViewController::*action)());

    SystemSettingsPanel fSettingsPanel;
};

} // namespace skyloom
