#pragma once

#include <optional>
#include <string>

namespace skyloom {

// Why a session could not start, when the user can do something about it, as the failed start's message carries it:
// the instance refused the session (its sign-in is no longer valid, so trying again cannot help), the instance could
// not be reached (the network, most likely), or the instance or a gateway in front of it answered the connection
// with an HTTP error status (the network works; that side fails). Other failures carry no message.
namespace viewer_start_failure {

inline constexpr const char* sessionRefused = "SessionRefusedByInstance";
inline constexpr const char* instanceUnreachable = "InstanceUnreachable";
inline constexpr const char* instanceAnsweredWithError = "InstanceAnsweredWithError";

// The kind of a connect failure described as the adapter describes it ("ConnectFailed: <code> <message>").
std::optional<std::string> classify(const std::string& reason);

} // namespace viewer_start_failure
} // namespace skyloom
