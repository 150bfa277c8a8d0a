#pragma once

#include "Navigation/BaseViewController.h"
#include "Pages/IPreSessionViewController.h"
#include "Pages/IQuaselPortalJSBridgeDelegate.h"
#include "Pages/PageChrome.h"

#include "Gateway/HttpCookie.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <memory>
#include <string>

namespace skyloom {

class CustomWKWebView;
class CustomWKWebViewUrlLoadResult;
class IQuaselPortalJSBridgeFactory;
class ISkyloomEndpointParser;
class ISkyloomSettingsService;
class ISkyloomTimer;

// The page of the web portal. It loads a portal URL (the navigation parameter
// "url", an https URL of the service's hosts) into a hidden web view under the
// "Loading" overlay and waits for the portal's script to hand over a catalog
// request, a start-streaming request or a redirect home through the script
// bridge; only pages on the portal's hosts reach the bridge. Two one-shot
// timers guard the wait: one for the web view to report the load, one,
// running from the first completed load, for the portal to hand over. Every
// failure ends on the error page.
//
// Reached with the "reconnect" parameter, the page loads the reconnect address
// of a session the instance dropped, whose window still stands. Whichever way
// that visit fails, is cancelled or sends the user home, the dropped session is
// stopped once first; a catalog request hands the reconnect to the catalog.
//
// Load results, page checks and requests that arrive after the page was left
// are ignored, so a late result cannot raise the error page over another
// page. Main thread only.
class PreSessionViewController : public BaseViewController,
                                 public IPreSessionViewController,
                                 public IQuaselPortalJSBridgeDelegate {
public:
    PreSessionViewController(std::shared_ptr<CurrentUserContext> currentUserContext,
                             std::shared_ptr<IUIUtility> uiUtility,
                             std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                             std::shared_ptr<IQuaselPortalJSBridgeFactory> quaselPortalJsBridgeFactory,
                             std::shared_ptr<ISkyloomSettingsService> settingsService,
                             std::shared_ptr<ISkyloomEndpointParser> skyloomEndpointParser,
                             std::shared_ptr<ISkyloomTimerFactory> timerFactory);
    ~PreSessionViewController() override;

    void onNavigatedFrom() override;
    void onNavigatedTo(const std::vector<NavParam>& params) override;
    void updateLocalizedTexts(const std::string& language) override;

    void onStartCatalog(const StartCatalogRequestEntity& request) override;
    void onRedirectToHome(const std::string& url) override;
    void onStartStreaming(const StartStreamingRequestEntity& request) override;

    void navigateBackPressed();
    // The loading overlay's Cancel (or Escape).
    void cancelWait();

    // Made on first use: setting up the web engine takes tens of milliseconds, which the start of the client does not
    // spend before its window is up.
    CustomWKWebView* webView();
    QWidget* contentContainer() const { return fContentContainer; }
    QWidget* webViewContainer() const { return fWebViewContainer; }
    QPushButton* btnBack() const { return fBtnBack; }
    const std::string& loadingUrl() const { return fLoadingUrl; }
    bool loadUrlInProgress() const { return fLoadUrlInProgress; }
    bool quaselJsCallbackOccured() const { return fQuaselJsCallbackOccured; }

    static constexpr double loadUrlTimerIntervalInSeconds = 60.0;
    static constexpr double quaselJsTimerIntervalInSeconds = 60.0;

private:
    void viewDidLoad();
    // Deletes the web view, its page and the page's bridge.
    void releaseWebView();
    void loadUrlTimerCallback();
    void quaselJsTimerCallback();
    void onUrlLoadCompleted(const std::string& url, const CustomWKWebViewUrlLoadResult& result);
    void onPageChecked(const std::string& url, const std::string& html, const std::optional<std::string>& error);
    // `errorCode`, when not blank, follows the message in small type, for support. When the address is at fault,
    // the error page leads back to the start page with the portal's address to correct, rather than to this page,
    // which would fail the same way.
    void onUrlLoadFailed(const std::string& url, const std::string& errorMessage, const std::string& errorCode = {},
                         bool addressAtFault = false);
    void startQuaselJsTimerIfNeeded();
    void endVisitThen(std::function<void()> next);
    void failVisit(std::shared_ptr<ErrorViewModel> model);
    void leaveVisitOfLeftSession();
    void leaveAfterCancel(const std::string& portal);
    void showContentContainer();
    void cancelTimers();
    void loadInWebView(const QString& url);
    // Runs `work` from the event loop, unless the page has been left by then.
    void laterInThisVisit(std::function<void()> work);
    // Whether a request of the portal may be taken: the page is showing and
    // the API endpoint is an https URL of the service. Opens the error page
    // when it may not.
    bool acceptsRequest(const std::optional<std::string>& apiEndpoint);
    bool acceptsStreamingEndpoints(const StartStreamingRequestEntity& request);
    void handOffFailed(const char* operation, const std::exception& error);
    void showHandOffError(const std::string& description, bool offersPortal = false);
    void finishStartStreaming(const std::optional<std::string>& region, std::exception_ptr failure);
    CookiesDict portalCookies(const std::string& apiEndpoint) const;

    std::shared_ptr<IQuaselPortalJSBridgeFactory> quaselPortalJsBridgeFactory;
    std::shared_ptr<ISkyloomSettingsService> settingsService;
    std::shared_ptr<ISkyloomEndpointParser> skyloomEndpointParser;
    std::shared_ptr<ISkyloomTimerFactory> fTimerFactory;
    // Hands the bridge's requests to this page; the bridge holds it weakly.
    std::shared_ptr<IQuaselPortalJSBridgeDelegate> fBridgeDelegate;

    std::shared_ptr<ISkyloomTimer> fLoadUrlTimer;
    std::shared_ptr<ISkyloomTimer> fQuaselJsTimer;
    bool fQuaselJsCallbackOccured = false;
    std::string fLoadingUrl;
    bool fLoadUrlInProgress = false;
    // Whether the page is the navigator's current page, and which showing it
    // is; work started in an earlier showing checks both before it acts. A
    // visit that failed or was given up no longer counts as showing, though the
    // page is still current until the next page comes.
    bool fShowing = false;
    unsigned fVisit = 0;
    // The visit reconnects a dropped session and has neither handed it over nor ended yet.
    bool fReconnecting = false;

    std::unique_ptr<PageChrome> fChrome;
    QPointer<QWidget> fContentContainer;
    QPointer<QWidget> fWebViewContainer;
    QPointer<QWidget> fWebViewBox;
    QPointer<QPushButton> fBtnBack;
    QPointer<CustomWKWebView> fWebView;
};

} // namespace skyloom
