#pragma once

#include "Session/ZentraCocoaWireProtocol.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>

namespace skyloom::simulator {

class StreamingInstanceSession;

// One area of an established session on the instance's side (display, devices, files): it names the control
// messages and binary kinds it handles, and answers through its session, which owns it.
//
// Threads: lives on the server's thread, as a child of its session.
class StreamingInstanceService : public QObject {
    Q_OBJECT
public:
    explicit StreamingInstanceService(StreamingInstanceSession* session);

    virtual QStringList handledMessageTypes() const = 0;
    virtual void onMessage(const QJsonObject& message) = 0;
    virtual QList<quint8> handledBinaryKinds() const { return {}; }
    virtual void onBinary(const zentra::ZentraCocoaBinaryMessage&) {}

protected:
    StreamingInstanceSession& session() const { return *fSession; }

private:
    StreamingInstanceSession* fSession;
};

} // namespace skyloom::simulator
