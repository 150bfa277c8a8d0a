/*
 * Builds the exception's message from kind, payload and format; the format survives only there.
 */
#include "Utilities/SerializationError.h"

namespace skyloom {

namespace {
std::string describe(SerializationError::Kind kind, const std::string& payload, const std::string& format) {
    if (kind == SerializationError::Kind::EncodeFailed) {
        return "Encoding " + payload + " as " + format + " data failed";
    }
    return "Decoding from " + format + " data failed: " + payload;
}
} // namespace

// The base class is initialised first, so describe reads the payload before it is moved.
SerializationError::SerializationError(Kind kind, std::string payload, const std::string& format)
    : std::runtime_error(describe(kind, payload, format)), fKind(kind), fPayload(std::move(payload)) {}

} // namespace skyloom
