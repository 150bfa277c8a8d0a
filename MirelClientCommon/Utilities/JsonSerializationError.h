#pragma once

#include <stdexcept>
#include <string>

namespace skyloom {

// The two ways turning a model into JSON, or JSON into a model, can fail.
class JsonSerializationError : public std::runtime_error {
public:
    enum class Kind { EncodeFailed, DecodeFailed };

    static JsonSerializationError encodeFailed(const std::string& dataType);
    static JsonSerializationError decodeFailed(const std::string& errorMessage);

    Kind kind() const { return fKind; }
    // The data-type text of EncodeFailed, the error message of DecodeFailed.
    const std::string& payload() const { return fPayload; }

private:
    JsonSerializationError(Kind kind, std::string payload, const std::string& description);

    Kind fKind;
    std::string fPayload;
};

} // namespace skyloom
