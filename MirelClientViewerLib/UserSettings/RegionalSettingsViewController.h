#pragma once

#include "UserSettings/IRegionalSettingsViewController.h"
#include "UserSettings/SettingsPageController.h"

#include <string>

class QComboBox;

namespace skyloom {

// The language and region page: the session's time zone, locale and input
// method, chosen among the display values the application hands over. A
// changed choice is sent at once, all three values together, through the
// viewer's delegate, off the main thread. The lists and the values in effect
// are read again for each new session and after each successful save; a
// failed save shows one "Error" card and returns the popups to the values in
// effect. Nothing is sent unless the session allows regional settings. Main
// thread only.
class RegionalSettingsViewController : public IRegionalSettingsViewController, private SettingsPageController {
public:
    explicit RegionalSettingsViewController(std::weak_ptr<IViewerManager> viewerManager);

    QWidget* view() const override { return pageView(); }

    // The popups' actions: each sends the three choices when its own differs from the value in effect.
    void onPopupTimeZoneBtnSelection();
    void onPopupLocaleBtnSelection();
    void onPopupInputMethodBtnPopupSelection();
    // Sends the three current choices.
    void onSavePressed();

    bool isSaving() const { return fSaving; }

private:
    void loadView(QVBoxLayout* layout) override;
    void viewWillAppear() override;
    // Reads the lists and the values in effect from the delegate and shows them.
    void reloadRegionalSettings();
    void selectCurrentRegionalSettings();
    void selectPopupItems(const std::string& locale, const std::string& timezone, const std::string& inputMethod);
    void setPopupButtonsEnabled(bool enabled);
    void onPopupSelection(QComboBox* popup, const std::string& current);
    bool isRegionalSettingsAllowed() const;
    void onSaveFinished(bool succeeded, const std::string& error);

    std::string fCurrentTimezoneValue;
    std::string fCurrentLocaleValue;
    std::string fCurrentInputMethodsValue;
    // The session configuration the lists were read for; a new session brings a new one.
    std::weak_ptr<ViewerConfiguration> fLoadedFor;
    bool fLoaded = false;
    bool fSaving = false;

    QComboBox* popupTimeZoneBtn = nullptr;
    QComboBox* popupLocaleBtn = nullptr;
    QComboBox* popupInputMethodBtn = nullptr;
};

} // namespace skyloom
