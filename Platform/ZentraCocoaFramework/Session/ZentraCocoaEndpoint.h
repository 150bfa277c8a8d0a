#pragma once

#include "ZentraCocoaProxyConfig.h"

#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace zentra {

// Where and how a client's connections go: the WebSocket address, the proxy, the TLS settings (peer always
// verified) and the name the client introduces itself with. A value, made once per client.
struct ZentraCocoaEndpoint {
    QUrl url;
    QNetworkProxy proxy;
    QSslConfiguration tls;
    QString clientName;

    // Absent when the host, the web path or the certificate store cannot be used; the reason is logged.
    static std::optional<ZentraCocoaEndpoint> make(const QString& clientName, const QString& host, quint16 webPort,
                                                   const std::shared_ptr<const ZentraCocoaProxyConfig>& proxy,
                                                   const std::optional<QString>& webUrlPath,
                                                   const std::optional<QString>& certificateStore);
};

} // namespace zentra
