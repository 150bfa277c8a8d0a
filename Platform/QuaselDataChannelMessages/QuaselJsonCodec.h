#pragma once

#include "CheckedJsonProtocol.h"
#include "QuaselJsonProtocol.h"

#include <nlohmann/json.hpp>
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

namespace detail {

// Accepts any well-formed JSON value and builds nothing.
struct JsonAcceptor : nlohmann::json_sax<nlohmann::json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

// The library's number reader leaves its result unset when a value has no
// digits ("{\"tf\":}"), which would hand the message an arbitrary number or
// an invalid bool; such text is not JSON, so it is refused before reading.
// Bytes after the message stay ignored, as the library has always done.
inline bool startsWithWellFormedJson(const std::string& bytes) {
    JsonAcceptor acceptor;
    return nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &acceptor, nlohmann::json::input_format_t::json,
                                     /*strict=*/false);
}

// The library's writer, for what the direct writer does not take.
template <class Message> std::string encodeJsonWithLibrary(const Message& message) {
    const auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    apache::thrift::protocol::TJSONProtocol protocol(buffer);
    message.write(&protocol);
    return buffer->getBufferAsString();
}

// The library's reader behind the well-formedness check: decides on every message the direct reader leaves.
template <class Message> Message decodeJsonWithLibrary(const std::string& bytes) {
    using apache::thrift::protocol::TProtocolException;
    if (!startsWithWellFormedJson(bytes)) {
        throw TProtocolException(TProtocolException::INVALID_DATA, "the message is not well-formed JSON");
    }
    auto* data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(bytes.data()));
    const auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>(
        data, static_cast<std::uint32_t>(bytes.size()), apache::thrift::transport::TMemoryBuffer::COPY);
    CheckedJsonProtocol protocol(buffer);
    Message message;
    message.read(&protocol);
    return message;
}

} // namespace detail

// The same bytes as the library's JSON protocol writes.
template <class Message> std::string encodeJson(const Message& message) {
    std::string text;
    try {
        QuaselJsonProtocol protocol(text);
        message.write(&protocol);
        return text;
    } catch (const QuaselJsonProtocol::Unsupported&) {
        return detail::encodeJsonWithLibrary(message);
    }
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
    // The direct reader takes only well-formed text whose values the library would read alike; whatever it
    // leaves or refuses, including a message its own values make invalid, is decided by the library. Only a
    // collection larger than the message is refused at once: the library would try to make room for it.
    try {
        QuaselJsonProtocol protocol(std::string_view(bytes.data(), bytes.size()));
        Message message;
        message.read(&protocol);
        return message;
    } catch (const QuaselJsonProtocol::Oversized&) {
        throw;
    } catch (...) {
    }
    return detail::decodeJsonWithLibrary<Message>(bytes);
}

} // namespace quasel
