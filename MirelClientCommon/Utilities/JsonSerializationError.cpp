#include "Utilities/JsonSerializationError.h"

namespace skyloom {

JsonSerializationError::JsonSerializationError(Kind kind, std::string payload, const std::string& description)
    : std::runtime_error(description), fKind(kind), fPayload(std::move(payload)) {}

JsonSerializationError JsonSerializationError::encodeFailed(const std::string& dataType) {
    return {Kind::EncodeFailed, dataType, "Encoding " + dataType + " as JSON data failed"};
}

JsonSerializationError JsonSerializationError::decodeFailed(const std::string& errorMessage) {
    return {Kind::DecodeFailed, errorMessage, "Decoding from JSON data failed: " + errorMessage};
}

} // namespace skyloom
