#pragma once

#include <stdexcept>

namespace skyloom {

// The failure of the base64 text operations; compared by its kind.
class Base64Error : public std::runtime_error {
public:
    enum class Kind { EncodeFailed, DecodeFailed };

    static Base64Error encodeFailed() { return Base64Error(Kind::EncodeFailed); }
    static Base64Error decodeFailed() { return Base64Error(Kind::DecodeFailed); }

    Kind kind() const { return fKind; }
    bool operator==(const Base64Error& other) const { return fKind == other.fKind; }

private:
    explicit Base64Error(Kind kind);

    Kind fKind;
};

} // namespace skyloom
