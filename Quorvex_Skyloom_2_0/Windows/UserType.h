#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skyloom {

// The four ways to log on to an image builder's instance.
enum class UserType { Administrator, Test, Template, Directory };

// "Administrator", "TestUser", "TemplateUser", "DirectoryUser".
std::string rawValue(UserType userType);
// The case name as log lines give it ("Administrator", "Test", "Template", "Directory").
std::string caseName(UserType userType);
// Exactly one of the four raw values, case-sensitive; none for any other text.
std::optional<UserType> userTypeFromRawValue(std::string_view text);

} // namespace skyloom
