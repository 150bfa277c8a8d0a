#pragma once

#include "Logging/LogManager.h"

#include <QObject>

class QWebEngineCertificateError;
class QWebEngineLoadingInfo;

namespace skyloom {

class CustomWKWebView;

// Follows the page loads of one web view: logs them and reports each finished
// load and each failed one to the web view's load handler, also a load that
// fails before its document was committed (the engine then shows its own error
// page: no connection, no name, a refused certificate).
//
// Invalid server certificates are refused, which is the engine's default when
// no one accepts the error, except a certificate that an authority the
// application trusts beside the system's has issued. Main thread only.
class CustomWKWebViewDelegate : public QObject {
    Q_OBJECT

public:
    // The web view owns the delegate and outlives it.
    explicit CustomWKWebViewDelegate(CustomWKWebView& webView);

private:
    void didCommit();
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void didFinish();
    void didFail(const QWebEngineLoadingInfo& info);
    void didReceiveCertificateError(const QWebEngineCertificateError& error);
    static bool isIssuedByApplicationAuthority(const QWebEngineCertificateError& error);
    std::string urlText() const;

    LoggerPtr logger;
    CustomWKWebView& webView;
};

} // namespace skyloom
