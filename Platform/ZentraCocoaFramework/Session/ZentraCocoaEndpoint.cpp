#include "Session/ZentraCocoaEndpoint.h"

#include "ZentraCocoa.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QSslCertificate>

#include <mutex>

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

// Reading and parsing a PEM bundle costs far more than the rest of making a client, and every connect attempt makes
// a client: the certificates of a store are kept while its file keeps its size and modification time. A store that
// gives no certificate is read again each time.
QList<QSslCertificate> certificatesOf(const QString& path) {
    struct Kept {
        QDateTime modified;
        qint64 size = -1;
        QList<QSslCertificate> certificates;
    };
    static auto* mutex = new std::mutex();
    static auto* kept = new QHash<QString, Kept>();
    const QFileInfo file(path);
    const auto modified = file.lastModified();
    const auto size = file.size();
    {
        std::lock_guard lock(*mutex);
        if (const auto found = kept->constFind(path);
            found != kept->cend() && found->modified == modified && found->size == size) {
            return found->certificates;
        }
    }
    auto certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    std::lock_guard lock(*mutex);
    if (certificates.isEmpty()) {
        kept->remove(path);
    } else {
        kept->insert(path, Kept{modified, size, certificates});
    }
    return certificates;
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
        const auto certificates = certificatesOf(*certificateStore);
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
