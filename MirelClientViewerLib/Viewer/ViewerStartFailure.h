#pragma once

#include <optional>
#include <string>

namespace skyloom {

// Why a session could not start, when the user can do something about it, as the failed start's message carries it:
// the instance refused the session (its sign-in is no longer valid, so trying again cannot help), or the instance
// could not be reached. Other failures carry no message.
namespace viewer_start_failure {

inline constexpr const char* sessionRefused = "SessionRefusedByInstance";
inline constexpr const char* instanceUnreachable = "InstanceUnreachable";

// The kind of a connect failure described as the adapter describes it ("ConnectFailed: <code> <message>").
std::optional<std::string> classify(const std::string& reason);

} // namespace viewer_start_failure
} // namespace skyloom
