#include "Pages/ErrorPageViewController.h"

#include "Constants/K.h"
#include "Core/CurrentUserContext.h"
#include "Core/ISkyloomClientManager.h"
#include "Errors/ErrorViewModel.h"
#include "Language/ILanguageService.h"
#include "Localization/LocalizedText.h"
#include "Localization/TranslationLabels.h"
#include "Navigation/INavigationController.h"
#include "Navigation/INavigationWindowController.h"
#include "Utilities/IUIUtility.h"
#include "Utilities/StringExtensions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QShortcut>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace skyloom {

namespace {

constexpr int kErrorContentWidth = 560;
constexpr const char* kTroubleshootingPath = "/skyloom2/latest/developerguide/troubleshooting.html";

// The troubleshooting page on the documentation host.
std::string defaultTroubleshootingUrl() {
    const auto& documentation = K::troubleshootingUrl();
    if (!documentation) {
        return {};
    }
    auto url = *documentation;
    url.setPath(QString::fromLatin1(kTroubleshootingPath));
    return url.toString().toStdString();
}

// "<error code> Error code: <status code>", each only when given, in the
// language in use.
QString codeLine(const ErrorViewModel& model) {
    QStringList codes;
    if (!isNilOrBlank(model.errorCode)) {
        codes.append(QString::fromStdString(trimmed(*model.errorCode)));
    }
    if (!isNilOrBlank(model.errorStatusCode)) {
        codes.append(QString::fromStdString(
            replacingOccurrences(TranslationLabels(TranslationLabels::ErrorStatusCode).localized(), "{0}",
                                 trimmed(*model.errorStatusCode))));
    }
    return codes.join(QLatin1Char(' '));
}

} // namespace

ErrorPageViewController::ErrorPageViewController(std::shared_ptr<CurrentUserContext> currentUserContext,
                                                 std::shared_ptr<IUIUtility> uiUtility,
                                                 std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                                                 std::shared_ptr<ILanguageService> languageService,
                                                 std::shared_ptr<ISkyloomTimerFactory> timerFactory)
    : BaseViewController(std::move(currentUserContext), std::move(uiUtility), std::move(skyloomClientManager),
                         std::move(timerFactory)),
      languageService(std::move(languageService)), fTroubleshootingUrl(defaultTroubleshootingUrl()) {
    viewDidLoad();
}

void ErrorPageViewController::viewDidLoad() {
    // Title, description and codes may be the portal's own text: shown as plain text.
    fLblErrorTitle = new QLabel(this);
    fLblErrorTitle->setTextFormat(Qt::PlainText);
    auto titleFont = fLblErrorTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.7);
    titleFont.setBold(true);
    fLblErrorTitle->setFont(titleFont);
    fLblErrorTitle->setWordWrap(true);
    fLblErrorDescription = new QLabel(this);
    fLblErrorDescription->setTextFormat(Qt::PlainText);
    fLblErrorDescription->setWordWrap(true);
    fLblErrorDescription->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fLblErrorCode = new QLabel(this);
    fLblErrorCode->setTextFormat(Qt::PlainText);
    // The codes are for support: in small type under the explanation.
    fLblErrorCode->setStyleSheet(QStringLiteral("color: #5f6670;"));
    auto codeFont = fLblErrorCode->font();
    codeFont.setPointSizeF(codeFont.pointSizeF() * 0.85);
    fLblErrorCode->setFont(codeFont);
    fLblErrorCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fBtnReturn = PageChrome::primaryButton(this);
    fBtnPortal = PageChrome::linkButton(this);
    fBtnPortal->hide();
    fBtnTroubleShoot = PageChrome::linkButton(this);
    fLanguageMenu = new QComboBox(this);
    // Each language is listed in itself; the client manager is told its English name.
    for (const auto& language : languageService->getSupportedLanguages()) {
        fLanguageMenu->addItem(QString::fromStdString(language.ownName()), QString::fromStdString(language.name()));
    }
    if (const auto current = languageService->getLanguageByCode(uiUtility()->getLanguage())) {
        fLanguageMenu->setCurrentIndex(fLanguageMenu->findData(QString::fromStdString(current->name())));
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->addWidget(fBtnReturn);
    buttons->addWidget(fBtnPortal);
    buttons->addWidget(fBtnTroubleShoot);
    buttons->addStretch(1);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    column->addWidget(fLblErrorTitle);
    column->addWidget(fLblErrorDescription);
    column->addWidget(fLblErrorCode);
    column->addSpacing(12);
    column->addLayout(buttons);
    fChrome = std::make_unique<PageChrome>(this, PageChrome::centredColumn(this, column, kErrorContentWidth));
    fChrome->header->addWidget(fLanguageMenu, 0, Qt::AlignTop);

    QObject::connect(fLanguageMenu, &QComboBox::activated, this, [this] { onLanguageChanged(); });
    QObject::connect(fBtnReturn, &QPushButton::clicked, this, [this] { onReturnPressed(); });
    QObject::connect(fBtnPortal, &QPushButton::clicked, this, [this] { onPortalPressed(); });
    QObject::connect(fBtnTroubleShoot, &QPushButton::clicked, this, [this] { onTroubleshootPressed(); });
    QObject::connect(fChrome->btnPrivacy, &QPushButton::clicked, this, [this] { onPrivacyPressed(); });
    QObject::connect(fChrome->btnTerms, &QPushButton::clicked, this, [this] { onTermsPressed(); });
    // The page is no dialog, so it has no default button of Qt's: Return presses the highlighted one, or the button
    // the focus is on.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this, nullptr, nullptr, Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, this, [this] { onReturnKey(); });
    }

    updateLocalizedTexts(uiUtility()->getLanguage());
    setAccessibilityLabels();
}

void ErrorPageViewController::onReturnKey() {
    if (auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget()); focused && isAncestorOf(focused)) {
        focused->click();
        return;
    }
    if (fBtnReturn->isVisible() && fBtnReturn->isEnabled()) {
        fBtnReturn->click();
    }
}

void ErrorPageViewController::setAccessibilityLabels() {
    fChrome->setAccessibilityLabels();
    fBtnTroubleShoot->setAccessibleName(localized(TranslationLabels::TroubleshootThisIssue));
}

void ErrorPageViewController::updateLocalizedTexts(const std::string&) {
    fChrome->setLocalizedTexts();
    showReturnTitle();
    fBtnTroubleShoot->setText(localized(TranslationLabels::TroubleshootThisIssue));
    showErrorTexts();
}

// The return button is titled after where it leads.
void ErrorPageViewController::showReturnTitle() {
    TranslationLabels title = TranslationLabels::ReturnToConnect;
    switch (returnDestination()) {
    case ReturnDestination::catalog:
        title = TranslationLabels::BackToApplications;
        break;
    case ReturnDestination::portal:
        title = TranslationLabels::BackToPortal;
        break;
    case ReturnDestination::previousPage:
    case ReturnDestination::home:
        break;
    }
    fBtnReturn->setText(localized(title));
    fBtnReturn->setAccessibleName(fBtnReturn->text());
    showPortalButton();
}

// The return button leads back to the catalog (or home), but the text tells the user to go back to the portal: that
// way is offered too, while the portal page is in the history to go back to.
void ErrorPageViewController::showPortalButton() {
    const auto window = windowControllerIfSet();
    const auto navigator = window ? window->navigator() : nullptr;
    const bool offered = fShownModel && fShownModel->errorOffersPortal && navigator &&
                         navigator->canGoBackTo(K::preSessionRoute) && returnDestination() != ReturnDestination::portal;
    fBtnPortal->setText(localized(TranslationLabels::BackToPortal));
    fBtnPortal->setAccessibleName(fBtnPortal->text());
    fBtnPortal->setVisible(offered);
}

// The user goes back the way they came: to the catalog that still lists
// applications, else to the portal page whose address is known; without
// either, to the start.
ErrorPageViewController::ReturnDestination ErrorPageViewController::returnDestination() const {
    if (fReturnAction == ReturnAction::navigateBack) {
        return ReturnDestination::previousPage;
    }
    if (fShownModel && fShownModel->errorStartAddress) {
        return ReturnDestination::home;
    }
    // Before its first showing the page has no window yet.
    const auto window = windowControllerIfSet();
    const auto navigator = window ? window->navigator() : nullptr;
    if (!navigator) {
        return ReturnDestination::home;
    }
    const auto catalogs = currentUserContext() ? currentUserContext()->catalogs() : std::vector<CatalogEntity>{};
    const bool catalogListsApplications =
        std::any_of(catalogs.begin(), catalogs.end(),
                    [](const CatalogEntity& catalog) { return !catalog.getApplications().empty(); });
    if (catalogListsApplications && navigator->canGoBackTo(K::appLauncherRoute)) {
        return ReturnDestination::catalog;
    }
    if (navigator->canGoBackTo(K::preSessionRoute)) {
        return ReturnDestination::portal;
    }
    return ReturnDestination::home;
}

// An error often ends a session that streamed while the main window was put away or closed (a failed reconnect,
// a failed hand-off): the page comes forward with its window, else the user is left before a black screen.
void ErrorPageViewController::onNavigatedTo(const std::vector<NavParam>& params) {
    BaseViewController::onNavigatedTo(params);
    windowController()->restoreWindow();
    const auto found = std::find_if(params.begin(), params.end(),
                                    [](const NavParam& param) { return param.Name == K::navParamErrorModel; });
    const auto* model = found == params.end() ? nullptr : std::any_cast<std::shared_ptr<ErrorViewModel>>(&found->Value);
    if (!model || !*model) {
        LOG_WARNING(logger, "Error Model is nil in ErrorPageController");
        clearErrorModel();
        return;
    }
    showErrorModel(*model);
}

void ErrorPageViewController::showErrorModel(std::shared_ptr<ErrorViewModel> model) {
    fShownModel = std::move(model);
    fReturnAction = fShownModel->errorReturnAction();
    fIsTroubleshootEnabled = fShownModel->errorTroubleshootingEnabled;
    showReturnTitle();
    showErrorTexts();
}

void ErrorPageViewController::showErrorTexts() {
    if (!fShownModel) {
        return;
    }
    fLblErrorTitle->setText(QString::fromStdString(trimmed(fShownModel->errorTitle())));
    fLblErrorDescription->setText(QString::fromStdString(trimmed(fShownModel->errorDescription())));
    fLblErrorCode->setText(codeLine(*fShownModel));
    for (auto* label : {fLblErrorTitle.data(), fLblErrorDescription.data(), fLblErrorCode.data()}) {
        label->setAccessibleName(label->text());
    }
}

// A showing without a model leaves nothing of the previous error on the page.
void ErrorPageViewController::clearErrorModel() {
    fShownModel.reset();
    for (auto* label : {fLblErrorTitle.data(), fLblErrorDescription.data(), fLblErrorCode.data()}) {
        label->clear();
        label->setAccessibleName({});
    }
    fReturnAction = ReturnAction::navigateHome;
    fIsTroubleshootEnabled = false;
    showReturnTitle();
}

void ErrorPageViewController::onReturnPressed() {
    const auto navigator = windowController()->navigator();
    switch (returnDestination()) {
    case ReturnDestination::previousPage:
        navigator->goBack();
        return;
    case ReturnDestination::catalog:
        // The application of a launch link was tried: back on the catalog, the user picks.
        currentUserContext()->setAppId(std::nullopt);
        navigator->goBackTo(K::appLauncherRoute);
        return;
    case ReturnDestination::portal:
        navigator->goBackTo(K::preSessionRoute);
        return;
    case ReturnDestination::home:
        break;
    }
    try {
        const auto address = fShownModel ? fShownModel->errorStartAddress.value_or("") : std::string();
        if (address.empty()) {
            navigator->navigateHome();
        } else {
            navigator->navigate(K::applicationUrlRoute, {NavParam(K::navParamUrl, address)});
        }
    } catch (const std::exception&) {
        // The home page is always registered; a failure leaves this page as it is.
    }
}

void ErrorPageViewController::onPortalPressed() {
    if (fBtnPortal->isVisible()) {
        windowController()->navigator()->goBackTo(K::preSessionRoute);
    }
}

void ErrorPageViewController::onTroubleshootPressed() {
    if (!fIsTroubleshootEnabled || isBlank(fTroubleshootingUrl)) {
        return;
    }
    const QUrl url(QString::fromStdString(fTroubleshootingUrl), QUrl::StrictMode);
    if (!url.isValid()) {
        return;
    }
    if (!uiUtility()->openHttpsUrl(url)) {
        LOG_WARNING(logger, "Could not openned troubleshoot url: {}", fTroubleshootingUrl);
    }
}

void ErrorPageViewController::onPrivacyPressed() {
    PageChrome::openLink(*uiUtility(), K::privacyUrl(), logger);
}

void ErrorPageViewController::onTermsPressed() {
    PageChrome::openLink(*uiUtility(), K::serviceTermsUrl(), logger);
}

void ErrorPageViewController::onLanguageChanged() {
    const auto oldTitle = selectedLanguageItem ? fLanguageMenu->itemData(*selectedLanguageItem).toString() : QString();
    const int selected = fLanguageMenu->currentIndex();
    if (selected < 0 || selectedLanguageItem == selected) {
        return;
    }
    selectedLanguageItem = selected;
    skyloomClientManager()->changeLanguage(oldTitle.toStdString(),
                                           fLanguageMenu->itemData(selected).toString().toStdString());
}

} // namespace skyloom
