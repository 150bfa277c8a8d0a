#pragma once

#include "Session/ZentraCocoaWireProtocol.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace zentra {

// A part of a client that takes part in its connection (keyboard, pointer, smart card, idle warnings, display,
// devices, files, ...): it names the control messages and binary kinds it handles and hears when a connection opens
// and ends. Every call comes on the framework's worker thread.
class ZentraCocoaSessionPart {
public:
    virtual ~ZentraCocoaSessionPart() = default;

    virtual QStringList handledMessageTypes() const = 0;
    // The connection stands; welcome is the instance's accepting answer.
    virtual void onSessionOpened(const QJsonObject& welcome) = 0;
    virtual void onMessage(const QJsonObject& message) = 0;
    virtual void onSessionClosed() = 0;

    virtual QList<quint8> handledBinaryKinds() const { return {}; }
    virtual void onBinary(const ZentraCocoaBinaryMessage&) {}
};

} // namespace zentra
