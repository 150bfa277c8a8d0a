/*
 * Matches the connection's JSON messages to channel objects by identity, the pair of namespace and
 * name. prepare has to run first, as it fills the list that requests and deliveries are looked up
 * in. Status messages then maintain a separate set of open identities, which isOpen reads and
 * closeAll empties. Each delivery takes a snapshot of the matching channels under the mutex and
 * calls them after releasing it.
 */
#include "Session/ZentraCocoaChannelRouter.h"

#include "Session/ZentraCocoaWireProtocol.h"
#include "ZentraCocoa.h"

#include <utility>

namespace zentra {

// Replaces the previous list and forgets which identities were open, so nothing carries over from
// an earlier connection. Channels are kept only if they have both a namespace and a name, which
// lets requestedChannels dereference the two without checking.
void ZentraCocoaChannelRouter::prepare(const QList<std::shared_ptr<ZentraCocoaCustomChannel>>& channels) {
    std::lock_guard lock(fMutex);
    fChannels.clear();
    fOpen.clear();
    for (const auto& channel : channels) {
        if (!channel || !channel->getNamespace() || !channel->name()) {
            ZentraCocoa::log(ZentraCocoaLogLevel::Warning,
                             QStringLiteral("A custom channel without identity is skipped"));
            continue;
        }
        fChannels.append(channel);
    }
}

QJsonArray ZentraCocoaChannelRouter::requestedChannels() const {
    std::lock_guard lock(fMutex);
    QJsonArray requested;
    QSet<Identity> named;
    for (const auto& channel : fChannels) {
        const Identity identity{*channel->getNamespace(), *channel->name()};
        // Two channel objects with the same identity yield a single request; both still receive
        // what arrives, because channelsOf returns every match.
        if (named.contains(identity)) {
            continue;
        }
        named.insert(identity);
        requested.append(QJsonObject{{wire::kNamespace, identity.first}, {wire::kName, identity.second}});
    }
    return requested;
}

void ZentraCocoaChannelRouter::onStatus(const QJsonObject& message) {
    const auto identity = identityOf(message);
    const auto status = ZentraCocoaWireProtocol::integer(message, wire::kStatus);
    if (!identity || !status) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Warning, QStringLiteral("Unreadable channel status is dropped"));
        return;
    }
    {
        std::lock_guard lock(fMutex);
        // The set changes before delivery starts, so a channel that asks isOpen while handling the
        // status sees the new state. Any other status value leaves the set as it was but is still
        // delivered.
        if (*status == ZentraCocoaCustomChannel::StatusOpened) {
            fOpen.insert(*identity);
        } else if (*status == ZentraCocoaCustomChannel::StatusClosed) {
            fOpen.remove(*identity);
        }
    }
    ZentraCocoa::log(
        ZentraCocoaLogLevel::Info,
        QStringLiteral("Custom channel %1.%2 status %3").arg(identity->first, identity->second).arg(*status));
    for (const auto& channel : channelsOf(*identity)) {
        channel->deliverStatus(static_cast<qint32>(*status));
    }
}

void ZentraCocoaChannelRouter::onMessage(const QJsonObject& message) {
    const auto channelMessage = ZentraCocoaWireProtocol::channelMessageOf(message);
    if (!channelMessage) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Warning, QStringLiteral("Unreadable channel message is dropped"));
        return;
    }
    onMessage(*channelMessage);
}

void ZentraCocoaChannelRouter::onMessage(const ZentraCocoaChannelMessage& message) {
    const auto channels = channelsOf(Identity{message.channelNamespace, message.name});
    if (channels.isEmpty()) {
        ZentraCocoa::log(
            ZentraCocoaLogLevel::Warning,
            QStringLiteral("Message for unknown channel %1.%2 is dropped").arg(message.channelNamespace, message.name));
        return;
    }
    for (const auto& channel : channels) {
        channel->deliverMessage(message.data);
    }
}

void ZentraCocoaChannelRouter::closeAll() {
    QSet<Identity> open;
    {
        std::lock_guard lock(fMutex);
        // Taking the whole set at once makes these identities read as closed before the first
        // delivery, and keeps a second call from reporting the same closures again.
        open = std::exchange(fOpen, {});
    }
    for (const auto& identity : open) {
        for (const auto& channel : channelsOf(identity)) {
            channel->deliverStatus(ZentraCocoaCustomChannel::StatusClosed);
        }
    }
}

bool ZentraCocoaChannelRouter::isOpen(const QString& channelNamespace, const QString& name) const {
    std::lock_guard lock(fMutex);
    return fOpen.contains(Identity{channelNamespace, name});
}

// The returned pointers share ownership, so the channels survive a prepare that replaces the list
// during delivery. Callers must not hold fMutex, which is not recursive.
QList<std::shared_ptr<ZentraCocoaCustomChannel>> ZentraCocoaChannelRouter::channelsOf(const Identity& identity) const {
    std::lock_guard lock(fMutex);
    QList<std::shared_ptr<ZentraCocoaCustomChannel>> matching;
    for (const auto& channel : fChannels) {
        if (channel->getNamespace() == identity.first && channel->name() == identity.second) {
            matching.append(channel);
        }
    }
    return matching;
}

std::optional<ZentraCocoaChannelRouter::Identity> ZentraCocoaChannelRouter::identityOf(const QJsonObject& message) {
    const auto channelNamespace = ZentraCocoaWireProtocol::text(message, wire::kNamespace);
    const auto name = ZentraCocoaWireProtocol::text(message, wire::kName);
    if (!channelNamespace || !name) {
        return std::nullopt;
    }
    return Identity{*channelNamespace, *name};
}

} // namespace zentra
