/*
 * Builds the two XML errors through named factories, which pair a kind with its payload and hand
 * the format name "XML" to the base class.
 */
#include "Utilities/XmlSerializationError.h"

namespace skyloom {

XmlSerializationError::XmlSerializationError(Kind kind, std::string payload)
    : SerializationError(kind, std::move(payload), "XML") {}

XmlSerializationError XmlSerializationError::encodeFailed(const std::string& dataType) {
    return {Kind::EncodeFailed, dataType};
}

XmlSerializationError XmlSerializationError::decodeFailed(const std::string& errorMessage) {
    return {Kind::DecodeFailed, errorMessage};
}

} // namespace skyloom
