/*
 * Builds the errors of the two network steps, each holding a kind, a status code and the text made
 * from them.
 */
#include "Uploads/NetworkError.h"

#include <string>

namespace skyloom {

namespace {

// Text for what(): httpError with 403 gives "httpError(403)", the other kinds their bare name.
std::string describe(NetworkError::Kind kind, int statusCode) {
    switch (kind) {
    case NetworkError::Kind::httpError:
        return "httpError(" + std::to_string(statusCode) + ")";
    case NetworkError::Kind::requestFailed:
        return "requestFailed";
    case NetworkError::Kind::unknownError:
        return "unknownError";
    case NetworkError::Kind::decodingError:
        return "decodingError";
    }
    return {};
}

} // namespace

// describe is given the parameters, as the base class is initialised before fKind and fStatusCode.
NetworkError::NetworkError(Kind kind, int statusCode)
    : std::runtime_error(describe(kind, statusCode)), fKind(kind), fStatusCode(statusCode) {}

NetworkError NetworkError::httpError(int statusCode) {
    return NetworkError(Kind::httpError, statusCode);
}

// Status 0 keeps two errors of this kind equal, since operator== compares the code too.
NetworkError NetworkError::requestFailed() {
    return NetworkError(Kind::requestFailed, 0);
}

NetworkError NetworkError::unknownError() {
    return NetworkError(Kind::unknownError, 0);
}

NetworkError NetworkError::decodingError() {
    return NetworkError(Kind::decodingError, 0);
}

} // namespace skyloom
