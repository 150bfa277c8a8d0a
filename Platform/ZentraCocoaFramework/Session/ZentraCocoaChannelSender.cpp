/*
 * Passes a small message straight to the outbox and queues a large one, which pump cuts into parts
 * as the outbox reports room. A small message also queues while others wait, so messages keep
 * their order. One mutex covers both the queue and the sending.
 */
#include "Session/ZentraCocoaChannelSender.h"

#include "Session/ZentraCocoaOutbox.h"
#include "Session/ZentraCocoaWireProtocol.h"
#include "Session/ZentraCocoaWorkerThread.h"
#include "ZentraCocoa.h"

#include <QJsonObject>

#include <utility>

namespace zentra {

namespace {

// A part in base64, with room for its names and fields.
constexpr qint64 kPartWireBytes = (ZentraCocoaChannelSender::kPartBytes + 2) / 3 * 4 + 512;

} // namespace

ZentraCocoaChannelSender::ZentraCocoaChannelSender(std::shared_ptr<ZentraCocoaOutbox> outbox)
    : fOutbox(std::move(outbox)) {}

bool ZentraCocoaChannelSender::send(const QString& channelNamespace, const QString& name, const QByteArray& message) {
    std::lock_guard lock(fMutex);
    if (fWaiting.empty() && message.size() <= kPartBytes) {
        static const QString type(wire::kChannelMessage);
        return fOutbox->sendText(ZentraCocoaWireProtocol::encodeChannelMessage(channelNamespace, name, message), type);
    }
    if (!fOutbox->isOpen()) {
        return false;
    }
    fWaiting.push_back({channelNamespace, name, message});
    // Only the message that makes the queue non-empty posts a pump; later ones are taken by the
    // pump already pending. True means accepted, as the queue is still dropped if the connection
    // ends.
    if (fWaiting.size() == 1) {
        ZentraCocoaWorkerThread::post([self = shared_from_this()] { self->pump(); });
    }
    return true;
}

void ZentraCocoaChannelSender::pump() {
    std::lock_guard lock(fMutex);
    while (!fWaiting.empty()) {
        const auto room = fOutbox->bulkRoom();
        if (!room) {
            ZentraCocoa::log(ZentraCocoaLogLevel::Warning,
                             QStringLiteral("%1 channel messages dropped: the connection ended").arg(fWaiting.size()));
            fWaiting.clear();
            return;
        }
        // Room for a full part is required even when a shorter rest is next. If no callback can be
        // registered, the queue is emptied: left filled, it would keep send from ever posting
        // another pump.
        if (*room < kPartWireBytes) {
            if (!fOutbox->whenBulkRoom([self = shared_from_this()] { self->pump(); })) {
                fWaiting.clear();
            }
            return;
        }
        if (!sendNext()) {
            fWaiting.clear();
            return;
        }
    }
}

bool ZentraCocoaChannelSender::sendNext() {
    auto& waiting = fWaiting.front();
    const auto rest = waiting.message.size() - waiting.sent;
    const auto part = waiting.message.mid(waiting.sent, std::min(rest, kPartBytes));
    waiting.sent += part.size();
    // A message of two and a half parts goes as two kChannelMessagePart and a closing
    // kChannelMessage with the half; one of exactly two parts goes as one of each.
    if (waiting.sent < waiting.message.size()) {
        return fOutbox->send(QJsonObject{{wire::kType, wire::kChannelMessagePart},
                                         {wire::kNamespace, waiting.channelNamespace},
                                         {wire::kName, waiting.name},
                                         {wire::kData, ZentraCocoaWireProtocol::encodeBytes(part)}});
    }
    static const QString type(wire::kChannelMessage);
    const bool sent = fOutbox->sendText(
        ZentraCocoaWireProtocol::encodeChannelMessage(waiting.channelNamespace, waiting.name, part), type);
    fWaiting.pop_front();
    return sent;
}

} // namespace zentra
