#pragma once

#include <QString>

namespace zentra {

// Codes of the errors the framework reports to a connect completion. A refused connect may also carry a code that
// the instance chose; that code is passed on unchanged.
enum class ZentraCocoaErrorCode : qint64 {
    InvalidState = 1,         // a connection is already open or being opened
    TransportFailed = 2,      // the socket or the WebSocket failed, or the instance went away
    CertificateRejected = 3,  // the instance's certificate did not pass verification
    AuthorizationDenied = 4,  // the instance refused the session id or token
    ProtocolViolation = 5,    // the instance answered something this client does not understand
    TimedOut = 6,             // the instance did not answer in time
    Cancelled = 7,            // disconnect was called, or the client dropped, while connecting
    TransportUnavailable = 8, // the selected transport is not offered: fall back now
};

// An error of the framework: a code and a text for people.
class ZentraCocoaError {
public:
    ZentraCocoaError(qint64 code, QString localizedDescription);
    ZentraCocoaError(ZentraCocoaErrorCode code, QString localizedDescription);

    qint64 code() const { return fCode; }
    const QString& localizedDescription() const { return fLocalizedDescription; }

private:
    qint64 fCode;
    QString fLocalizedDescription;
};

} // namespace zentra
