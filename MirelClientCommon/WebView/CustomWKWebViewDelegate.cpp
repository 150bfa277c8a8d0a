#include "WebView/CustomWKWebViewDelegate.h"

#include "Utilities/StringExtensions.h"
#include "WebView/CustomWKWebView.h"

#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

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
    const auto description = info.errorString().toStdString();
    if (info.isErrorPage()) {
        LOG_DEBUG(logger, "webview could not load Url: {} with error: {}", redactedUrl(url), description);
        return;
    }
    LOG_ERROR(logger, "webview didFail for Url: {} with error: {}", redactedUrl(url), description);
    if (const auto handler = webView.urlLoadedHandler()) {
        handler(url, CustomWKWebViewUrlLoadResult(false, description));
    }
}

void CustomWKWebViewDelegate::didReceiveCertificateError(const QWebEngineCertificateError& error) {
    LOG_TRACE(logger, "webview didReceive challeng for Url: {}", redactedUrl(urlText()));
    LOG_WARNING(logger, "webview refused the certificate of {}: {}", error.url().host().toStdString(),
                error.description().toStdString());
}

std::string CustomWKWebViewDelegate::urlText() const {
    return webView.url().toString(QUrl::FullyEncoded).toStdString();
}

} // namespace skyloom
