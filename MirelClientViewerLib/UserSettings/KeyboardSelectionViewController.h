#pragma once

#include "UserSettings/IKeyboardSelectionViewController.h"
#include "UserSettings/SettingsPageController.h"

#include <functional>

class QCheckBox;
class QComboBox;

namespace skyloom {

// The keyboard page: how the Option and Command keys reach the session, and
// relative mouse mode. On this desktop the "Option" key is the Alt key and the
// "Command" key is the Super (Meta) key, so the page names them that way; the
// stored setting keys and values are the same on every desktop, so a user's
// choice means the same thing wherever it was made. The two key mappings are
// applied through the viewer and remembered as user settings; relative mouse
// mode is only toggled. Main thread only.
class KeyboardSelectionViewController : public IKeyboardSelectionViewController, private SettingsPageController {
public:
    // Item tags of both popups: 1 sends the key as Alt (Control), 0 as itself.
    static constexpr int kSendAsPcKeyTag = 1;
    static constexpr int kSendAsItselfTag = 0;

    explicit KeyboardSelectionViewController(std::weak_ptr<IViewerManager> viewerManager);

    QWidget* view() const override { return pageView(); }
    void refreshIfVisible() override;

    // The controls' actions; each reads its control's state.
    void onPopupOptionKeySelection();
    void onPopupCommandKeySelection();
    void relativeMouseSwitchToggled();

private:
    void loadView(QVBoxLayout* layout) override;
    void viewWillAppear() override;
    void updatePopupButtonState();
    void updateRelativeMouseSwitchState();
    // Applies the popup's choice through setMode; on success remembers it with
    // makeSetting, on refusal tells the user and shows the mapping still in force.
    void applyKeyMapping(QComboBox* popup, const std::function<bool(bool)>& setMode,
                         ViewerUserSetting (*makeSetting)(bool), const std::string& settingName,
                         const std::string& keyName);

    QComboBox* popupOptionKey = nullptr;
    QComboBox* popupCommandKey = nullptr;
    QCheckBox* relativeMouseSwitch = nullptr;
};

} // namespace skyloom
