#pragma once

#include "Errors/ReturnAction.h"
#include "Navigation/BaseViewController.h"
#include "Pages/IErrorPageViewController.h"
#include "Pages/PageChrome.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <optional>
#include <string>

namespace skyloom {

class ILanguageService;

// The page of "/error-page": the title, description and codes of the error
// model handed over as "errorModel", a return button that goes home or back
// as the model says, a troubleshooting link, the legal links and a language
// menu. Every showing replaces all that the previous one showed: without a
// model the labels are emptied and the troubleshooting link is inert.
// Main thread only.
class ErrorPageViewController : public BaseViewController, public IErrorPageViewController {
public:
    ErrorPageViewController(std::shared_ptr<CurrentUserContext> currentUserContext,
                            std::shared_ptr<IUIUtility> uiUtility,
                            std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                            std::shared_ptr<ILanguageService> languageService,
                            std::shared_ptr<ISkyloomTimerFactory> timerFactory);

    void onNavigatedTo(const std::vector<NavParam>& params) override;
    void updateLocalizedTexts(const std::string& language) override;

    void onLanguageChanged();
    void onReturnPressed();
    void onPortalPressed();
    void onTroubleshootPressed();
    void onPrivacyPressed();
    void onTermsPressed();

    QLabel* lblErrorTitle() const { return fLblErrorTitle; }
    QLabel* lblErrorDescription() const { return fLblErrorDescription; }
    QLabel* lblErrorCode() const { return fLblErrorCode; }
    QPushButton* btnReturn() const { return fBtnReturn; }
    // "Back to the portal" beside a return button that leads elsewhere, when the error's text sends the user there.
    QPushButton* btnPortal() const { return fBtnPortal; }
    QPushButton* btnTroubleShoot() const { return fBtnTroubleShoot; }
    QComboBox* languageMenu() const { return fLanguageMenu; }
    const PageChrome& chrome() const { return *fChrome; }
    bool isTroubleshootEnabled() const { return fIsTroubleshootEnabled; }
    ReturnAction returnAction() const { return fReturnAction; }
    const std::string& troubleshootingUrl() const { return fTroubleshootingUrl; }

private:
    void viewDidLoad();
    void onReturnKey();
    void setAccessibilityLabels();
    void showErrorModel(std::shared_ptr<ErrorViewModel> model);
    // Title and description of the shown model, read again in the current language.
    void showErrorTexts();
    // Where the return button leads.
    enum class ReturnDestination { previousPage, catalog, portal, home };
    ReturnDestination returnDestination() const;
    void showReturnTitle();
    void showPortalButton();
    void clearErrorModel();

    std::shared_ptr<ILanguageService> languageService;
    std::unique_ptr<PageChrome> fChrome;
    QPointer<QLabel> fLblErrorTitle;
    QPointer<QLabel> fLblErrorDescription;
    QPointer<QLabel> fLblErrorCode;
    QPointer<QPushButton> fBtnReturn;
    QPointer<QPushButton> fBtnPortal;
    QPointer<QPushButton> fBtnTroubleShoot;
    QPointer<QComboBox> fLanguageMenu;
    // Index of the item last chosen in the language menu.
    std::optional<int> selectedLanguageItem;
    std::string fTroubleshootingUrl;
    bool fIsTroubleshootEnabled = true;
    ReturnAction fReturnAction = ReturnAction::navigateHome;
    std::shared_ptr<ErrorViewModel> fShownModel;
};

} // namespace skyloom
