/*
 * Converts between user types and their two spellings through one constant table, by index from
 * type to text and by search from text to type.
 */
#include "Windows/UserType.h"

#include <array>
#include <utility>

namespace skyloom {

namespace {

struct UserTypeNames {
    UserType userType;
    const char* rawValue;
    const char* caseName;
};

constexpr std::array<UserTypeNames, 4> kNames{{
    {UserType::Administrator, "Administrator", "Administrator"},
    {UserType::Test, "TestUser", "Test"},
    {UserType::Template, "TemplateUser", "Template"},
    {UserType::Directory, "DirectoryUser", "Directory"},
}};

// Indexes by enumerator value, so the rows must keep the order of the enum: Template is 2 and
// picks the third row, "TemplateUser".
const UserTypeNames& namesOf(UserType userType) {
    return kNames[static_cast<std::size_t>(userType)];
}

} // namespace

std::string rawValue(UserType userType) {
    return namesOf(userType).rawValue;
}

std::string caseName(UserType userType) {
    return namesOf(userType).caseName;
}

std::optional<UserType> userTypeFromRawValue(std::string_view text) {
    for (const auto& names : kNames) {
        if (text == names.rawValue) {
            return names.userType;
        }
    }
    return std::nullopt;
}

} // namespace skyloom
