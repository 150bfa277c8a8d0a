#pragma once

#include "QuaselDataChannelMessages_types.h"

#include <QByteArray>

#include <thrift/protocol/TJSONProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <memory>
#include <optional>

namespace skyloom::simulator {

// Data-channel messages as the agent sends and reads them: one Thrift structure per channel message, in the
// Thrift JSON protocol.
class QuaselThriftCodec {
public:
    QuaselThriftCodec() = delete;

    template <typename Message> static QByteArray encode(const Message& message) {
        auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
        apache::thrift::protocol::TJSONProtocol protocol(buffer);
        message.write(&protocol);
        const auto bytes = buffer->getBufferAsString();
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }

    // Absent when the bytes are not one such message (the reason is the decoder's, not logged: it may quote
    // the message).
    template <typename Message> static std::optional<Message> decode(const QByteArray& bytes) {
        try {
            auto copy = bytes;
            auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>(
                reinterpret_cast<uint8_t*>(copy.data()), static_cast<uint32_t>(copy.size()),
                apache::thrift::transport::TMemoryBuffer::COPY);
            apache::thrift::protocol::TJSONProtocol protocol(buffer);
            Message message;
            message.read(&protocol);
            return message;
        } catch (const apache::thrift::TException&) {
            return std::nullopt;
        }
    }
};

} // namespace skyloom::simulator
