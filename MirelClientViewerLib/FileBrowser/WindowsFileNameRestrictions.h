#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>

namespace skyloom {

// The names a remote Windows storage cannot take: its reserved device names (whole name, same letter case), any name
// holding one of its forbidden characters, and "." and "..", which name a folder itself or its parent.
// Immutable: any thread.
class WindowsFileNameRestrictions {
public:
    WindowsFileNameRestrictions() = delete;

    static const std::set<std::string>& reservedNames();
    static const std::array<std::string_view, 9>& invalidCharacters();

    static bool containsInvalidCharacter(std::string_view name);
    static bool isInvalidName(std::string_view name);
};

} // namespace skyloom
