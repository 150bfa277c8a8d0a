#pragma once

#include <thrift/protocol/TJSONProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <cstdint>
#include <memory>
#include <string>

// The wire form of the data-channel messages: one message per channel
// message, written with the Thrift JSON protocol onto a memory buffer.
namespace quasel {

template <class Message> std::string encodeJson(const Message& message) {
    const auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    apache::thrift::protocol::TJSONProtocol protocol(buffer);
    message.write(&protocol);
    return buffer->getBufferAsString();
}

// Throws apache::thrift::TException when the bytes are not one such message.
template <class Message> Message decodeJson(const std::string& bytes) {
    auto* data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(bytes.data()));
    const auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>(
        data, static_cast<std::uint32_t>(bytes.size()), apache::thrift::transport::TMemoryBuffer::COPY);
    apache::thrift::protocol::TJSONProtocol protocol(buffer);
    Message message;
    message.read(&protocol);
    return message;
}

} // namespace quasel
