/*
 * Holds a channel's identity and its two handlers behind one mutex, so that any thread may change
 * them while the worker delivers. Delivery copies the handler under the lock and calls the copy
 * after releasing it.
 */
#include "ZentraCocoaCustomChannel.h"

namespace zentra {

std::optional<QString> ZentraCocoaCustomChannel::getNamespace() const {
    std::lock_guard lock(fMutex);
    return fNamespace;
}

void ZentraCocoaCustomChannel::setNamespace(const QString& channelNamespace) {
    std::lock_guard lock(fMutex);
    fNamespace = channelNamespace;
}

std::optional<QString> ZentraCocoaCustomChannel::name() const {
    std::lock_guard lock(fMutex);
    return fName;
}

void ZentraCocoaCustomChannel::setName(const QString& name) {
    std::lock_guard lock(fMutex);
    fName = name;
}

void ZentraCocoaCustomChannel::setMessageHandler(MessageHandler handler) {
    // Replaces the earlier handler; an empty one turns delivery off. A delivery that has already
    // taken its copy still finishes with the old handler.
    std::lock_guard lock(fMutex);
    fMessageHandler = std::move(handler);
}

void ZentraCocoaCustomChannel::setStatusHandler(StatusHandler handler) {
    std::lock_guard lock(fMutex);
    fStatusHandler = std::move(handler);
}

// The handler is copied out so that it runs without the lock: it may call back into this channel.
void ZentraCocoaCustomChannel::deliverMessage(const QByteArray& message) const {
    MessageHandler handler;
    {
        std::lock_guard lock(fMutex);
        handler = fMessageHandler;
    }
    // Without a handler the message is dropped, not kept for one installed later.
    if (handler) {
        handler(message);
    }
}

void ZentraCocoaCustomChannel::deliverStatus(qint32 status) const {
    StatusHandler handler;
    {
        std::lock_guard lock(fMutex);
        handler = fStatusHandler;
    }
    if (handler) {
        handler(status);
    }
}

} // namespace zentra
