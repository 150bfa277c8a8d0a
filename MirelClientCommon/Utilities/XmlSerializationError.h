#pragma once

#include "Utilities/SerializationError.h"

#include <string>

namespace skyloom {

// A value that could not be turned into XML, or XML that could not be read.
class XmlSerializationError : public SerializationError {
public:
    static XmlSerializationError encodeFailed(const std::string& dataType);
    static XmlSerializationError decodeFailed(const std::string& errorMessage);

private:
    XmlSerializationError(Kind kind, std::string payload);
};

} // namespace skyloom
