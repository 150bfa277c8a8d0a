#include "WebView/CustomWKWebView.h"

#include "WebView/NativeMessageChannel.h"
#include "WebView/WebCookieCache.h"
#include "Windows/ShownWindowEnd.h"

#include <QFile>
#include <QJsonDocument>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace skyloom {

namespace {

const char* const defaultUserAgent = "ua: Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, "
                                     "like Gecko) Version/16.1 Safari/605.1.15";
const char* const htmlScript = "document.documentElement.outerHTML.toString()";

// Marks the value that a wrapped script yields when it throws. The engine
// itself hands back no error for a failed script.
const char* const scriptErrorKey = "__skyloomScriptError__";

// Page script posts through `window.invokeNative`; calls made before the web
// channel is connected wait in a queue. The channel's own library is kept
// inside the function, out of the page's global scope.
const char* const bridgeScript = R"JS(
    var pending = [];
    var nativeHandler = null;
    window.invokeNative = function (param) {
        if (nativeHandler) {
            nativeHandler.postMessage(param);
        } else {
            pending.push(param);
        }
    };
    new QWebChannel(qt.webChannelTransport, function (channel) {
        nativeHandler = channel.objects.native;
        pending.forEach(function (param) { nativeHandler.postMessage(param); });
        pending = [];
    });
)JS";

// The script's completion value when it runs through, a marked error value
// when it throws. The line break ends a trailing line comment of the script.
QString wrappedForErrors(const std::string& script) {
    return QStringLiteral("try {\n%1\n} catch (error) { ({%2: String(error)}); }")
        .arg(QString::fromStdString(script), QLatin1String(scriptErrorKey));
}

std::optional<std::string> scriptError(const QVariant& result) {
    if (result.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const auto map = result.toMap();
    if (map.size() != 1 || !map.contains(scriptErrorKey)) {
        return std::nullopt;
    }
    return map.value(scriptErrorKey).toString().toStdString();
}

// A text unchanged, no value as the empty text, anything else as JSON.
std::string printedForm(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return std::string();
    }
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toString().toStdString();
    default:
        return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact).toStdString();
    }
}

QString readResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

// The first page a view loads brings the engine's drawing widget into the view's window, whose native window the
// toolkit then replaces while it stays shown, as it does again for a view that has loaded and comes into another
// window.
CustomWKWebView::CustomWKWebView(QWidget* parent) : QWebEngineView(parent), logger(LogManager::defaultLogger()) {
    ShownWindowEnd::unmapFirst();
    bootstrap();
}

CustomWKWebView::~CustomWKWebView() {
    page()->setWebChannel(nullptr);
}

void CustomWKWebView::bootstrap() {
    wkDelegate = std::make_unique<CustomWKWebViewDelegate>(*this);
    wkScriptMessageHandler = std::make_unique<CustomWKScriptMessageHandler>();
    setCustomUserAgent(std::string(defaultUserAgent));
    page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    cookieCache = WebCookieCache::forProfile(page()->profile());
    // A page nobody can see runs no timers and draws nothing, so that it costs no CPU behind a streaming session. It
    // is only frozen, never discarded: shown again, it is the page the user left.
    connect(page(), &QWebEnginePage::recommendedStateChanged, page(), [page = page()](auto recommended) {
        page->setLifecycleState(recommended == QWebEnginePage::LifecycleState::Active
                                    ? QWebEnginePage::LifecycleState::Active
                                    : QWebEnginePage::LifecycleState::Frozen);
    });
    installScriptBridge();
    LOG_DEBUG(logger, "CustomWKWebView initialized userAgent: {}", page()->profile()->httpUserAgent().toStdString());
}

void CustomWKWebView::installScriptBridge() {
    nativeChannel = std::make_unique<NativeMessageChannel>(*page(), *wkScriptMessageHandler);
    webChannel = std::make_unique<QWebChannel>();
    webChannel->registerObject(QStringLiteral("native"), nativeChannel.get());
    page()->setWebChannel(webChannel.get(), QWebEngineScript::MainWorld);

    const QString channelLibrary = readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (channelLibrary.isEmpty()) {
        LOG_ERROR(logger, "The web channel library is missing: pages cannot reach native actions");
        return;
    }
    QWebEngineScript script;
    script.setName(QStringLiteral("invokeNative"));
    script.setSourceCode(
        QStringLiteral("(function () {\n%1\n%2})();").arg(channelLibrary, QLatin1String(bridgeScript)));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page()->scripts().insert(script);
}

std::optional<std::string> CustomWKWebView::customUserAgent() const {
    return fCustomUserAgent;
}

void CustomWKWebView::setCustomUserAgent(const std::optional<std::string>& userAgent) {
    fCustomUserAgent = userAgent;
    page()->profile()->setHttpUserAgent(userAgent ? QString::fromStdString(*userAgent) : QString());
}

UrlLoadedHandler CustomWKWebView::urlLoadedHandler() const {
    return fUrlLoadedHandler;
}

void CustomWKWebView::setUrlLoadedHandler(UrlLoadedHandler handler) {
    fUrlLoadedHandler = std::move(handler);
}

void CustomWKWebView::registerAction(const std::string& name, std::shared_ptr<IJavaScriptInvocation> callback) {
    wkScriptMessageHandler->registerAction(name, std::move(callback));
}

void CustomWKWebView::setTrustedPageTest(PageUrlTest test) {
    wkScriptMessageHandler->setTrustedPageTest(std::move(test));
}

void CustomWKWebView::executeJavaScript(const std::string& javaScriptString) {
    // A script may carry what the page must not reveal: only its length is logged.
    LOG_DEBUG(logger, "executeJavaScript called for a script of {} characters", javaScriptString.size());
    page()->runJavaScript(wrappedForErrors(javaScriptString), QWebEngineScript::MainWorld,
                          [logger = logger](const QVariant& result) {
                              // The result may be page content, which can hold secrets: only its size is logged.
                              const auto error = scriptError(result);
                              LOG_DEBUG(logger, "evaluateJavaScript completed (innerHTML: {} characters, error: {}",
                                        error ? 0 : printedForm(result).size(), error.value_or(std::string()));
                          });
}

void CustomWKWebView::executeJavaScriptAsync(const std::string& javaScriptString, JavaScriptCompletion completion) {
    LOG_DEBUG(logger, "executeJavaScriptAsync called for a script of {} characters", javaScriptString.size());
    page()->runJavaScript(wrappedForErrors(javaScriptString), QWebEngineScript::MainWorld,
                          [logger = logger, completion = std::move(completion)](const QVariant& result) {
                              if (const auto error = scriptError(result)) {
                                  LOG_ERROR(logger, "ExecuteJavaScriptAsync failed (error: {}", *error);
                                  completion(JavaScriptResult{std::string(), error});
                                  return;
                              }
                              completion(JavaScriptResult{printedForm(result), std::nullopt});
                          });
}

void CustomWKWebView::getHtmlAsync(JavaScriptCompletion completion) {
    executeJavaScriptAsync(htmlScript, std::move(completion));
}

void CustomWKWebView::getCookies(const std::optional<std::string>& domain,
                                 const std::function<void(CookieMap)>& completion) const {
    completion(getCookiesAsync(domain));
}

CookieMap CustomWKWebView::getCookiesAsync(const std::optional<std::string>& domain) const {
    return cookieFilter.cookiesForDomain(cookieCache->cookies(), domain);
}

std::set<std::string> CustomWKWebView::extractSubdomains(const std::optional<std::string>& domain) const {
    return cookieFilter.extractSubdomains(domain);
}

} // namespace skyloom
