#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace zentra {

class ZentraCocoaConnection;

// The way out of a client's parts: hands a control message to the connection when one stands. Any thread may send;
// the message is written on the worker thread, in the order sent. A control message is encoded on the sender's
// thread, so that the worker only writes it. Messages sent while earlier ones still wait for the worker join them:
// the worker is woken once for all of them rather than once for each.
//
// Threads: the attached connection, its open flag, its session and the waiting messages are guarded by a mutex; the
// connection attaches, opens, closes and detaches itself on the worker thread.
class ZentraCocoaOutbox {
public:
    // True when the message was handed to a standing connection.
    bool send(const QJsonObject& message);
    // The same for a message its sender has encoded already; the type names it in log lines.
    bool sendText(QString text, QString type);
    // The same for a binary frame; text and binary frames leave in the order sent. onWritten, when given, runs on the
    // worker thread once the socket has written the whole frame out; it never runs when the connection ends first.
    bool sendBinary(const QByteArray& frame, std::function<void()> onWritten = nullptr);
    // Sends the release of a key or button whose press the instance heard, as send() does. A release is owed to the
    // session the outbox served last, whose next connection sends it before anything else (ZentraCocoaOwedReleases),
    // when no connection stands, and when the connection ends before the instance has shown that it read it (a
    // network gone silent swallows what is written into it without a word).
    bool sendRelease(const QJsonObject& message);
    // True while messages that someone waits for (any but frame acknowledgements: input, channel messages,
    // requests) wait for the worker to write them.
    bool hasAwaitedMessages() const;
    // True while a connection stands.
    bool isOpen() const;
    // How many more bytes a bulk sender may hand over now, on the worker thread (ZentraCocoaConnection::bulkRoom);
    // none while no connection stands.
    std::optional<qint64> bulkRoom() const;
    // Runs onRoom on the worker thread once the connection may have room again (ZentraCocoaConnection::whenBulkRoom);
    // false, and onRoom never runs, while no connection stands.
    bool whenBulkRoom(std::function<void()> onRoom);

    void attach(ZentraCocoaConnection* connection);
    void detach();
    // The connection stands, for the session of the id.
    void open(const QString& sessionId);
    void close();

private:
    using Task = std::function<void(ZentraCocoaConnection*)>;
    // A task waiting for the worker, with the bytes it writes and the release it writes, if it writes one.
    struct Waiting {
        Task task;
        qint64 bytes = 0;
        std::optional<QJsonObject> release;
    };

    bool post(Task task, qint64 bytes, bool awaited = false, std::optional<QJsonObject> release = std::nullopt);
    // Owes the session the releases of the tasks that will not run; with the lock held.
    void oweReleasesOf(const std::vector<Waiting>& dropped);
    // Runs, on the worker thread, the messages waiting for the connection they were sent to.
    void deliver(ZentraCocoaConnection* connection);

    mutable std::mutex fMutex;
    ZentraCocoaConnection* fConnection = nullptr;
    bool fOpen = false;
    // The session of the connection that stood last.
    QString fSessionId;
    std::vector<Waiting> fWaiting;
    qint64 fWaitingBytes = 0;
    int fAwaited = 0;
};

} // namespace zentra
