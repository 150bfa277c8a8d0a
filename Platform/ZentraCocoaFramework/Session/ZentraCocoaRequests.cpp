#include "Session/ZentraCocoaRequests.h"

#include "Session/ZentraCocoaOutbox.h"
#include "Session/ZentraCocoaWorkerThread.h"
#include "ZentraCocoa.h"

namespace zentra {

namespace {

ZentraCocoaError notConnected() {
    return ZentraCocoaError(ZentraCocoaErrorCode::NotConnected,
                            QStringLiteral("No connection to the instance stands, or it ended before the answer"));
}

} // namespace

ZentraCocoaRequests::ZentraCocoaRequests(std::shared_ptr<ZentraCocoaOutbox> outbox) : fOutbox(std::move(outbox)) {}

qint64 ZentraCocoaRequests::start(QJsonObject message, ReplyHandler onReply, ChunkHandler onChunk) {
    qint64 requestId = 0;
    {
        std::lock_guard lock(fMutex);
        requestId = fNextId++;
        fPending.insert(requestId, std::make_shared<Pending>(Pending{std::move(onReply), std::move(onChunk)}));
    }
    message.insert(wire::kRequestId, requestId);
    if (!fOutbox->send(message)) {
        if (auto pending = take(requestId)) {
            failLater(std::move(pending->onReply), notConnected());
        }
    }
    return requestId;
}

bool ZentraCocoaRequests::cancel(qint64 requestId, const ZentraCocoaError& error) {
    auto pending = take(requestId);
    if (!pending) {
        return false;
    }
    fOutbox->send(QJsonObject{{wire::kType, wire::kTransferCancel}, {wire::kRequestId, requestId}});
    failLater(std::move(pending->onReply), error);
    return true;
}

bool ZentraCocoaRequests::isPending(qint64 requestId) const {
    std::lock_guard lock(fMutex);
    return fPending.contains(requestId);
}

QStringList ZentraCocoaRequests::handledMessageTypes() const {
    return {wire::kReply};
}

void ZentraCocoaRequests::onSessionOpened(const QJsonObject&) {}

void ZentraCocoaRequests::onMessage(const QJsonObject& message) {
    const auto requestId = ZentraCocoaWireProtocol::integer(message, wire::kRequestId);
    auto pending = requestId ? take(*requestId) : std::nullopt;
    if (!pending) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Debug, QStringLiteral("Reply to no pending request dropped"));
        return;
    }
    pending->onReply(ZentraCocoaWireProtocol::errorOf(message), message);
}

void ZentraCocoaRequests::onSessionClosed() {
    QHash<qint64, std::shared_ptr<Pending>> pending;
    {
        std::lock_guard lock(fMutex);
        pending.swap(fPending);
    }
    for (const auto& request : std::as_const(pending)) {
        request->onReply(notConnected(), {});
    }
}

QList<quint8> ZentraCocoaRequests::handledBinaryKinds() const {
    return {wire::kFileChunk};
}

void ZentraCocoaRequests::onBinary(const ZentraCocoaBinaryMessage& message) {
    const auto requestId = ZentraCocoaWireProtocol::integer(message.header, wire::kRequestId);
    std::shared_ptr<Pending> pending;
    {
        std::lock_guard lock(fMutex);
        pending = requestId ? fPending.value(*requestId) : nullptr;
    }
    if (!pending || !pending->onChunk) {
        return;
    }
    if (const auto error = pending->onChunk(message)) {
        cancel(*requestId, *error);
    }
}

void ZentraCocoaRequests::failLater(ReplyHandler handler, const ZentraCocoaError& error) {
    ZentraCocoaWorkerThread::post([handler = std::move(handler), error] {
        if (handler) {
            handler(error, {});
        }
    });
}

std::optional<ZentraCocoaRequests::Pending> ZentraCocoaRequests::take(qint64 requestId) {
    std::lock_guard lock(fMutex);
    const auto pending = fPending.take(requestId);
    if (!pending) {
        return std::nullopt;
    }
    return *pending;
}

} // namespace zentra
