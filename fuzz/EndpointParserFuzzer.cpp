// The connection URLs of a session as the portal hands them over: the first
// line is the gateway URL, the rest the QUIC URL; the selector picks the
// transport.
#include "FuzzInput.h"

#include "Session/SkyloomEndpointParser.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = skyloom::fuzz::FuzzInput::of(data, size);
    const auto [endPoint, quicEndpoint] = input.twoLines();
    const auto transport = input.selector % 2 == 0 ? skyloom::TransportType::TCP : skyloom::TransportType::UDP;
    try {
        skyloom::SkyloomEndpointParser().parse(endPoint, transport, quicEndpoint);
    } catch (const std::exception&) {
    }
    return 0;
}
