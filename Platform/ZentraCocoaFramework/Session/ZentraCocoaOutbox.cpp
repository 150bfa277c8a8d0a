#include "Session/ZentraCocoaOutbox.h"

#include "Session/ZentraCocoaConnection.h"

#include <QMetaObject>

namespace zentra {

bool ZentraCocoaOutbox::send(const QJsonObject& message) {
    return post([message](ZentraCocoaConnection* connection) { connection->sendControl(message); });
}

bool ZentraCocoaOutbox::sendBinary(const QByteArray& frame, std::function<void()> onWritten) {
    return post([frame, onWritten = std::move(onWritten)](ZentraCocoaConnection* connection) {
        connection->sendBinary(frame, onWritten);
    });
}

bool ZentraCocoaOutbox::post(std::function<void(ZentraCocoaConnection*)> task) {
    std::lock_guard lock(fMutex);
    if (!fConnection || !fOpen) {
        return false;
    }
    // Posted while the lock holds the connection alive; Qt drops the call if the connection is gone by then.
    auto* connection = fConnection;
    QMetaObject::invokeMethod(
        connection, [connection, task = std::move(task)] { task(connection); }, Qt::QueuedConnection);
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
