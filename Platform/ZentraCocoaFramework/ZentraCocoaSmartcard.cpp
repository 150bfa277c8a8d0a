/*
 * Publishes the smart-card status from the instance's messages through an observable. Unreadable
 * messages leave the last status standing, and closing the session resets it; observers hear of a
 * new status or a reset only when the value differs.
 */
#include "ZentraCocoaSmartcard.h"

#include "Session/ZentraCocoaWireProtocol.h"
#include "ZentraCocoa.h"

#include <limits>

namespace zentra {

quint32 ZentraCocoaSmartcard::smartcardStatus() const {
    return fStatus.value();
}

std::shared_ptr<ZentraCocoaObservation> ZentraCocoaSmartcard::observeSmartcardStatus(StatusObserver observer) {
    return fStatus.observe(std::move(observer));
}

QStringList ZentraCocoaSmartcard::handledMessageTypes() const {
    return {wire::kSmartcardStatus};
}

void ZentraCocoaSmartcard::onSessionOpened(const QJsonObject&) {}

void ZentraCocoaSmartcard::onMessage(const QJsonObject& message) {
    const auto status = ZentraCocoaWireProtocol::integer(message, wire::kStatus);
    // The range is checked before narrowing: -1 would otherwise become 4294967295 in the cast.
    if (!status || *status < 0 || *status > std::numeric_limits<quint32>::max()) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Warning, QStringLiteral("Unreadable smart-card status is dropped"));
        return;
    }
    fStatus.set(static_cast<quint32>(*status));
}

void ZentraCocoaSmartcard::onSessionClosed() {
    fStatus.set(StreamingStatusNotAvailable);
}

} // namespace zentra
