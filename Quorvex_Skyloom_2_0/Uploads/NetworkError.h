#pragma once

#include <stdexcept>

namespace skyloom {

// How a presigned request or a form upload failed. Two errors are equal when
// they are the same kind and, for httpError, carry the same status code.
class NetworkError : public std::runtime_error {
public:
    enum class Kind { httpError, requestFailed, unknownError, decodingError };

    static NetworkError httpError(int statusCode);
    static NetworkError requestFailed();
    static NetworkError unknownError();
    static NetworkError decodingError();

    Kind kind() const { return fKind; }
    // The HTTP status of an httpError; 0 for the other kinds.
    int statusCode() const { return fStatusCode; }

    bool operator==(const NetworkError& other) const {
        return fKind == other.fKind && fStatusCode == other.fStatusCode;
    }

private:
    NetworkError(Kind kind, int statusCode);

    Kind fKind;
    int fStatusCode;
};

} // namespace skyloom
