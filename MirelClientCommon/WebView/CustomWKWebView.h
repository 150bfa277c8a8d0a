#pragma once

#include "Logging/LogManager.h"
#include "WebView/CookieDomainFilter.h"
#include "WebView/CustomWKScriptMessageHandler.h"
#include "WebView/CustomWKWebViewDelegate.h"
#include "WebView/ICustomWKWebView.h"

#include <QWebEngineView>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QWebChannel;

namespace skyloom {

class NativeMessageChannel;
class WebCookieCache;

// The web view that hosts the service's portal. On top of a plain web view it
// gives every page the function `window.invokeNative(message)`, which posts
// {name, version, payload} to the "native" handler and from there to the
// action registered under the name; it runs scripts in the page, reads the
// cookies of a domain, and reports page loads to its load handler.
//
// Only the main frame gets `window.invokeNative`, and only pages that pass the
// trusted-page test reach an action (none until a test is set). Server
// certificates are checked as the engine does by default.
//
// The user agent is the profile's: views that share a profile share it.
// Main thread only. An action may tear the view down; do so with deleteLater().
class CustomWKWebView : public QWebEngineView, public ICustomWKWebView {
    Q_OBJECT

public:
    explicit CustomWKWebView(QWidget* parent = nullptr);
    ~CustomWKWebView() override;

    std::optional<std::string> customUserAgent() const override;
    void setCustomUserAgent(const std::optional<std::string>& userAgent) override;
    UrlLoadedHandler urlLoadedHandler() const override;
    void setUrlLoadedHandler(UrlLoadedHandler handler) override;
    void registerAction(const std::string& name, std::shared_ptr<IJavaScriptInvocation> callback) override;
    void executeJavaScript(const std::string& javaScriptString) override;
    void executeJavaScriptAsync(const std::string& javaScriptString, JavaScriptCompletion completion) override;

    // Which pages may reach the registered actions, by the URL of the posting
    // main-frame document.
    void setTrustedPageTest(PageUrlTest test);

    // The cookies of `domain` and its parent domains by name, from the cookies
    // that this view's profile has reported. The profile's cookies are kept in
    // memory, so both forms answer at once.
    void getCookies(const std::optional<std::string>& domain, const std::function<void(CookieMap)>& completion) const;
    CookieMap getCookiesAsync(const std::optional<std::string>& domain) const;
    // The page's whole HTML, as executeJavaScriptAsync yields it.
    void getHtmlAsync(JavaScriptCompletion completion);
    std::set<std::string> extractSubdomains(const std::optional<std::string>& domain) const;

private:
    void bootstrap();
    void installScriptBridge();

    LoggerPtr logger;
    std::unique_ptr<CustomWKScriptMessageHandler> wkScriptMessageHandler;
    // Members go before the page, which the base class owns, so none of them
    // hears from a page that is being torn down.
    std::unique_ptr<CustomWKWebViewDelegate> wkDelegate;
    std::unique_ptr<NativeMessageChannel> nativeChannel;
    std::unique_ptr<QWebChannel> webChannel;
    WebCookieCache* cookieCache = nullptr; // owned by the profile
    CookieDomainFilter cookieFilter;
    UrlLoadedHandler fUrlLoadedHandler;
    std::optional<std::string> fCustomUserAgent;
};

} // namespace skyloom
