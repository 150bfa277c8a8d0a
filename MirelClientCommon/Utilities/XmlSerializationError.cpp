#include "Utilities/XmlSerializationError.h"

namespace skyloom {

XmlSerializationError::XmlSerializationError(Kind kind, std::string payload, const std::string& description)
    : std::runtime_error(description), fKind(kind), fPayload(std::move(payload)) {}

XmlSerializationError XmlSerializationError::encodeFailed(const std::string& dataType) {
    return {Kind::EncodeFailed, dataType, "Encoding " + dataType + " as XML data failed"};
}

XmlSerializationError XmlSerializationError::decodeFailed(const std::string& errorMessage) {
    return {Kind::DecodeFailed, errorMessage, "Decoding from XML data failed: " + errorMessage};
}

} // namespace skyloom
