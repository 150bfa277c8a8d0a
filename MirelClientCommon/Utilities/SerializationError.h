#pragma once

#include <stdexcept>
#include <string>

namespace skyloom {

// The two ways turning a value into a data format, or data into a value, can
// fail; JsonSerializationError and XmlSerializationError name the format.
class SerializationError : public std::runtime_error {
public:
    enum class Kind { EncodeFailed, DecodeFailed };

    Kind kind() const { return fKind; }
    // The data-type text of EncodeFailed, the error message of DecodeFailed.
    const std::string& payload() const { return fPayload; }

protected:
    // `format` as the descriptions name it: "JSON", "XML".
    SerializationError(Kind kind, std::string payload, const std::string& format);

private:
    Kind fKind;
    std::string fPayload;
};

} // namespace skyloom
