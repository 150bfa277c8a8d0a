#include "Session/ZentraCocoaEndpoint.h"

#include "ZentraCocoa.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QSslCertificate>

namespace zentra {

namespace {

void logError(const QString& line) {
    ZentraCocoa::log(ZentraCocoaLogLevel::Error, line);
}

QString normalisedPath(const std::optional<QString>& webUrlPath) {
    const auto path = webUrlPath.value_or(QString()).trimmed();
    if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) {
        return path;
    }
    return QLatin1Char('/') + path;
}

// System: what the system's proxy settings give for an HTTPS connection to the instance. Custom: an HTTP proxy
// that tunnels the connection with CONNECT. Anything else: straight to the instance.
QNetworkProxy proxyFor(const std::shared_ptr<const ZentraCocoaProxyConfig>& config, const QUrl& url) {
    if (!config) {
        return QNetworkProxy(QNetworkProxy::NoProxy);
    }
    if (config->type() == ZentraCocoaProxyConfig::TypeSystem) {
        QUrl httpsUrl = url;
        httpsUrl.setScheme(QStringLiteral("https"));
        const auto proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(httpsUrl));
        return proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
    }
    if (config->type() == ZentraCocoaProxyConfig::TypeCustom) {
        return QNetworkProxy(QNetworkProxy::HttpProxy, config->host(), config->port(), config->username(),
                             config->password());
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

} // namespace

std::optional<ZentraCocoaEndpoint> ZentraCocoaEndpoint::make(const QString& clientName, const QString& host,
                                                             quint16 webPort,
                                                             const std::shared_ptr<const ZentraCocoaProxyConfig>& proxy,
                                                             const std::optional<QString>& webUrlPath,
                                                             const std::optional<QString>& certificateStore) {
    if (host.isEmpty()) {
        logError(QStringLiteral("Client not made: the host is empty"));
        return std::nullopt;
    }
    QUrl url;
    url.setScheme(QStringLiteral("wss"));
    url.setHost(host, QUrl::StrictMode);
    url.setPort(webPort);
    url.setPath(normalisedPath(webUrlPath), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        logError(QStringLiteral("Client not made: host or web path unusable (%1)").arg(url.errorString()));
        return std::nullopt;
    }

    auto tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::SecureProtocols);
    if (certificateStore) {
        const auto certificates = QSslCertificate::fromPath(*certificateStore, QSsl::Pem);
        if (certificates.isEmpty()) {
            logError(QStringLiteral("Client not made: no certificate could be read from the certificate store %1")
                         .arg(*certificateStore));
            return std::nullopt;
        }
        tls.addCaCertificates(certificates);
    }
    return ZentraCocoaEndpoint{url, proxyFor(proxy, url), tls, clientName};
}

} // namespace zentra
