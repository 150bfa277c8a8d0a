#pragma once

#include <any>
#include <string>
#include <utility>

namespace skyloom {

// One named parameter of a navigation. The receiving page knows the type it
// expects under each name ("url": std::string, "errorModel":
// std::shared_ptr<ErrorViewModel>, "userLoginType": UserLoginType,
// "reconnect": bool) and reads it with std::any_cast.
struct NavParam {
    NavParam(std::string name, std::any value) : Name(std::move(name)), Value(std::move(value)) {}

    std::string Name;
    std::any Value;
};

} // namespace skyloom
