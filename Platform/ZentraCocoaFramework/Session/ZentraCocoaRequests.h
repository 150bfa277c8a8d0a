#pragma once

#include "Session/ZentraCocoaSessionPart.h"
#include "ZentraCocoaError.h"

#include <QHash>
#include <QJsonObject>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zentra {

class ZentraCocoaOutbox;

// The requests of a client that the instance answers with one reply each (printing, remote storage). Every request
// gets a number of its own, and its reply handler runs exactly once, on the worker thread and never inside the
// caller's call: with the instance's reply, with the error of a cancel, with NotConnected when no connection stands
// or the connection ends first, or with TimedOut when nothing was heard of the request for the reply time-out (a
// stalled instance; the instance is then told to stop sending). A file chunk received for the request, or one of
// its own that the socket took (touch), starts the time-out again. File chunks of a pending request go to its chunk
// handler; chunks of a request that is no longer pending are dropped.
//
// Threads: start and cancel may be called from any thread; a mutex guards the pending requests, and handlers run on
// the worker thread without it.
class ZentraCocoaRequests : public ZentraCocoaSessionPart, public std::enable_shared_from_this<ZentraCocoaRequests> {
public:
    static constexpr std::chrono::milliseconds kDefaultReplyTimeout = std::chrono::seconds(30);

    // The reply time-out of every client in the process; tests shorten it.
    static void setReplyTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds replyTimeout();

    using ReplyHandler = std::function<void(const std::optional<ZentraCocoaError>& error, const QJsonObject& reply)>;
    // An error ends the request with that error, and the instance is told to stop sending.
    using ChunkHandler = std::function<std::optional<ZentraCocoaError>(const ZentraCocoaBinaryMessage& chunk)>;

    explicit ZentraCocoaRequests(std::shared_ptr<ZentraCocoaOutbox> outbox);

    // Sends the message with a new requestId and returns that id.
    qint64 start(QJsonObject message, ReplyHandler onReply, ChunkHandler onChunk = nullptr);
    // Ends a pending request with the error and tells the instance to stop sending its bytes. False when the request
    // is no longer pending.
    bool cancel(qint64 requestId, const ZentraCocoaError& error);
    bool isPending(qint64 requestId) const;
    // The request is still under way: its time-out starts again.
    void touch(qint64 requestId);

    QStringList handledMessageTypes() const override;
    void onSessionOpened(const QJsonObject& welcome) override;
    void onMessage(const QJsonObject& message) override;
    void onSessionClosed() override;
    QList<quint8> handledBinaryKinds() const override;
    void onBinary(const ZentraCocoaBinaryMessage& message) override;

    // Runs the handler with the error on the worker thread, after the caller's call has returned.
    static void failLater(ReplyHandler handler, const ZentraCocoaError& error);

private:
    struct Pending {
        ReplyHandler onReply;
        ChunkHandler onChunk;
        std::chrono::steady_clock::time_point lastHeard = std::chrono::steady_clock::now();
    };

    std::optional<Pending> take(qint64 requestId);
    void watch(qint64 requestId, std::chrono::milliseconds delay);
    void checkTimeout(qint64 requestId);

    std::shared_ptr<ZentraCocoaOutbox> fOutbox;
    mutable std::mutex fMutex;
    qint64 fNextId = 1;
    QHash<qint64, std::shared_ptr<Pending>> fPending;
};

} // namespace zentra
