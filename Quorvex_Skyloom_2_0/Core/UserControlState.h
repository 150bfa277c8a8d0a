#pragma once

#include <string_view>

namespace skyloom {

// Where the user stands in the instance's logon flow.
enum class UserControlState { LoggedOut, LoggingIn, Streaming };

// The case name: "LoggedOut", "LoggingIn", "Streaming".
constexpr std::string_view userControlStateName(UserControlState state) {
    switch (state) {
    case UserControlState::LoggedOut:
        return "LoggedOut";
    case UserControlState::LoggingIn:
        return "LoggingIn";
    case UserControlState::Streaming:
        return "Streaming";
    }
    return "";
}

} // namespace skyloom
