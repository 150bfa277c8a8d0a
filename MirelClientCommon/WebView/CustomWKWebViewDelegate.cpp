#include "WebView/CustomWKWebViewDelegate.h"

#include "Utilities/StringExtensions.h"
#include "WebView/ApplicationAuthorityCheck.h"
#include "WebView/CustomWKWebView.h"

#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QSslCertificate>

namespace skyloom {

CustomWKWebViewDelegate::CustomWKWebViewDelegate(CustomWKWebView& webView)
    : logger(LogManager::defaultLogger()), webView(webView) {
    auto* page = webView.page();
    connect(page, &QWebEnginePage::urlChanged, this, &CustomWKWebViewDelegate::didCommit);
    connect(page, &QWebEnginePage::loadingChanged, this, &CustomWKWebViewDelegate::loadingChanged);
    connect(page, &QWebEnginePage::certificateError, this, &CustomWKWebViewDelegate::didReceiveCertificateError);
}

void CustomWKWebViewDelegate::didCommit() {
    LOG_TRACE(logger, "Webview didCommit called for Url: {}", redactedUrl(urlText()));
}

void CustomWKWebViewDelegate::loadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        didFinish();
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        didFail(info);
        return;
    case QWebEngineLoadingInfo::LoadStartedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return;
    }
}

void CustomWKWebViewDelegate::didFinish() {
    const auto url = urlText();
    LOG_TRACE(logger, "webview loaded for Url: {}", redactedUrl(url));
    if (const auto handler = webView.urlLoadedHandler()) {
        handler(url, CustomWKWebViewUrlLoadResult(true, std::nullopt));
    }
}

void CustomWKWebViewDelegate::didFail(const QWebEngineLoadingInfo& info) {
    const auto url = urlText();
    // For an error status the engine's text is a template of its own error page, not words for the user.
    const bool httpError = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
    const auto description =
        httpError ? "HTTP status " + std::to_string(info.errorCode()) : info.errorString().toStdString();
    // A load that never reached the page (a refused connection, an unknown
    // host, a refused certificate) is reported as well: whoever waits for the
    // page learns at once that it will not come.
    LOG_ERROR(logger, "webview didFail for Url: {} with error: {}", redactedUrl(url), description);
    if (const auto handler = webView.urlLoadedHandler()) {
        CustomWKWebViewUrlLoadResult result(false, description);
        if (httpError) {
            result.httpStatusCode = info.errorCode();
        }
        handler(url, result);
    }
}

void CustomWKWebViewDelegate::didReceiveCertificateError(const QWebEngineCertificateError& error) {
    LOG_TRACE(logger, "webview didReceive challeng for Url: {}", redactedUrl(urlText()));
    if (isIssuedByApplicationAuthority(error)) {
        LOG_INFO(logger, "webview trusts the certificate of {}: an authority the application trusts issued it",
                 error.url().host().toStdString());
        auto accepted = error;
        accepted.acceptCertificate();
        return;
    }
    LOG_WARNING(logger, "webview refused the certificate of {}: {}", error.url().host().toStdString(),
                error.description().toStdString());
}

// The engine knows only the system's authorities; the application may trust
// more (a private deployment's, added to the default TLS configuration at
// start-up). A chain whose only fault is its unknown issuer is accepted when
// it verifies, host name included, against the application's authorities.
bool CustomWKWebViewDelegate::isIssuedByApplicationAuthority(const QWebEngineCertificateError& error) {
    const auto chain = error.certificateChain();
    return error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid && error.isOverridable() &&
           ApplicationAuthorityCheck::verifies(chain, error.url().host());
}

std::string CustomWKWebViewDelegate::urlText() const {
    return webView.url().toString(QUrl::FullyEncoded).toStdString();
}

} // namespace skyloom
