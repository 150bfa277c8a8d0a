#pragma once

#include "QuaselDataChannelMessages_types.h"
#include "QuaselJsonCodec.h"

#include <QByteArray>

#include <optional>

namespace skyloom::simulator {

// Data-channel messages as the agent sends and reads them: one Thrift structure per channel message, in the
// Thrift JSON protocol.
class QuaselThriftCodec {
public:
    QuaselThriftCodec() = delete;

    template <typename Message> static QByteArray encode(const Message& message) {
        const auto bytes = quasel::encodeJson(message);
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }

    // Absent when the bytes are not one such message (the reason is the decoder's, not logged: it may quote
    // the message).
    template <typename Message> static std::optional<Message> decode(const QByteArray& bytes) {
        try {
            return quasel::decodeJson<Message>(bytes.toStdString());
        } catch (const apache::thrift::TException&) {
            return std::nullopt;
        }
    }
};

} // namespace skyloom::simulator
