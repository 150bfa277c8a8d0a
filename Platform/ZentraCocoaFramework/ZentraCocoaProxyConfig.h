#pragma once

#include <QString>

namespace zentra {

// How a client reaches the instance through a proxy. Type 1 uses the system's proxy settings for the instance's
// address; type 3 uses the given HTTP proxy (CONNECT tunnel) with optional credentials. Any other type means no
// proxy. A plain value: set it up before handing it to a client, which takes a copy.
class ZentraCocoaProxyConfig {
public:
    enum Type : qint32 { TypeNone = 0, TypeSystem = 1, TypeCustom = 3 };

    qint32 type() const { return fType; }
    void setType(qint32 type) { fType = type; }
    const QString& host() const { return fHost; }
    void setHost(const QString& host) { fHost = host; }
    quint16 port() const { return fPort; }
    void setPort(quint16 port) { fPort = port; }
    const QString& username() const { return fUsername; }
    void setUsername(const QString& username) { fUsername = username; }
    const QString& password() const { return fPassword; }
    void setPassword(const QString& password) { fPassword = password; }

private:
    qint32 fType = TypeNone;
    QString fHost;
    quint16 fPort = 0;
    QString fUsername;
    QString fPassword;
};

} // namespace zentra
