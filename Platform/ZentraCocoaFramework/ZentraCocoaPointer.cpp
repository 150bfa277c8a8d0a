/*
 * Holds the pointer settings behind one mutex and keeps what the client wants apart from what the
 * instance reports. Opening a session reads from the welcome whether relative positioning is
 * offered, then sends the client's wish; later pointer-state messages alone turn the active flag
 * on. Closing clears both reported flags but leaves the wish and the Control-click choice for the
 * next connection.
 */
#include "ZentraCocoaPointer.h"

#include "Session/ZentraCocoaOutbox.h"
#include "Session/ZentraCocoaWireProtocol.h"
#include "ZentraCocoa.h"

namespace zentra {

ZentraCocoaPointer::ZentraCocoaPointer(std::shared_ptr<ZentraCocoaOutbox> outbox) : fOutbox(std::move(outbox)) {}

bool ZentraCocoaPointer::controlClickAsRightClick() const {
    std::lock_guard lock(fMutex);
    return fControlClickAsRightClick;
}

void ZentraCocoaPointer::setControlClickAsRightClick(bool enabled) {
    std::lock_guard lock(fMutex);
    fControlClickAsRightClick = enabled;
}

bool ZentraCocoaPointer::supportsRelativePosition() const {
    std::lock_guard lock(fMutex);
    return fSupportsRelativePosition;
}

bool ZentraCocoaPointer::prefersRelativePosition() const {
    std::lock_guard lock(fMutex);
    return fPrefersRelativePosition;
}

void ZentraCocoaPointer::setPrefersRelativePosition(bool prefers) {
    {
        std::lock_guard lock(fMutex);
        fPrefersRelativePosition = prefers;
    }
    // Sent after the lock ends, since sendMode takes the same mutex to read the wish back.
    sendMode();
}

bool ZentraCocoaPointer::relativePositionActive() const {
    std::lock_guard lock(fMutex);
    return fRelativePositionActive;
}

QStringList ZentraCocoaPointer::handledMessageTypes() const {
    return {wire::kPointerState};
}

void ZentraCocoaPointer::onSessionOpened(const QJsonObject& welcome) {
    const auto pointer = welcome.value(wire::kPointer).toObject();
    {
        std::lock_guard lock(fMutex);
        // A welcome without a readable flag counts as no support; the wish is sent below either
        // way.
        fSupportsRelativePosition =
            ZentraCocoaWireProtocol::boolean(pointer, wire::kSupportsRelativePosition).value_or(false);
        // Relative mode starts off on each connection until the instance reports it.
        fRelativePositionActive = false;
    }
    sendMode();
}

void ZentraCocoaPointer::onMessage(const QJsonObject& message) {
    const auto active = ZentraCocoaWireProtocol::boolean(message, wire::kRelativePositionActive);
    // Without a readable flag the last reported state is kept.
    if (!active) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Warning, QStringLiteral("Unreadable pointer state is dropped"));
        return;
    }
    std::lock_guard lock(fMutex);
    fRelativePositionActive = *active;
}

void ZentraCocoaPointer::onSessionClosed() {
    std::lock_guard lock(fMutex);
    fSupportsRelativePosition = false;
    fRelativePositionActive = false;
}

void ZentraCocoaPointer::sendMode() {
    bool prefers = false;
    {
        std::lock_guard lock(fMutex);
        prefers = fPrefersRelativePosition;
    }
    fOutbox->send(QJsonObject{{wire::kType, wire::kPointerMode}, {wire::kPrefersRelativePosition, prefers}});
}

} // namespace zentra
