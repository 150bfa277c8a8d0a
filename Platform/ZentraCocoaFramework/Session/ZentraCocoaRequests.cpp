/*
 * Pairs each numbered request with its reply, its chunks and its time-out. start() registers the
 * request, sends it and sets a timer; after that a reply, a cancel, the time-out and the end of
 * the connection compete for it. Whoever removes the entry from the pending map under the mutex
 * runs the reply handler, which is what keeps it to a single run. Handlers are called only after
 * the lock is released, because they may call back into this object and the mutex is not
 * recursive.
 */
#include "Session/ZentraCocoaRequests.h"

#include "Session/ZentraCocoaOutbox.h"
#include "Session/ZentraCocoaWorkerThread.h"
#include "ZentraCocoa.h"

#include <atomic>

namespace zentra {

namespace {

ZentraCocoaError notConnected() {
    return ZentraCocoaError(ZentraCocoaErrorCode::NotConnected,
                            QStringLiteral("No connection to the instance stands, or it ended before the answer"));
}

// Atomic because start() reads it on the caller's thread and checkTimeout() on the worker thread.
std::atomic<qint64> replyTimeoutMs{ZentraCocoaRequests::kDefaultReplyTimeout.count()};

ZentraCocoaError timedOut() {
    return ZentraCocoaError(
        ZentraCocoaErrorCode::TimedOut,
        QStringLiteral("The instance did not answer within %1 ms").arg(ZentraCocoaRequests::replyTimeout().count()));
}

} // namespace

void ZentraCocoaRequests::setReplyTimeout(std::chrono::milliseconds timeout) {
    replyTimeoutMs = timeout.count();
}

std::chrono::milliseconds ZentraCocoaRequests::replyTimeout() {
    return std::chrono::milliseconds(replyTimeoutMs.load());
}

ZentraCocoaRequests::ZentraCocoaRequests(std::shared_ptr<ZentraCocoaOutbox> outbox) : fOutbox(std::move(outbox)) {}

qint64 ZentraCocoaRequests::start(QJsonObject message, ReplyHandler onReply, ChunkHandler onChunk) {
    qint64 requestId = 0;
    {
        std::lock_guard lock(fMutex);
        requestId = fNextId++;
        // Registered before the message is sent, since the reply may be handled on the worker
        // thread before send() returns here.
        fPending.insert(requestId, std::make_shared<Pending>(Pending{std::move(onReply), std::move(onChunk)}));
    }
    message.insert(wire::kRequestId, requestId);
    if (!fOutbox->send(message)) {
        // The entry may be gone already, for example when the session closed meanwhile; its
        // handler is then taken care of by whoever removed it.
        if (auto pending = take(requestId)) {
            failLater(std::move(pending->onReply), notConnected());
        }
        return requestId;
    }
    watch(requestId, replyTimeout());
    return requestId;
}

bool ZentraCocoaRequests::cancel(qint64 requestId, const ZentraCocoaError& error) {
    auto pending = take(requestId);
    if (!pending) {
        return false;
    }
    fOutbox->send(QJsonObject{{wire::kType, wire::kTransferCancel}, {wire::kRequestId, requestId}});
    // Posted rather than called, as cancel() may run on any thread and the handler belongs on the
    // worker thread.
    failLater(std::move(pending->onReply), error);
    return true;
}

bool ZentraCocoaRequests::isPending(qint64 requestId) const {
    std::lock_guard lock(fMutex);
    return fPending.contains(requestId);
}

void ZentraCocoaRequests::touch(qint64 requestId) {
    std::lock_guard lock(fMutex);
    if (const auto pending = fPending.value(requestId)) {
        // The timer already set is left as it is; checkTimeout() reads this time when it fires and
        // works out how long is left.
        pending->lastHeard = std::chrono::steady_clock::now();
    }
}

void ZentraCocoaRequests::watch(qint64 requestId, std::chrono::milliseconds delay) {
    // The weak pointer lets the object go while a timer is still waiting; the timer then does
    // nothing.
    ZentraCocoaWorkerThread::postAfter(static_cast<int>(delay.count()), [weakSelf = weak_from_this(), requestId] {
        if (const auto self = weakSelf.lock()) {
            self->checkTimeout(requestId);
        }
    });
}

// A request heard of within the time-out is looked at again when its time-out from then has passed.
void ZentraCocoaRequests::checkTimeout(qint64 requestId) {
    // Read again at each check, so a changed time-out also applies to requests already being
    // watched, once their timer fires.
    const auto timeout = replyTimeout();
    std::chrono::milliseconds left{0};
    {
        std::lock_guard lock(fMutex);
        const auto pending = fPending.value(requestId);
        if (!pending) {
            return;
        }
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                 pending->lastHeard);
        // With a time-out of 30000 ms and the last sign 12000 ms ago, 18000 ms are left, and the
        // next check comes after that.
        left = timeout - quiet;
    }
    if (left > std::chrono::milliseconds(0)) {
        watch(requestId, left);
        return;
    }
    ZentraCocoa::log(ZentraCocoaLogLevel::Warning,
                     QStringLiteral("Request %1 got no answer from the instance in time").arg(requestId));
    // Called without the lock, since cancel() takes it again. A reply that removed the request in
    // between makes this do nothing.
    cancel(requestId, timedOut());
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
        // Emptying the map in one step lets the handlers run without the lock; a request that a
        // handler starts goes into the new map and is not failed by this loop.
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
    // The shared pointer keeps the entry alive while its chunk handler runs, even if another
    // thread cancels the request meanwhile.
    std::shared_ptr<Pending> pending;
    {
        std::lock_guard lock(fMutex);
        pending = requestId ? fPending.value(*requestId) : nullptr;
        if (pending) {
            pending->lastHeard = std::chrono::steady_clock::now();
        }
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
    // Copied rather than moved out, because onBinary() may be running the chunk handler of this
    // same entry through its own pointer.
    return *pending;
}

} // namespace zentra
