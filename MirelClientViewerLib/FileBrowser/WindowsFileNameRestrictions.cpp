/*
 * Checks a proposed name against two fixed tables, which are built once and returned by reference.
 * Exact matches with the dot names and reserved names are tried first, then a search for each
 * forbidden character anywhere in the name.
 */
#include "FileBrowser/WindowsFileNameRestrictions.h"

#include <algorithm>

namespace skyloom {

const std::set<std::string>& WindowsFileNameRestrictions::reservedNames() {
    static const std::set<std::string> names{"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                             "COM5", "COM6", "COM7", "COM8", "COM9", "COM0", "LPT1", "LPT2",
                                             "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "LPT0"};
    return names;
}

const std::array<std::string_view, 9>& WindowsFileNameRestrictions::invalidCharacters() {
    static constexpr std::array<std::string_view, 9> characters{"<", ">", ":", "\"", "/", "\\", "|", "?", "*"};
    return characters;
}

bool WindowsFileNameRestrictions::containsInvalidCharacter(std::string_view name) {
    // Every forbidden character is ASCII, so a byte search never matches inside a multi-byte character.
    return std::any_of(invalidCharacters().begin(), invalidCharacters().end(),
                       [&](std::string_view character) { return name.find(character) != std::string_view::npos; });
}

// For example, "NUL" is refused as a reserved name and "a:b" for its colon, while "COM10" passes
// because only whole names match. An empty name matches nothing and returns false.
bool WindowsFileNameRestrictions::isInvalidName(std::string_view name) {
    return name == "." || name == ".." || reservedNames().contains(std::string(name)) || containsInvalidCharacter(name);
}

} // namespace skyloom
