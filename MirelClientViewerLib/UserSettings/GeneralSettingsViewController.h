#pragma once

#include "UserSettings/IGeneralSettingsViewController.h"
#include "UserSettings/SettingsPageController.h"
#include "UserSettings/SystemSettingsPanel.h"

class QPushButton;

namespace skyloom {

// The general page: a link to the desktop's appearance settings, which decide
// light or dark for this client too. On this desktop that is the
// "background" panel of the desktop's settings program (its appearance
// panel); without the program the link is disabled and says why. The page
// shows no session state. Main thread only.
class GeneralSettingsViewController : public IGeneralSettingsViewController, private SettingsPageController {
public:
    static constexpr const char* kAppearancePanel = "background";

    explicit GeneralSettingsViewController(std::weak_ptr<IViewerManager> viewerManager,
                                           SystemSettingsPanel settingsPanel = SystemSettingsPanel());

    QWidget* view() const override { return pageView(); }
    // Nothing on the page follows the session.
    void refreshIfVisible() override {}

    void onOpenAppearanceSelected();

private:
    void loadView(QVBoxLayout* layout) override;

    SystemSettingsPanel fSettingsPanel;
    QPushButton* btnAppearance = nullptr;
};

} // namespace skyloom
