#pragma once

#include <QString>

namespace zentra {

// The session a connect joins: its id and the token that proves the right to join. Both travel only in the first
// message of the connection and are never logged.
class ZentraCocoaSessionTarget {
public:
    const QString& sessionId() const { return fSessionId; }
    void setSessionId(const QString& sessionId) { fSessionId = sessionId; }
    const QString& authToken() const { return fAuthToken; }
    void setAuthToken(const QString& authToken) { fAuthToken = authToken; }

private:
    QString fSessionId;
    QString fAuthToken;
};

} // namespace zentra
