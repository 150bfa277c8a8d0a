#include "Session/ZentraCocoaOutbox.h"

#include "Session/ZentraCocoaConnection.h"

#include <QMetaObject>

namespace zentra {

bool ZentraCocoaOutbox::send(const QJsonObject& message) {
    std::lock_guard lock(fMutex);
    if (!fConnection || !fOpen) {
        return false;
    }
    // Posted while the lock holds the connection alive; Qt drops the call if the connection is gone by then.
    auto* connection = fConnection;
    QMetaObject::invokeMethod(
        connection, [connection, message] { connection->sendControl(message); }, Qt::QueuedConnection);
    return true;
}

void ZentraCocoaOutbox::attach(ZentraCocoaConnection* connection) {
    std::lock_guard lock(fMutex);
    fConnection = connection;
}

void ZentraCocoaOutbox::detach() {
    std::lock_guard lock(fMutex);
    fConnection = nullptr;
    fOpen = false;
}

void ZentraCocoaOutbox::setOpen(bool open) {
    std::lock_guard lock(fMutex);
    fOpen = open;
}

} // namespace zentra
