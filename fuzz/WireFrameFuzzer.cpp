// A frame from the streaming instance as the client reads it: a text frame
// holding a control message (selector even) or a binary frame (selector odd),
// with the fields the client reads from either; a channel message read
// directly from its text is checked against what the JSON parser reads. A
// binary frame is also read as a display frame and its regions decoded into a
// head's picture.
#include "FuzzInput.h"

#include "Display/ZentraCocoaDisplayFrame.h"
#include "Display/ZentraCocoaRectCodec.h"
#include "Session/ZentraCocoaWireProtocol.h"

#include <QImage>

#include <QJsonObject>
#include <QString>

namespace {

using zentra::ZentraCocoaWireProtocol;

void readFields(const QJsonObject& message) {
    ZentraCocoaWireProtocol::typeOf(message);
    for (const auto& key : message.keys()) {
        const auto latin = key.toLatin1();
        const QLatin1String name(latin);
        ZentraCocoaWireProtocol::text(message, name);
        ZentraCocoaWireProtocol::integer(message, name);
        ZentraCocoaWireProtocol::boolean(message, name);
        ZentraCocoaWireProtocol::uint32(message, name);
        ZentraCocoaWireProtocol::bytes(message, name);
        ZentraCocoaWireProtocol::decodeHeads(message.value(key));
        ZentraCocoaWireProtocol::decodeItem(message.value(key));
    }
    ZentraCocoaWireProtocol::errorOf(message);
}

// Heads beyond this are read but not decoded: the picture alone would take most of the fuzzer's memory.
constexpr qint64 kMaxDecodedPixels = 1024 * 1024;

void decodeDisplayFrame(const zentra::ZentraCocoaBinaryMessage& message) {
    const auto frame = zentra::ZentraCocoaDisplayFrame::read(message);
    if (!frame || static_cast<qint64>(frame->size.width()) * frame->size.height() > kMaxDecodedPixels) {
        return;
    }
    QImage head(frame->size, QImage::Format_RGB32);
    for (const auto& region : frame->regions) {
        zentra::ZentraCocoaRectCodec::decode(frame->dataOf(region), region.length, region.codec, head, region.rect);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = skyloom::fuzz::FuzzInput::of(data, size);
    const auto frame = QByteArray::fromStdString(input.rest);
    if (input.selector % 2 == 0) {
        const auto text = QString::fromUtf8(frame);
        const auto message = ZentraCocoaWireProtocol::decode(text);
        if (message) {
            readFields(*message);
        }
        // A channel message read without the parser must be the one the parser reads.
        if (const auto direct = ZentraCocoaWireProtocol::decodePlainChannelMessage(text)) {
            const auto parsed = message && ZentraCocoaWireProtocol::typeOf(*message) == zentra::wire::kChannelMessage
                                    ? ZentraCocoaWireProtocol::channelMessageOf(*message)
                                    : std::nullopt;
            if (!parsed || parsed->channelNamespace != direct->channelNamespace || parsed->name != direct->name ||
                parsed->data != direct->data) {
                __builtin_trap();
            }
        }
    } else if (const auto message = ZentraCocoaWireProtocol::decodeBinary(frame)) {
        readFields(message->header);
        decodeDisplayFrame(*message);
    }
    return 0;
}
