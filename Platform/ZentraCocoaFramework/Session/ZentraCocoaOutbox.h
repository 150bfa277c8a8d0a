#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <functional>
#include <mutex>

namespace zentra {

class ZentraCocoaConnection;

// The way out of a client's parts: hands a control message to the connection when one stands. Any thread may send;
// the message is written on the worker thread, in the order sent.
//
// Threads: the attached connection and its open flag are guarded by a mutex; the connection attaches, opens,
// closes and detaches itself on the worker thread.
class ZentraCocoaOutbox {
public:
    // True when the message was handed to a standing connection.
    bool send(const QJsonObject& message);
    // The same for a binary frame; text and binary frames leave in the order sent. onWritten, when given, runs on the
    // worker thread once the socket has written the whole frame out; it never runs when the connection ends first.
    bool sendBinary(const QByteArray& frame, std::function<void()> onWritten = nullptr);

    void attach(ZentraCocoaConnection* connection);
    void detach();
    void setOpen(bool open);

private:
    bool post(std::function<void(ZentraCocoaConnection*)> task);

    std::mutex fMutex;
    ZentraCocoaConnection* fConnection = nullptr;
    bool fOpen = false;
};

} // namespace zentra
