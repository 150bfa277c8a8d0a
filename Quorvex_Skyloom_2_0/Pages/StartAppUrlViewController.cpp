/*
 * Builds the start page and decides where the typed address leads. The constructor lays out the
 * widgets, wires their signals and then fills the field from the saved start URL. Edits pass
 * through controlTextDidChange, which enables the connect button by the result of canConnect.
 * Connecting checks the address again and then opens either the pre-session route or the browser.
 * The text field is the only store of the address, so the methods read it afresh and no copy has
 * to be kept in step.
 */
#include "Pages/StartAppUrlViewController.h"

#include "Constants/K.h"
#include "Controls/WindowPlacement.h"
#include "Core/CurrentUserContext.h"
#include "Core/ISkyloomClientManager.h"
#include "Errors/ErrorViewModel.h"
#include "Localization/LocalizedText.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Navigation/INavigationController.h"
#include "Navigation/INavigationWindowController.h"
#include "Settings/ISkyloomSettingsService.h"
#include "Utilities/IUIUtility.h"
#include "Utilities/StringExtensions.h"
#include "Windows/ISkyloomClientWindowManager.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace skyloom {

namespace {

constexpr int kStartUrlContentWidth = 520;

// The texts are passed as functions, so they are looked up when the model asks for them and not
// when the error occurs. The model's return action leads back to the home page.
std::shared_ptr<ErrorViewModel> startUrlErrorModel(TranslationLabels title, TranslationErrorMessages description) {
    return std::make_shared<ErrorViewModel>([title] { return title.localized(); },
                                            [description] { return description.localized(); },
                                            ReturnAction::navigateHome);
}

} // namespace

// viewDidLoad runs last because it already uses the base class's UI utility and the settings
// service, which the initializer list must have set by then.
StartAppUrlViewController::StartAppUrlViewController(std::shared_ptr<CurrentUserContext> currentUserContext,
                                                     std::shared_ptr<IUIUtility> uiUtility,
                                                     std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                                                     std::shared_ptr<ILanguageService> languageService,
                                                     std::shared_ptr<ISkyloomSettingsService> settingsService,
                                                     std::shared_ptr<ISkyloomTimerFactory> timerFactory)
    : BaseViewController(std::move(currentUserContext), std::move(uiUtility), std::move(skyloomClientManager),
                         std::move(timerFactory)),
      languageService(std::move(languageService)), settingsService(std::move(settingsService)) {
    viewDidLoad();
}

// Runs once, from the constructor. The order matters: the widgets must exist before the layouts
// take them, and fChrome before its buttons are connected or the texts are set, since
// updateLocalizedTexts and setAccessibilityLabels both dereference it.
void StartAppUrlViewController::viewDidLoad() {
    fLblConnect = new QLabel(this);
    auto headingFont = fLblConnect->font();
    // Scales the platform's default size instead of fixing one: a 10-point default gives a
    // 19-point heading.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.9);
    headingFont.setBold(true);
    fLblConnect->setFont(headingFont);
    fLblConnectDescription = new QLabel(this);
    fLblConnectDescription->setWordWrap(true);
    fTxtAppUrl = new QLineEdit(this);
    fTxtAppUrl->setMinimumHeight(32);
    fTxtAppUrl->setClearButtonEnabled(true);
    fBtnConnect = PageChrome::primaryButton(this);
    fBtnConnect->setDefault(true);
    fBtnClientOptions = PageChrome::linkButton(this);

    auto* entry = new QHBoxLayout;
    entry->setSpacing(10);
    // The stretch factor of 1 gives the field all the spare width of the row, while the button
    // keeps its own size.
    entry->addWidget(fTxtAppUrl, 1);
    entry->addWidget(fBtnConnect);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    column->addWidget(fLblConnect);
    column->addWidget(fLblConnectDescription);
    column->addSpacing(6);
    column->addLayout(entry);
    // Without the alignment the link button would stretch over the whole column and take clicks
    // far from its text.
    column->addWidget(fBtnClientOptions, 0, Qt::AlignLeft);
    fChrome = std::make_unique<PageChrome>(this, PageChrome::centredColumn(this, column, kStartUrlContentWidth));

    QObject::connect(fBtnConnect, &QPushButton::clicked, this, [this] { onConnectPressed(); });
    QObject::connect(fBtnClientOptions, &QPushButton::clicked, this, [this] { onClientOptionsClicked(); });
    QObject::connect(fChrome->btnPrivacy, &QPushButton::clicked, this, [this] { onPrivacyClicked(); });
    QObject::connect(fChrome->btnTerms, &QPushButton::clicked, this, [this] { onTermsClicked(); });
    // textEdited fires for the user's edits but not for setText, so code that fills the field has
    // to set the button's state itself, as onNavigatedTo and loadSavedStartUrl do.
    QObject::connect(fTxtAppUrl, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    QObject::connect(fTxtAppUrl, &QLineEdit::editingFinished, this, [this] { controlTextDidChange(); });
    QObject::connect(fTxtAppUrl, &QLineEdit::returnPressed, this, [this] { onReturnPressed(); });

    fBtnConnect->setEnabled(false);
    viewAppeared = false;
    updateLocalizedTexts(uiUtility()->getLanguage());
    setAccessibilityLabels();
    // Comes after the button was disabled above, and has the final say on whether the page starts
    // with it enabled.
    loadSavedStartUrl();
    LOG_INFO(logger, "View did loaded: {}", describeFrame(geometry()));
}

// Centres the window on the first appearance only, so a window the user has moved stays where it
// is when the page is shown again.
void StartAppUrlViewController::viewWillAppear() {
    if (!viewAppeared) {
        windowController()->centerWindow();
    }
    viewAppeared = true;
}

void StartAppUrlViewController::onNavigatedTo(const std::vector<NavParam>& params) {
    LOG_DEBUG(logger, "StartAppUrl View onNavigatedTo: {}", describeFrame(geometry()));
    BaseViewController::onNavigatedTo(params);
    // A portal named on the way here (a link whose wait was cancelled) fills an empty field; what the user typed
    // stays.
    const auto portal =
        std::find_if(params.begin(), params.end(), [](const NavParam& p) { return p.Name == K::navParamUrl; });
    // The pointer form of any_cast gives null for a value of another type, so a wrongly typed
    // parameter is ignored like a missing one and does not throw.
    const auto* address = portal == params.end() ? nullptr : std::any_cast<std::string>(&portal->Value);
    if (address && isValidUrl(*address) && fTxtAppUrl->text().trimmed().isEmpty()) {
        fTxtAppUrl->setText(QString::fromStdString(*address));
        // setText emits no textEdited, so the button is brought up to date by hand.
        controlTextDidChange();
    }
}

void StartAppUrlViewController::updateLocalizedTexts(const std::string&) {
    fChrome->setLocalizedTexts();
    fLblConnect->setText(localized(TranslationLabels::Connect));
    fLblConnectDescription->setText(localized(TranslationMessages::EnterApplicationUrlToConnect));
    fTxtAppUrl->setPlaceholderText(localized(TranslationLabels::ApplicationPortalURLPlaceHolder));
    fBtnConnect->setText(localized(TranslationLabels::Connect));
    fBtnClientOptions->setText(localized(TranslationLabels::ClientOption));
}

void StartAppUrlViewController::setAccessibilityLabels() {
    fChrome->setAccessibilityLabels();
    fBtnConnect->setAccessibleName(localized(TranslationLabels::Connect));
    fBtnClientOptions->setAccessibleName(localized(TranslationLabels::ClientOption));
    fLblConnect->setAccessibleName(localized(TranslationLabels::Connect));
    fLblConnectDescription->setAccessibleName(localized(TranslationMessages::EnterApplicationUrlToConnect));
    fTxtAppUrl->setAccessibleName(localized(TranslationLabels::ApplicationPortalURLPlaceHolder));
}

// A valid saved address enables the button without asking canConnect, which would accept it anyway
// as equal to the saved one. Otherwise the field is emptied and the button stays off.
void StartAppUrlViewController::loadSavedStartUrl() {
    const auto saved = settingsService->savedStartUrl().value_or("");
    if (isValidUrl(saved)) {
        fBtnConnect->setEnabled(true);
        fTxtAppUrl->setText(QString::fromStdString(saved));
        return;
    }
    fBtnConnect->setEnabled(false);
    fTxtAppUrl->clear();
}

// An address passes if it is well formed and either belongs to a service domain or equals the
// saved start URL, ignoring letter case. A well-formed address of some other site therefore leaves
// the button disabled.
bool StartAppUrlViewController::canConnect() const {
    const auto typed = fTxtAppUrl->text().toStdString();
    if (!isValidUrl(typed)) {
        return false;
    }
    if (skyloomClientManager()->isValidSkyloomDomain(trimmed(typed))) {
        return true;
    }
    const auto saved = settingsService->savedStartUrl();
    return saved && isValidUrl(*saved) && isEqualIgnoringCase(typed, *saved);
}

void StartAppUrlViewController::controlTextDidChange() {
    fBtnConnect->setEnabled(canConnect());
}

void StartAppUrlViewController::onReturnPressed() {
    // Return reaches the field even while the button is disabled, so the same condition is tested
    // here.
    if (canConnect()) {
        onConnectPressed();
    }
}

// Repeats the checks of canConnect because it is public and can be called without them. A blank
// field is ignored, a malformed address leads to the error page, a service domain to the
// pre-session page and the saved start URL to the browser; any other address does nothing.
void StartAppUrlViewController::onConnectPressed() {
    currentUserContext()->resetSessionState();
    const auto url = trimmed(fTxtAppUrl->text().toStdString());
    LOG_DEBUG(logger, "onConneckClick called");
    if (isBlank(url)) {
        LOG_DEBUG(logger, "Url is null or empty, onConnectPressed ignored");
        return;
    }
    if (!isValidUrl(url)) {
        // The typed address is logged only in redacted form.
        LOG_WARNING(logger, "provide application start url: {} is invalid", redactedUrl(url));
        navigateToErrorPage(startUrlErrorModel(TranslationLabels::ValidationError,
                                               TranslationErrorMessages::InvalidApplicationStartUrl));
        return;
    }
    LOG_INFO(logger, "url is validated, now loading PreSessionView");
    if (skyloomClientManager()->isValidSkyloomDomain(url)) {
        try {
            // The address travels under the same key that onNavigatedTo reads, so a page that
            // navigates back here can return it.
            windowController()->navigator()->navigate(K::preSessionRoute, {NavParam(K::navParamUrl, url)});
        } catch (const std::exception& error) {
            LOG_ERROR(logger, "Cannot navigate to pre-session page. error: {}", error.what());
            navigateToErrorPage(startUrlErrorModel(TranslationLabels::NavigationError,
                                                   TranslationErrorMessages::UnexpectedErrorOccured));
        }
        // Also reached after a failed navigation, so the browser is not tried once the error page
        // was requested.
        return;
    }
    const auto saved = settingsService->savedStartUrl();
    if (!saved || !isEqualIgnoringCase(url, *saved)) {
        return;
    }
    // StrictMode refuses malformed text that QUrl's default tolerant mode would try to correct.
    const QUrl startUrl(QString::fromStdString(url), QUrl::StrictMode);
    if (!startUrl.isValid()) {
        return;
    }
    // A failed launch is only logged; the user stays on this page.
    if (!uiUtility()->openHttpsUrl(startUrl)) {
        LOG_WARNING(logger, "Could not launch url: {}", redactedUrl(url));
    }
}

// Follows a change of the saved start URL without overwriting the user's own text. With a change
// from A to B, an empty field or one holding A shows B, while one holding C keeps C. Spaces around
// the address are ignored in the comparison, but letter case counts.
void StartAppUrlViewController::updateStartUrl(const std::string& oldUrl, const std::string& newUrl) {
    if (isBlank(fTxtAppUrl->text().toStdString())) {
        fTxtAppUrl->setText(QString::fromStdString(newUrl));
    }
    if (trimmed(fTxtAppUrl->text().toStdString()) == trimmed(oldUrl)) {
        fTxtAppUrl->setText(QString::fromStdString(newUrl));
    }
}

void StartAppUrlViewController::onClientOptionsClicked() {
    // The window manager can be absent, in which case the click does nothing.
    if (const auto windowManager = skyloomClientManager()->skyloomClientWindowManager()) {
        windowManager->showClientOptionWindow();
    }
}

void StartAppUrlViewController::onPrivacyClicked() {
    PageChrome::openLink(*uiUtility(), K::privacyUrl(), logger);
}

void StartAppUrlViewController::onTermsClicked() {
    PageChrome::openLink(*uiUtility(), K::serviceTermsUrl(), logger);
}

} // namespace skyloom
