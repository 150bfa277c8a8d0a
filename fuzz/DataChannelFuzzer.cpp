// A server message on the data channel, as an instance's agent sends it, read
// and routed the way the client does (without a session to answer).
#include "DataChannel/ServerMessageRoute.h"
#include "QuaselJsonCodec.h"
#include "QuaselMessageDescriptions.h"

#include <thrift/TApplicationException.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto message = quasel::decodeJson<quasel::ServerMessage>(bytes);
        if (!message.__isset.messageType) {
            return 0;
        }
        const auto* route = skyloom::ServerMessageRoute::of(message.messageType);
        if (route && route->isPresent(message)) {
            route->detail(message);
        }
        quasel::to_string(message.messageType);
    } catch (const apache::thrift::TException&) {
    } catch (const std::exception&) {
    }
    return 0;
}
