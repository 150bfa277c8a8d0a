/*
 * Reads each idle warning's time on the worker thread, logs it and passes it to a copy of the
 * handler taken under the mutex.
 */
#include "Session/ZentraCocoaIdleWarning.h"

#include "Session/ZentraCocoaWireProtocol.h"
#include "ZentraCocoa.h"

namespace zentra {

void ZentraCocoaIdleWarning::setHandler(Handler handler) {
    std::lock_guard lock(fMutex);
    fHandler = std::move(handler);
}

QStringList ZentraCocoaIdleWarning::handledMessageTypes() const {
    return {wire::kIdleWarning};
}

// Nothing is kept per session, so there is nothing to reset here.
void ZentraCocoaIdleWarning::onSessionOpened(const QJsonObject&) {}

// "disconnectAt" holds milliseconds since the epoch (UTC), or null when the warning is withdrawn.
void ZentraCocoaIdleWarning::onMessage(const QJsonObject& message) {
    std::optional<QDateTime> disconnectAt;
    // An absent key reads as undefined, not null, so it is not taken for a withdrawal but goes on
    // to the integer check.
    if (!message.value(wire::kDisconnectAt).isNull()) {
        const auto milliseconds = ZentraCocoaWireProtocol::integer(message, wire::kDisconnectAt);
        if (!milliseconds) {
            ZentraCocoa::log(ZentraCocoaLogLevel::Warning, QStringLiteral("Unreadable idle warning is dropped"));
            return;
        }
        // For example, 90000 becomes 1970-01-01T00:01:30Z.
        disconnectAt = QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC);
    }
    ZentraCocoa::log(ZentraCocoaLogLevel::Info,
                     disconnectAt
                         ? QStringLiteral("Idle warning: disconnect at %1").arg(disconnectAt->toString(Qt::ISODate))
                         : QStringLiteral("Idle warning withdrawn"));
    // Called from a copy after the lock is released, so a handler may call setHandler() without
    // deadlocking; one replaced meanwhile may still run once.
    Handler handler;
    {
        std::lock_guard lock(fMutex);
        handler = fHandler;
    }
    if (handler) {
        handler(disconnectAt);
    }
}

// The handler stays set for later sessions and is not told of the end.
void ZentraCocoaIdleWarning::onSessionClosed() {}

} // namespace zentra
