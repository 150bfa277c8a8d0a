#pragma once

#include <thrift/protocol/TJSONProtocol.h>
#include <thrift/protocol/TProtocolException.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace quasel {

// The Thrift JSON protocol for reading what a peer sent. The library's own
// byte reader asserts that the number fits a byte, so a peer could abort the
// process with a skipped "i8" field of 300; this one refuses the message.
class CheckedJsonProtocol
    : public apache::thrift::protocol::TVirtualProtocol<CheckedJsonProtocol, apache::thrift::protocol::TJSONProtocol> {
public:
    explicit CheckedJsonProtocol(std::shared_ptr<apache::thrift::transport::TTransport> transport)
        : TVirtualProtocol(std::move(transport)) {}

    uint32_t readByte(int8_t& byte) {
        std::int16_t wide = 0;
        const auto read = TJSONProtocol::readI16(wide);
        if (wide < std::numeric_limits<int8_t>::min() || wide > std::numeric_limits<int8_t>::max()) {
            throw apache::thrift::protocol::TProtocolException(
                apache::thrift::protocol::TProtocolException::INVALID_DATA,
                "a byte field holds a number outside -128...127");
        }
        byte = static_cast<int8_t>(wide);
        return read;
    }
};

} // namespace quasel
