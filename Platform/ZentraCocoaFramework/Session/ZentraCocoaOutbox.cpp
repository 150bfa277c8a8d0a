#include "Session/ZentraCocoaOutbox.h"

#include "Session/ZentraCocoaConnection.h"
#include "Session/ZentraCocoaWireProtocol.h"

#include <QMetaObject>

#include <utility>

namespace zentra {

bool ZentraCocoaOutbox::send(const QJsonObject& message) {
    return sendText(ZentraCocoaWireProtocol::encode(message), ZentraCocoaWireProtocol::typeOf(message));
}

bool ZentraCocoaOutbox::sendText(QString text, QString type) {
    return post([text = std::move(text), type = std::move(type)](ZentraCocoaConnection* connection) {
        connection->sendText(text, type);
    });
}

bool ZentraCocoaOutbox::sendBinary(const QByteArray& frame, std::function<void()> onWritten) {
    return post([frame, onWritten = std::move(onWritten)](ZentraCocoaConnection* connection) {
        connection->sendBinary(frame, onWritten);
    });
}

// Only the first message of a batch wakes the worker; the ones that follow before it runs are written with it.
bool ZentraCocoaOutbox::post(Task task) {
    std::lock_guard lock(fMutex);
    if (!fConnection || !fOpen) {
        return false;
    }
    fWaiting.push_back(std::move(task));
    if (fWaiting.size() > 1) {
        return true;
    }
    // Posted while the lock holds the connection alive; Qt drops the call if the connection is gone by then, and
    // the connection's detach drops what waits for it.
    auto* connection = fConnection;
    QMetaObject::invokeMethod(
        connection, [this, connection] { deliver(connection); }, Qt::QueuedConnection);
    return true;
}

void ZentraCocoaOutbox::deliver(ZentraCocoaConnection* connection) {
    std::vector<Task> batch;
    {
        std::lock_guard lock(fMutex);
        if (fConnection != connection) {
            return;
        }
        batch.swap(fWaiting);
    }
    for (const auto& task : batch) {
        task(connection);
    }
}

void ZentraCocoaOutbox::attach(ZentraCocoaConnection* connection) {
    std::lock_guard lock(fMutex);
    fConnection = connection;
    fWaiting.clear();
}

void ZentraCocoaOutbox::detach() {
    std::lock_guard lock(fMutex);
    fConnection = nullptr;
    fOpen = false;
    fWaiting.clear();
}

void ZentraCocoaOutbox::setOpen(bool open) {
    std::lock_guard lock(fMutex);
    fOpen = open;
}

} // namespace zentra
