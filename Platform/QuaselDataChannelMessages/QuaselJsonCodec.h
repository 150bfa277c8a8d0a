#pragma once

#include "CheckedJsonProtocol.h"

#include <thrift/protocol/TJSONProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>

#include <cstdint>
#include <memory>
#include <string>

// The wire form of the data-channel messages: one message per channel
// message, written with the Thrift JSON protocol onto a memory buffer.
namespace quasel {

// Far above any message the agent sends; a larger one is refused unread.
inline constexpr std::size_t kMaximumMessageSize = 4 * 1024 * 1024;

template <class Message> std::string encodeJson(const Message& message) {
    const auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    apache::thrift::protocol::TJSONProtocol protocol(buffer);
    message.write(&protocol);
    return buffer->getBufferAsString();
}

// Throws apache::thrift::TException when the bytes are not one such message.
template <class Message> Message decodeJson(const std::string& bytes) {
    using apache::thrift::protocol::TProtocolException;
    if (bytes.empty()) {
        throw TProtocolException(TProtocolException::INVALID_DATA, "the message is empty");
    }
    if (bytes.size() > kMaximumMessageSize) {
        throw TProtocolException(TProtocolException::SIZE_LIMIT, "the message is too large");
    }
    auto* data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(bytes.data()));
    const auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>(
        data, static_cast<std::uint32_t>(bytes.size()), apache::thrift::transport::TMemoryBuffer::COPY);
    CheckedJsonProtocol protocol(buffer);
    Message message;
    message.read(&protocol);
    return message;
}

} // namespace quasel
