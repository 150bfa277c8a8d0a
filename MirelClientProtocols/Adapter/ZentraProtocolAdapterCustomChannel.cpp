/*
 * Relays the events of one framework channel to the viewer's delegate. The constructor stores the
 * identity in the framework base and installs two handlers, which forward to onChannelMessage()
 * and onChannelStatus(). Both read the identity back, take a strong reference to the delegate and
 * call it with the mutex released.
 */
#include "Adapter/ZentraProtocolAdapterCustomChannel.h"

#include "Logging/LogManager.h"

#include <optional>
#include <utility>

namespace skyloom {

namespace {

struct ChannelIdentity {
    std::string channelNamespace;
    std::string name;
};

// Presence is what counts: a namespace or name that is set but empty still yields an identity.
std::optional<ChannelIdentity> identityOf(const zentra::ZentraCocoaCustomChannel& channel) {
    const auto channelNamespace = channel.getNamespace();
    if (!channelNamespace) {
        return std::nullopt;
    }
    const auto name = channel.name();
    if (!name) {
        return std::nullopt;
    }
    return ChannelIdentity{channelNamespace->toStdString(), name->toStdString()};
}

} // namespace

ZentraProtocolAdapterCustomChannel::ZentraProtocolAdapterCustomChannel(
    const std::string& channelNamespace, const std::string& name,
    std::weak_ptr<ProtocolCustomChannelDelegate> channelDelegate)
    : channelDelegate(std::move(channelDelegate)) {
    setNamespace(QString::fromStdString(channelNamespace));
    setName(QString::fromStdString(name));
    setMessageHandler([this](const QByteArray& message) { onChannelMessage(message); });
    setStatusHandler([this](qint32 status) { onChannelStatus(status); });
}

// The strong reference keeps the delegate alive through the call that follows. The lock ends on
// return, so a delegate may call setChannelDelegate() from inside its callback without a deadlock.
// Null once the delegate is gone.
std::shared_ptr<ProtocolCustomChannelDelegate> ZentraProtocolAdapterCustomChannel::getChannelDelegate() const {
    std::lock_guard lock(fMutex);
    return channelDelegate.lock();
}

void ZentraProtocolAdapterCustomChannel::setChannelDelegate(
    std::weak_ptr<ProtocolCustomChannelDelegate> newChannelDelegate) {
    std::lock_guard lock(fMutex);
    channelDelegate = std::move(newChannelDelegate);
}

// A message over the channels' limit is dropped before it is copied for the delegate.
void ZentraProtocolAdapterCustomChannel::onChannelMessage(const QByteArray& message) {
    const auto identity = identityOf(*this);
    const auto delegate = getChannelDelegate();
    if (!identity || !delegate) {
        return;
    }
    // The limit is inclusive: a message of exactly kMaxMessageSize bytes is delivered. An
    // oversized message without an identity or delegate has already returned above, so it leaves
    // no warning.
    if (message.size() > kMaxMessageSize) {
        LOG_WARNING(LogManager::defaultLogger(), "A message of {} bytes on channel {}.{} is over the limit and dropped",
                    message.size(), identity->channelNamespace, identity->name);
        return;
    }
    delegate->onReceivedCustomChannelMessage(identity->channelNamespace, identity->name,
                                             std::vector<std::uint8_t>(message.begin(), message.end()));
}

void ZentraProtocolAdapterCustomChannel::onChannelStatus(qint32 status) {
    const auto identity = identityOf(*this);
    const auto delegate = getChannelDelegate();
    if (!identity || !delegate) {
        return;
    }
    if (status == StatusOpened) {
        delegate->onCustomChannelOpened(identity->channelNamespace, identity->name);
    } else if (status == StatusClosed) {
        delegate->onCustomChannelClosed(identity->channelNamespace, identity->name);
    }
}

} // namespace skyloom
