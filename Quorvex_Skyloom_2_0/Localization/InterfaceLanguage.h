#pragma once

#include <string>

namespace skyloom {

// Puts the interface language in force for what the client does not draw with its own tables: dates and numbers
// that the windows format, and Qt's own dialogs (choosing a file, printing), whose texts come from Qt's
// translation catalogs. A language Qt has no catalog for leaves those dialogs in English. Main thread.
class InterfaceLanguage {
public:
    InterfaceLanguage() = delete;

    static void apply(const std::string& code);
};

} // namespace skyloom
