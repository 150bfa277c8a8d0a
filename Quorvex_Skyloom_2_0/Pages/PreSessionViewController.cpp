#include "Pages/PreSessionViewController.h"

#include "Constants/K.h"
#include "Controls/TransitionView.h"
#include "Core/CurrentUserContext.h"
#include "Core/ISkyloomClientManager.h"
#include "Errors/ApplicationError.h"
#include "Errors/ErrorViewModel.h"
#include "Localization/LocalizedText.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Navigation/INavigationController.h"
#include "Navigation/INavigationWindowController.h"
#include "Pages/IQuaselPortalJSBridgeFactory.h"
#include "Session/ISkyloomEndpointParser.h"
#include "Session/SessionConstants.h"
#include "Settings/ISkyloomSettingsService.h"
#include "Threading/ApplicationLoopEnd.h"
#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"
#include "Utilities/ISkyloomTimerFactory.h"
#include "Utilities/IUIUtility.h"
#include "Utilities/StringExtensions.h"
#include "WebView/CustomWKWebView.h"

#include <QHBoxLayout>
#include <QNetworkCookie>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <utility>

namespace skyloom {

namespace {

// The text of the first "url" parameter; empty when there is none or it is no text.
std::string urlParam(const std::vector<NavParam>& params) {
    const auto found =
        std::find_if(params.begin(), params.end(), [](const NavParam& p) { return p.Name == K::navParamUrl; });
    const auto* text = found == params.end() ? nullptr : std::any_cast<std::string>(&found->Value);
    return text ? *text : std::string();
}

// What a portal page refused with an error status means for the user, by the status's class, with the status for
// support: waiting helps only when the server is at fault.
std::string portalStatusText(int status) {
    if (status >= 500) {
        return replacingOccurrences(TranslationErrorMessages::localize("PortalServerError",
                                                                       "The portal is not available right now: its "
                                                                       "server answered with the error {0}. Try again "
                                                                       "in a few minutes."),
                                    "{0}", std::to_string(status));
    }
    auto key = TranslationErrorMessages::PortalPageRefused;
    if (status == 404 || status == 410) {
        key = TranslationErrorMessages::PortalPageNotFound;
    } else if (status == 401 || status == 403 || status == 407) {
        key = TranslationErrorMessages::PortalAccessDenied;
    }
    return replacingOccurrences(TranslationErrorMessages(key).localized(), "{0}", std::to_string(status));
}

// The portal's address of a page address: what the user would type on the start page. The query and the fragment
// are left out: they may carry what was handed to this one visit.
std::string portalAddress(const std::string& pageUrl) {
    const QUrl url(QString::fromStdString(pageUrl), QUrl::StrictMode);
    if (pageUrl.empty() || !url.isValid() || url.host().isEmpty()) {
        return {};
    }
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString(QUrl::FullyEncoded)
        .toStdString();
}

const char* const pageHtmlScript = "document.documentElement.outerHTML.toString()";
const char* const blankPage = "about:blank";

// Hands the bridge's requests to the page while the page lives.
class PortalRequestForwarder : public IQuaselPortalJSBridgeDelegate {
public:
    explicit PortalRequestForwarder(PreSessionViewController* page) : fPage(page) {}

    void onStartCatalog(const StartCatalogRequestEntity& request) override {
        if (fPage) {
            fPage->onStartCatalog(request);
        }
    }
    void onRedirectToHome(const std::string& url) override {
        if (fPage) {
            fPage->onRedirectToHome(url);
        }
    }
    void onStartStreaming(const StartStreamingRequestEntity& request) override {
        if (fPage) {
            fPage->onStartStreaming(request);
        }
    }

private:
    QPointer<PreSessionViewController> fPage;
};

std::shared_ptr<ErrorViewModel> errorModel(TranslationLabels title, const std::string& description) {
    return std::make_shared<ErrorViewModel>([title] { return title.localized(); },
                                            [description] { return description; }, ReturnAction::navigateHome);
}

std::shared_ptr<ErrorViewModel> errorModel(TranslationLabels title, TranslationErrorMessages description) {
    return std::make_shared<ErrorViewModel>([title] { return title.localized(); },
                                            [description] { return description.localized(); },
                                            ReturnAction::navigateHome);
}

bool isBadRequestPage(const std::string& html) {
    return (html.find("errorPage") != std::string::npos && html.find("Bad Request") != std::string::npos) ||
           html.find("400. Bad Request") != std::string::npos;
}

// Only the portal's own pages may hand requests to the client.
bool isPortalPage(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url));
    return parsed.scheme() == QLatin1String(SessionConstants::httpsScheme.data()) &&
           SessionConstants::shared().isPortalHost(parsed.host().toStdString());
}

bool isServiceUrl(const std::optional<std::string>& url, std::initializer_list<std::string_view> schemes) {
    return url && SessionConstants::shared().isServiceUrl(*url, schemes);
}

HttpCookie httpCookie(const QNetworkCookie& cookie) {
    HttpCookie converted;
    converted.name = cookie.name().toStdString();
    converted.value = cookie.value().toStdString();
    converted.domain = cookie.domain().toStdString();
    converted.path = cookie.path().toStdString();
    converted.secure = cookie.isSecure();
    converted.httpOnly = cookie.isHttpOnly();
    if (!cookie.isSessionCookie()) {
        converted.expiry = std::chrono::system_clock::time_point(
            std::chrono::milliseconds(cookie.expirationDate().toMSecsSinceEpoch()));
    }
    return converted;
}

} // namespace

PreSessionViewController::PreSessionViewController(
    std::shared_ptr<CurrentUserContext> currentUserContext, std::shared_ptr<IUIUtility> uiUtility,
    std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
    std::shared_ptr<IQuaselPortalJSBridgeFactory> quaselPortalJsBridgeFactory,
    std::shared_ptr<ISkyloomSettingsService> settingsService,
    std::shared_ptr<ISkyloomEndpointParser> skyloomEndpointParser, std::shared_ptr<ISkyloomTimerFactory> timerFactory)
    : BaseViewController(std::move(currentUserContext), std::move(uiUtility), std::move(skyloomClientManager),
                         timerFactory),
      quaselPortalJsBridgeFactory(std::move(quaselPortalJsBridgeFactory)), settingsService(std::move(settingsService)),
      skyloomEndpointParser(std::move(skyloomEndpointParser)), fTimerFactory(std::move(timerFactory)) {
    viewDidLoad();
    // The web engine's profile is released with the application object, and a page still alive then holds on to
    // it: the page goes once the event loop has returned, before the profile.
    connect(&ApplicationLoopEnd::instance(), &ApplicationLoopEnd::reached, this, [this] { releaseWebView(); });
}

// The web view goes first, while the page is whole: its page answers the
// scripts still under way as it goes, and those answers find the page left.
CustomWKWebView* PreSessionViewController::webView() {
    if (fWebView) {
        return fWebView;
    }
    fWebView = new CustomWKWebView(fWebViewBox);
    fWebViewBox->layout()->addWidget(fWebView);
    fWebView->setTrustedPageTest(isPortalPage);
    // The web view's action registry keeps the bridge.
    quaselPortalJsBridgeFactory->createQuaselPortalJSBridge(*fWebView)->setDelegate(fBridgeDelegate);
    fWebView->setUrlLoadedHandler([this](const std::string& url, const CustomWKWebViewUrlLoadResult& result) {
        onUrlLoadCompleted(url, result);
    });
    return fWebView;
}

PreSessionViewController::~PreSessionViewController() {
    fShowing = false;
    ++fVisit;
    cancelTimers();
    releaseWebView();
}

void PreSessionViewController::releaseWebView() {
    if (fWebView) {
        fWebView->setUrlLoadedHandler({});
        delete fWebView;
    }
}

void PreSessionViewController::viewDidLoad() {
    fContentContainer = new QWidget(this);
    fBtnBack = new QPushButton(fContentContainer);
    fBtnBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    fBtnBack->setFlat(true);
    fBtnBack->setFixedSize(36, 32);
    auto* column = new QVBoxLayout;
    fChrome = std::make_unique<PageChrome>(fContentContainer, column);
    fChrome->header->insertWidget(0, fBtnBack);

    fWebViewContainer = new QWidget(this);
    fWebViewBox = new QWidget(fWebViewContainer);
    auto* boxLayout = new QVBoxLayout(fWebViewBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto* containerLayout = new QVBoxLayout(fWebViewContainer);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->addWidget(fWebViewBox);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fContentContainer);
    layout->addWidget(fWebViewContainer);

    QObject::connect(fBtnBack, &QPushButton::clicked, this, [this] { navigateBackPressed(); });
    QObject::connect(fChrome->btnPrivacy, &QPushButton::clicked, this,
                     [this] { PageChrome::openLink(*uiUtility(), K::privacyUrl(), logger); });
    QObject::connect(fChrome->btnTerms, &QPushButton::clicked, this,
                     [this] { PageChrome::openLink(*uiUtility(), K::serviceTermsUrl(), logger); });

    fBridgeDelegate = std::make_shared<PortalRequestForwarder>(this);
    showContentContainer();
    updateLocalizedTexts(uiUtility()->getLanguage());
    fChrome->setAccessibilityLabels();
}

void PreSessionViewController::updateLocalizedTexts(const std::string&) {
    fChrome->setLocalizedTexts();
    fBtnBack->setToolTip(localized(TranslationLabels::Back));
    fBtnBack->setAccessibleName(localized(TranslationLabels::Back));
}

// A reconnect's visit keeps the parameters of the visit before it: going back to the page later shows the portal
// again, never the reconnect of a session that is gone by then.
void PreSessionViewController::onNavigatedTo(const std::vector<NavParam>& params) {
    const bool reconnect = reachedToReconnect(params);
    BaseViewController::onNavigatedTo(reconnect ? std::vector<NavParam>(navParams()) : params);
    ++fVisit;
    fShowing = true;
    fReconnecting = reconnect;
    cancelTimers();
    showContentContainer();
    const auto showLoading = [this] {
        showLoadingPage(TranslationLabels(TranslationLabels::Loading).localized(), false, "");
        offerCancelOnLoadingPage([this] { cancelWait(); });
    };

    const auto param =
        std::find_if(params.begin(), params.end(), [](const NavParam& p) { return p.Name == K::navParamUrl; });
    // The error page opens from the event loop: a navigation inside this one
    // would leave the navigator's route behind.
    if (param == params.end()) {
        showLoading();
        LOG_ERROR(logger, "PreSession UrlLoad failed because Url navigation param is invalid");
        laterInThisVisit([this] {
            failVisit(errorModel(TranslationLabels::NavigationError, TranslationErrorMessages::UnexpectedErrorOccured));
        });
        return;
    }
    const auto* text = std::any_cast<std::string>(&param->Value);
    const auto url = text ? QUrl(QString::fromStdString(*text), QUrl::StrictMode) : QUrl();
    if (!text || text->empty() || !url.isValid() || !SessionConstants::shared().isServiceUrl(*text, {"https"})) {
        showLoading();
        fLoadingUrl.clear();
        LOG_ERROR(logger, "PreSession UrlLoad failed because Url is invalid");
        laterInThisVisit([this] {
            failVisit(
                errorModel(TranslationLabels::ValidationError, TranslationErrorMessages::InvalidApplicationStartUrl));
        });
        return;
    }

    LOG_DEBUG(logger, "PreSession is loading URL: {})", redactedUrl(*text));
    fQuaselJsCallbackOccured = false;
    fLoadUrlTimer = fTimerFactory->scheduledTimer("PreSessionLoadUrlTimer", loadUrlTimerIntervalInSeconds, false,
                                                  [this](ISkyloomTimer&) { loadUrlTimerCallback(); });
    fLoadUrlInProgress = true;
    fLoadingUrl = *text;
    // The load goes out before the loading page is put up: building that page the first time (its pictures) takes
    // a while, which the engine spends fetching the page. Nothing is drawn in between, and the engine reports the
    // load's end later, from the event loop.
    loadInWebView(url.toString());
    showLoading();
}

void PreSessionViewController::onNavigatedFrom() {
    BaseViewController::onNavigatedFrom();
    fShowing = false;
    ++fVisit;
    fReconnecting = false;
    cancelTimers();
    showContentContainer();
    fLoadUrlInProgress = false;
    fLoadingUrl.clear();
    // Stops the portal page and its scripts; a web view not made yet has none.
    if (fWebView) {
        loadInWebView(QString::fromLatin1(blankPage));
    }
}

// The portal may take a minute to load or to hand over: the user can give up
// waiting and goes back to the page they came from (the start when there is none). A reconnect given up leaves its
// dropped session first.
void PreSessionViewController::cancelWait() {
    LOG_INFO(logger, "The user cancelled the wait for the portal page");
    hideLoadingPage();
    // Back on the start page, the user finds the portal this page was opening (one a link named included), so that
    // it need not be typed again; a reconnect's address is none to sign in at, the portal of the visit before is.
    const auto portal = portalAddress(fReconnecting ? urlParam(navParams()) : fLoadingUrl);
    endVisitThen([this, portal] { leaveAfterCancel(portal); });
}

void PreSessionViewController::leaveAfterCancel(const std::string& portal) {
    const auto navigator = windowController()->navigator();
    const bool backToStart = navigator->canGoBackTo(K::applicationUrlRoute);
    if (!(backToStart && !portal.empty()) && navigator->goBack()) {
        return;
    }
    try {
        navigator->navigate(K::applicationUrlRoute,
                            portal.empty() ? std::vector<NavParam>{} : std::vector<NavParam>{{K::navParamUrl, portal}});
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Cannot go home after a cancelled wait: {}", error.what());
    }
}

// The user left the session this visit was to reconnect (closed its window and left it, or ended it) while the
// portal page loaded: the session the page hands back is not started again. The visit ends as a cancelled one does,
// without a second stop.
void PreSessionViewController::leaveVisitOfLeftSession() {
    LOG_INFO(logger, "The portal page handed back a session the user left; it is not started again");
    fReconnecting = false;
    hideLoadingPage();
    const auto portal = portalAddress(urlParam(navParams()));
    endVisitThen([this, portal] { leaveAfterCancel(portal); });
}

void PreSessionViewController::navigateBackPressed() {
    windowController()->navigator()->goBack();
}

void PreSessionViewController::loadInWebView(const QString& url) {
    webView()->load(QUrl(url));
}

void PreSessionViewController::cancelTimers() {
    if (fLoadUrlTimer) {
        fLoadUrlTimer->invalidate();
        fLoadUrlTimer.reset();
    }
    if (fQuaselJsTimer) {
        fQuaselJsTimer->invalidate();
        fQuaselJsTimer.reset();
    }
}

void PreSessionViewController::laterInThisVisit(std::function<void()> work) {
    QPointer<PreSessionViewController> guard = this;
    QTimer::singleShot(0, this, [guard, visit = fVisit, work = std::move(work)] {
        if (guard && guard->fShowing && guard->fVisit == visit) {
            work();
        }
    });
}

void PreSessionViewController::onUrlLoadCompleted(const std::string& url, const CustomWKWebViewUrlLoadResult& result) {
    if (!fShowing || url == blankPage) {
        LOG_DEBUG(logger, "PreSession ignores the load result of a page it no longer shows");
        return;
    }
    if (fLoadUrlTimer) {
        fLoadUrlTimer->invalidate();
    }
    fLoadUrlInProgress = false;
    fLoadingUrl.clear();
    // Only a server's fault is mended by loading the portal again; any other sends the user to check the address.
    if (!result.succeed && result.httpStatusCode) {
        onUrlLoadFailed(url, portalStatusText(*result.httpStatusCode), {}, *result.httpStatusCode < 500);
        return;
    }
    // A load that reached no page (a refused connection, an unknown host, a refused certificate): the engine's code
    // is for support, in small type under the words.
    if (!result.succeed) {
        onUrlLoadFailed(url, TranslationErrorMessages(TranslationErrorMessages::PortalUnreachable).localized(),
                        result.errorMessage, true);
        return;
    }
    QPointer<PreSessionViewController> guard = this;
    fWebView->executeJavaScriptAsync(pageHtmlScript, [guard, url, visit = fVisit](const JavaScriptResult& page) {
        if (guard && guard->fShowing && guard->fVisit == visit) {
            guard->onPageChecked(url, page.html, page.errorMessage);
        }
    });
}

void PreSessionViewController::onPageChecked(const std::string& url, const std::string& html,
                                             const std::optional<std::string>& error) {
    if (error) {
        onUrlLoadFailed(url, *error);
        return;
    }
    if (isBadRequestPage(html)) {
        onUrlLoadFailed(url, TranslationErrorMessages(TranslationErrorMessages::UnexpectedErrorOccured).localized());
        return;
    }
    startQuaselJsTimerIfNeeded();
}

// The portal's deadline runs from the first page load that completed: a later
// load does not re-arm the timer.
void PreSessionViewController::startQuaselJsTimerIfNeeded() {
    if (!fQuaselJsCallbackOccured) {
        if (!fQuaselJsTimer) {
            fQuaselJsTimer = fTimerFactory->scheduledTimer("PreSessionQuaselJsTimer", quaselJsTimerIntervalInSeconds,
                                                           false, [this](ISkyloomTimer&) { quaselJsTimerCallback(); });
        }
        return;
    }
    if (fQuaselJsTimer) {
        fQuaselJsTimer->invalidate();
    }
    showContentContainer();
    hideLoadingPage();
}

void PreSessionViewController::loadUrlTimerCallback() {
    if (!fShowing || !fLoadUrlInProgress) {
        return;
    }
    const auto url = fLoadingUrl;
    fLoadUrlInProgress = false;
    fLoadingUrl.clear();
    LOG_ERROR(logger, "Timed out without getting notified by the webkit browser.");
    onUrlLoadFailed(url, TranslationErrorMessages(TranslationErrorMessages::LoadingApplicationUrlTimeout).localized());
}

void PreSessionViewController::quaselJsTimerCallback() {
    if (!fShowing) {
        return;
    }
    if (fQuaselJsTimer) {
        fQuaselJsTimer->invalidate();
    }
    hideLoadingPage();
    showContentContainer();
    if (!fQuaselJsCallbackOccured) {
        LOG_ERROR(logger,
                  "QuaselPortal javascript callback(onStartStreaming/onStartCatalog) did not happen within timeout "
                  "period: {:.1f} seconds.",
                  quaselJsTimerIntervalInSeconds);
        failVisit(errorModel(TranslationLabels::LoadingApplicationUrlFailed,
                             TranslationErrorMessages::UnexpectedErrorOccured));
    }
}

void PreSessionViewController::onUrlLoadFailed(const std::string& url, const std::string& errorMessage,
                                               const std::string& errorCode, bool addressAtFault) {
    hideLoadingPage();
    LOG_ERROR(logger, "PreSession UrlLoad failed. error: {}", errorCode.empty() ? errorMessage : errorCode);
    auto model = errorModel(TranslationLabels::LoadingApplicationUrlFailed, errorMessage);
    if (!isBlank(errorCode)) {
        model->errorCode = errorCode;
    }
    // A reconnect's address is none the user gave: its failure leads back to the portal of the visit before.
    if (addressAtFault && !fReconnecting) {
        model->errorStartAddress = portalAddress(url);
    }
    failVisit(std::move(model));
}

// A visit that failed, was given up or sent the user home hears nothing more of the portal. When it was to reconnect
// a dropped session, that session is left first (stopped once, its record gone, the main window back); `next` then
// shows where the user goes, unless the page was shown again or left meanwhile.
void PreSessionViewController::endVisitThen(std::function<void()> next) {
    const bool reconnect = std::exchange(fReconnecting, false);
    cancelTimers();
    fShowing = false;
    const auto visit = ++fVisit;
    leaveDroppedSessionThen(reconnect, [this, visit, next = std::move(next)] {
        if (fVisit == visit) {
            next();
        }
    });
}

void PreSessionViewController::failVisit(std::shared_ptr<ErrorViewModel> model) {
    endVisitThen([this, model = std::move(model)] { navigateToErrorPage(model); });
}

void PreSessionViewController::showContentContainer() {
    fContentContainer->show();
    fWebViewContainer->hide();
    fWebViewBox->hide();
    // A back button that cannot be used is not shown either.
    fBtnBack->setEnabled(false);
    fBtnBack->hide();
}

CookiesDict PreSessionViewController::portalCookies(const std::string& apiEndpoint) const {
    const QUrl url(QString::fromStdString(apiEndpoint));
    const auto host = url.isValid() && !url.host().isEmpty() ? std::optional(url.host().toStdString()) : std::nullopt;
    CookiesDict cookies;
    if (!fWebView) {
        return cookies;
    }
    for (const auto& [name, cookie] : fWebView->getCookiesAsync(host)) {
        cookies.emplace(name, httpCookie(cookie));
    }
    return cookies;
}

bool PreSessionViewController::acceptsRequest(const std::optional<std::string>& apiEndpoint) {
    if (!fShowing) {
        LOG_WARNING(logger, "PreSession ignores a portal request that arrived after the page was left");
        return false;
    }
    if (!apiEndpoint || isBlank(*apiEndpoint)) {
        LOG_ERROR(logger, "ApiEndpoint is null");
        showHandOffError(ApplicationError::validation(TranslationErrorMessages::UnexpectedValidationErrorOccured,
                                                      TranslationLabels(TranslationLabels::ApiEndpoint).localized())
                             .errorDescription());
        return false;
    }
    if (!isServiceUrl(apiEndpoint, {"https"})) {
        LOG_ERROR(logger, "ApiEndpoint is not an https URL of the service and is refused");
        showHandOffError(TranslationErrorMessages(TranslationErrorMessages::UnexpectedErrorOccured).localized());
        return false;
    }
    return true;
}

// The session's connection data must lead to the service's own hosts.
bool PreSessionViewController::acceptsStreamingEndpoints(const StartStreamingRequestEntity& request) {
    const auto refused = [&](const std::optional<std::string>& endpoint) {
        return endpoint && !isBlank(*endpoint) && !isServiceUrl(endpoint, {"wss", "https"});
    };
    if (refused(request.GatewayEndpoint) || refused(request.QuicEndpoint)) {
        LOG_ERROR(logger, "GatewayEndpoint or QuicEndpoint is not a URL of the service and is refused");
        showHandOffError(TranslationErrorMessages(TranslationErrorMessages::UnexpectedErrorOccured).localized());
        return false;
    }
    return true;
}

void PreSessionViewController::onStartCatalog(const StartCatalogRequestEntity& request) {
    LOG_TRACE(logger, "PreSession onStartCatalog called (startCatalogRequest: {}", request.description());
    fQuaselJsCallbackOccured = true;
    if (!acceptsRequest(request.ApiEndpoint)) {
        return;
    }
    laterInThisVisit([this, request] {
        if (reconnectedSessionLeft(fReconnecting)) {
            // The catalog is shown as after any sign-in; nothing is left there to reconnect.
            LOG_INFO(logger, "The session to reconnect was left while the portal page loaded; the catalog opens");
            fReconnecting = false;
        }
        try {
            currentUserContext()->updatePortalContext(request, portalCookies(*request.ApiEndpoint));
            // The catalog reconnects the dropped session in its stead, and leaves it when that fails.
            windowController()->navigator()->navigate(
                K::appLauncherRoute,
                fReconnecting ? std::vector<NavParam>{{K::navParamReconnect, true}} : std::vector<NavParam>{});
        } catch (const std::exception& error) {
            handOffFailed("onStartCatalog", error);
            return;
        }
        if (request.Region) {
            LOG_INFO(logger, "Setting last Accessed Region as: {}", *request.Region);
            settingsService->setLastAccessedRegion(request.Region);
        }
    });
}

void PreSessionViewController::onStartStreaming(const StartStreamingRequestEntity& request) {
    LOG_TRACE(logger, "PreSession onStartStreaming called (startStreamingRequest: {}", request.description());
    fQuaselJsCallbackOccured = true;
    if (!acceptsRequest(request.ApiEndpoint) || !acceptsStreamingEndpoints(request)) {
        return;
    }
    laterInThisVisit([this, request] {
        if (reconnectedSessionLeft(fReconnecting)) {
            leaveVisitOfLeftSession();
            return;
        }
        try {
            const auto cookies = portalCookies(*request.ApiEndpoint);
            const auto preSessionData = skyloomEndpointParser->parse(request.GatewayEndpoint.value_or(""),
                                                                     request.TransportType.value_or(TransportType::TCP),
                                                                     request.QuicEndpoint.value_or(""));
            currentUserContext()->updatePortalContext(request, preSessionData, cookies);
        } catch (const std::exception& error) {
            handOffFailed("onStartStreaming", error);
            return;
        }
        // The session is being handed to streaming: it can no longer be called off here.
        if (auto* overlay = transitionView()) {
            overlay->hideCancelButton();
        }
        // Starting the viewer blocks: it runs on a worker and reports back here.
        QPointer<PreSessionViewController> guard = this;
        WaitingThreadPool::shared().start(
            [guard, clientManager = skyloomClientManager(), appId = request.ApplicationId, region = request.Region] {
                std::exception_ptr failure;
                try {
                    clientManager->startStreaming(appId);
                } catch (...) {
                    failure = std::current_exception();
                }
                performOnMainThread([guard, region, failure] {
                    if (guard) {
                        guard->finishStartStreaming(region, failure);
                    }
                });
            });
    });
}

// A start that failed leaves no session: no record of one stays for the next launch to be handed to.
void PreSessionViewController::finishStartStreaming(const std::optional<std::string>& region,
                                                    std::exception_ptr failure) {
    if (failure) {
        currentUserContext()->abandonFailedStart();
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            handOffFailed("onStartStreaming", error);
        } catch (...) {
            handOffFailed("onStartStreaming", std::runtime_error("unknown error"));
        }
        return;
    }
    fReconnecting = false;
    currentUserContext()->forgetFailedStart();
    if (region) {
        LOG_INFO(logger, "Setting last Accessed Region as: {}", *region);
        settingsService->setLastAccessedRegion(region);
    }
}

void PreSessionViewController::onRedirectToHome(const std::string& url) {
    LOG_TRACE(logger, "PreSession onRedirectToHome called (redirectUrl: {}", redactedUrl(url));
    if (!fShowing) {
        LOG_WARNING(logger, "PreSession ignores a portal request that arrived after the page was left");
        return;
    }
    if (!isBlank(url)) {
        const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
        if (!parsed.isValid() || parsed.isEmpty()) {
            LOG_WARNING(logger, "Cannot open redirect url in system browser as it is invalid");
        } else {
            LOG_DEBUG(logger, "Open system browser with redirect url before navigating to home");
            if (!uiUtility()->openHttpsUrl(parsed)) {
                LOG_WARNING(logger, "Could not launch url: {}", redactedUrl(url));
            }
        }
    }
    endVisitThen([this] {
        try {
            windowController()->navigator()->navigateHome();
        } catch (const std::exception& error) {
            LOG_ERROR(logger, "onRedirectToHome failed: {}", error.what());
            showHandOffError(TranslationErrorMessages(TranslationErrorMessages::UnexpectedErrorOccured).localized());
        }
    });
}

void PreSessionViewController::handOffFailed(const char* operation, const std::exception& error) {
    LOG_ERROR(logger, "{} failed: {}", operation, error.what());
    if (const auto* applicationError = dynamic_cast<const ApplicationError*>(&error)) {
        // A refused session's text sends the user to the portal to sign in again: the error page offers the way.
        showHandOffError(applicationError->errorDescription(),
                         applicationError->key() ==
                             TranslationErrorMessages(TranslationErrorMessages::SessionRefusedByInstance));
        return;
    }
    showHandOffError(TranslationErrorMessages(TranslationErrorMessages::UnexpectedErrorOccured).localized());
}

void PreSessionViewController::showHandOffError(const std::string& description, bool offersPortal) {
    hideLoadingPage();
    auto model = errorModel(TranslationLabels::ValidationError, description);
    model->errorOffersPortal = offersPortal;
    failVisit(std::move(model));
}

} // namespace skyloom
