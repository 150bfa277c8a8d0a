#pragma once

#include "Navigation/BaseViewController.h"
#include "Pages/IStartAppUrlViewController.h"
#include "Pages/PageChrome.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <string>

namespace skyloom {

class ILanguageService;
class ISkyloomSettingsService;

// The home page: the user enters the portal's address and connects. A URL of
// the service's web hosts opens the portal page; the start URL saved in the
// client options window (any letter case) opens in the browser when it is an
// https URL; anything else is not offered. Main thread only.
class StartAppUrlViewController : public BaseViewController, public IStartAppUrlViewController {
public:
    StartAppUrlViewController(std::shared_ptr<CurrentUserContext> currentUserContext,
                              std::shared_ptr<IUIUtility> uiUtility,
                              std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                              std::shared_ptr<ILanguageService> languageService,
                              std::shared_ptr<ISkyloomSettingsService> settingsService,
                              std::shared_ptr<ISkyloomTimerFactory> timerFactory);

    void updateStartUrl(const std::string& oldUrl, const std::string& newUrl) override;
    void onNavigatedTo(const std::vector<NavParam>& params) override;
    void updateLocalizedTexts(const std::string& language) override;

    void onConnectPressed();
    void onClientOptionsClicked();
    void onPrivacyClicked();
    void onTermsClicked();
    // The field's text changed or editing ended.
    void controlTextDidChange();
    // Return in the field.
    void onReturnPressed();
    bool canConnect() const;

    QLineEdit* txtAppUrl() const { return fTxtAppUrl; }
    QPushButton* btnConnect() const { return fBtnConnect; }
    QPushButton* btnClientOptions() const { return fBtnClientOptions; }
    QLabel* lblConnect() const { return fLblConnect; }
    QLabel* lblConnectDescription() const { return fLblConnectDescription; }
    const PageChrome& chrome() const { return *fChrome; }

protected:
    void viewWillAppear() override;

private:
    void viewDidLoad();
    void setAccessibilityLabels();
    void loadSavedStartUrl();

    std::shared_ptr<ILanguageService> languageService;
    std::shared_ptr<ISkyloomSettingsService> settingsService;
    bool viewAppeared = false;
    std::unique_ptr<PageChrome> fChrome;
    QPointer<QLabel> fLblConnect;
    QPointer<QLabel> fLblConnectDescription;
    QPointer<QLineEdit> fTxtAppUrl;
    QPointer<QPushButton> fBtnConnect;
    QPointer<QPushButton> fBtnClientOptions;
};

} // namespace skyloom
