#pragma once

#include <stdexcept>
#include <string>

namespace skyloom {

// The two ways turning a value into XML, or XML into a value, can fail.
class XmlSerializationError : public std::runtime_error {
public:
    enum class Kind { EncodeFailed, DecodeFailed };

    static XmlSerializationError encodeFailed(const std::string& dataType);
    static XmlSerializationError decodeFailed(const std::string& errorMessage);

    Kind kind() const { return fKind; }
    // The data-type text of EncodeFailed, the error message of DecodeFailed.
    const std::string& payload() const { return fPayload; }

private:
    XmlSerializationError(Kind kind, std::string payload, const std::string& description);

    Kind fKind;
    std::string fPayload;
};

} // namespace skyloom
