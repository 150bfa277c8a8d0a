/*
 * Both factories pass their text to the base class as the payload, along with the fixed "JSON";
 * the kind tells the two failures apart.
 */
#include "Utilities/JsonSerializationError.h"

namespace skyloom {

JsonSerializationError::JsonSerializationError(Kind kind, std::string payload)
    : SerializationError(kind, std::move(payload), "JSON") {}

JsonSerializationError JsonSerializationError::encodeFailed(const std::string& dataType) {
    return {Kind::EncodeFailed, dataType};
}

JsonSerializationError JsonSerializationError::decodeFailed(const std::string& errorMessage) {
    return {Kind::DecodeFailed, errorMessage};
}

} // namespace skyloom
