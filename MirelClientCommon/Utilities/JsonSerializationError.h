#pragma once

#include "Utilities/SerializationError.h"

#include <string>

namespace skyloom {

// A value that could not be turned into JSON, or JSON that could not be read.
class JsonSerializationError : public SerializationError {
public:
    static JsonSerializationError encodeFailed(const std::string& dataType);
    static JsonSerializationError decodeFailed(const std::string& errorMessage);

private:
    JsonSerializationError(Kind kind, std::string payload);
};

} // namespace skyloom
