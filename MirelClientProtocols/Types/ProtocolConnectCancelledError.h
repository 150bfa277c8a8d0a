#pragma once

#include <stdexcept>

namespace skyloom {

// The failure of a connect that the user stopped by closing the session: no
// further attempt, retry or fallback is made after the close.
class ProtocolConnectCancelledError : public std::runtime_error {
public:
    ProtocolConnectCancelledError() : std::runtime_error("The connect was cancelled because the session was closed") {}
};

} // namespace skyloom
