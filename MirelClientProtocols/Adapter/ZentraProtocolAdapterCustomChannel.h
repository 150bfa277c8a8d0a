#pragma once

#include "Adapter/ProtocolCustomChannelDelegate.h"

#include "ZentraCocoaCustomChannel.h"

#include <QByteArray>

#include <memory>
#include <mutex>
#include <string>

namespace skyloom {

// The adapter's framework channel: turns the framework's status changes (0
// opened, 1 closed, any other code ignored) and incoming messages into calls
// on the channel delegate, with the identity read back from the framework
// object at that moment. An event of a channel that reads back without a
// namespace or name is dropped.
//
// The delegate is the viewer's and held weakly. The handlers installed on the
// framework base are stored in this object and only ever run while the
// framework holds it, so they refer to it directly and keep nothing alive.
//
// Threads: the handlers run on the framework's thread and call the delegate
// there; the delegate field is guarded by a mutex.
class ZentraProtocolAdapterCustomChannel : public zentra::ZentraCocoaCustomChannel {
public:
    ZentraProtocolAdapterCustomChannel(const std::string& channelNamespace, const std::string& name,
                                       std::weak_ptr<ProtocolCustomChannelDelegate> channelDelegate);
    // A channel without identity and delegate would be of no use.
    ZentraProtocolAdapterCustomChannel() = delete;

    std::shared_ptr<ProtocolCustomChannelDelegate> getChannelDelegate() const;
    void setChannelDelegate(std::weak_ptr<ProtocolCustomChannelDelegate> channelDelegate);

    void onChannelMessage(const QByteArray& message);
    void onChannelStatus(qint32 status);

private:
    mutable std::mutex fMutex;
    std::weak_ptr<ProtocolCustomChannelDelegate> channelDelegate;
};

} // namespace skyloom
