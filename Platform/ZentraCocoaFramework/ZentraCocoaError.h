#pragma once

#include <QString>

namespace zentra {

// Codes of the errors the framework reports to its completions. A refused connect or a refused request may also
// carry a code that the instance chose; that code is passed on unchanged.
enum class ZentraCocoaErrorCode : qint64 {
    InvalidState = 1,         // a connection is already open or being opened
    TransportFailed = 2,      // the socket or the WebSocket failed, or the instance went away
    CertificateRejected = 3,  // the instance's certificate did not pass verification
    AuthorizationDenied = 4,  // the instance refused the session id or token
    ProtocolViolation = 5,    // the instance answered something this client does not understand
    TimedOut = 6,             // the instance did not answer in time
    Cancelled = 7,            // disconnect was called, or the client dropped, while connecting
    TransportUnavailable = 8, // the selected transport is not offered: fall back now
    NotConnected = 9,         // no connection stands, or it ended before the instance answered
    LocalFileFailed = 10,     // a local file or folder could not be read or written
    AlreadyExists = 11,       // the target name is taken; nothing is overwritten
    SizeMismatch = 12,        // a transfer brought another number of bytes than announced
    InvalidArgument = 13,     // a path, name, item, mapping or device that cannot be used
    NotFound = 14,            // no such remote entry or print job
    OutsideStorage = 15,      // the path leaves the remote storage
    RemoteFileFailed = 16,    // the instance could not carry out the file operation
    UpgradeRefused = 17,      // the instance, or a gateway in front of it, answered the WebSocket with an HTTP status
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
