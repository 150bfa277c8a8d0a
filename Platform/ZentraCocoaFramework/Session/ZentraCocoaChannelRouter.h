#pragma once

#include "Session/ZentraCocoaWireProtocol.h"
#include "ZentraCocoaCustomChannel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>

#include <memory>
#include <mutex>

namespace zentra {

// Carries the custom channels of one connection: names them in the first message, delivers the instance's status
// changes and messages to every channel object of that identity, and closes the open ones when the connection ends.
//
// Threads: the worker thread drives it; isOpen may be asked from any thread. A mutex guards the channel list and
// the open set; channel handlers run without it.
class ZentraCocoaChannelRouter {
public:
    using Identity = QPair<QString, QString>;

    // At each connect: the channels to request, as the client holds them then.
    void prepare(const QList<std::shared_ptr<ZentraCocoaCustomChannel>>& channels);
    QJsonArray requestedChannels() const;

    void onStatus(const QJsonObject& message);
    void onMessage(const QJsonObject& message);
    void onMessage(const ZentraCocoaChannelMessage& message);
    void closeAll();

    bool isOpen(const QString& channelNamespace, const QString& name) const;

private:
    QList<std::shared_ptr<ZentraCocoaCustomChannel>> channelsOf(const Identity& identity) const;
    static std::optional<Identity> identityOf(const QJsonObject& message);

    mutable std::mutex fMutex;
    QList<std::shared_ptr<ZentraCocoaCustomChannel>> fChannels;
    QSet<Identity> fOpen;
};

} // namespace zentra
