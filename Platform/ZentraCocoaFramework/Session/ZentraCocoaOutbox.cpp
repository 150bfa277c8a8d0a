#include "Session/ZentraCocoaOutbox.h"

#include "Session/ZentraCocoaConnection.h"
#include "Session/ZentraCocoaOwedReleases.h"
#include "Session/ZentraCocoaWireProtocol.h"

#include <QMetaObject>
#include <QThread>

#include <utility>

namespace zentra {

bool ZentraCocoaOutbox::send(const QJsonObject& message) {
    return sendText(ZentraCocoaWireProtocol::encode(message), ZentraCocoaWireProtocol::typeOf(message));
}

bool ZentraCocoaOutbox::sendText(QString text, QString type) {
    // Frame acknowledgements are the only text nobody waits for.
    const bool awaited = type != wire::kFrameAck;
    const auto bytes = text.size();
    return post([text = std::move(text),
                 type = std::move(type)](ZentraCocoaConnection* connection) { connection->sendText(text, type); },
                bytes, awaited);
}

bool ZentraCocoaOutbox::sendBinary(const QByteArray& frame, std::function<void()> onWritten) {
    return post([frame, onWritten = std::move(onWritten)](
                    ZentraCocoaConnection* connection) { connection->sendBinary(frame, onWritten); },
                frame.size());
}

bool ZentraCocoaOutbox::sendRelease(const QJsonObject& message) {
    auto text = ZentraCocoaWireProtocol::encode(message);
    const auto bytes = text.size();
    if (post([text = std::move(text),
              message](ZentraCocoaConnection* connection) { connection->sendRelease(text, message); },
             bytes, true, message)) {
        return true;
    }
    QString sessionId;
    {
        std::lock_guard lock(fMutex);
        sessionId = fSessionId;
    }
    if (!sessionId.isEmpty()) {
        ZentraCocoaOwedReleases::owe(sessionId, {message});
    }
    return false;
}

bool ZentraCocoaOutbox::hasAwaitedMessages() const {
    std::lock_guard lock(fMutex);
    return fAwaited > 0;
}

bool ZentraCocoaOutbox::isOpen() const {
    std::lock_guard lock(fMutex);
    return fConnection && fOpen;
}

std::optional<qint64> ZentraCocoaOutbox::bulkRoom() const {
    std::lock_guard lock(fMutex);
    if (!fConnection || !fOpen || fConnection->thread() != QThread::currentThread()) {
        return std::nullopt;
    }
    // What waits for the worker is on its way to the socket too.
    return fConnection->bulkRoom() - fWaitingBytes;
}

bool ZentraCocoaOutbox::whenBulkRoom(std::function<void()> onRoom) {
    std::lock_guard lock(fMutex);
    if (!fConnection || !fOpen || fConnection->thread() != QThread::currentThread()) {
        return false;
    }
    fConnection->whenBulkRoom(std::move(onRoom));
    return true;
}

// Only the first message of a batch wakes the worker; the ones that follow before it runs are written with it.
// A frame acknowledgement sent on the worker itself (a small frame is decoded there as it arrives) goes straight to
// the socket when nothing waits before it: a queued call would only wake this same thread again to write it, once per
// frame. The socket sends it on the worker's next turn, with whatever else it was given meanwhile.
bool ZentraCocoaOutbox::post(Task task, qint64 bytes, bool awaited, std::optional<QJsonObject> release) {
    std::unique_lock lock(fMutex);
    if (!fConnection || !fOpen) {
        return false;
    }
    if (!awaited && fWaiting.empty() && fConnection->thread() == QThread::currentThread()) {
        // The connection lives on this thread, so it outlives this call without the lock.
        auto* connection = fConnection;
        lock.unlock();
        task(connection);
        return true;
    }
    fWaiting.push_back({std::move(task), bytes, std::move(release)});
    fWaitingBytes += bytes;
    fAwaited += awaited ? 1 : 0;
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
    std::vector<Waiting> batch;
    {
        std::lock_guard lock(fMutex);
        if (fConnection != connection) {
            return;
        }
        batch.swap(fWaiting);
        fWaitingBytes = 0;
        fAwaited = 0;
    }
    for (const auto& waiting : batch) {
        waiting.task(connection);
    }
    // Someone waits for most messages: they leave now, not after another turn of the worker's event loop.
    connection->flush();
}

void ZentraCocoaOutbox::attach(ZentraCocoaConnection* connection) {
    std::lock_guard lock(fMutex);
    fConnection = connection;
    oweReleasesOf(std::exchange(fWaiting, {}));
    fWaitingBytes = 0;
    fAwaited = 0;
}

void ZentraCocoaOutbox::detach() {
    std::lock_guard lock(fMutex);
    fConnection = nullptr;
    fOpen = false;
    oweReleasesOf(std::exchange(fWaiting, {}));
    fWaitingBytes = 0;
    fAwaited = 0;
}

void ZentraCocoaOutbox::oweReleasesOf(const std::vector<Waiting>& dropped) {
    QList<QJsonObject> releases;
    for (const auto& waiting : dropped) {
        if (waiting.release) {
            releases.append(*waiting.release);
        }
    }
    if (!releases.isEmpty() && !fSessionId.isEmpty()) {
        ZentraCocoaOwedReleases::owe(fSessionId, releases);
    }
}

void ZentraCocoaOutbox::open(const QString& sessionId) {
    std::lock_guard lock(fMutex);
    fOpen = true;
    fSessionId = sessionId;
}

void ZentraCocoaOutbox::close() {
    std::lock_guard lock(fMutex);
    fOpen = false;
}

} // namespace zentra
