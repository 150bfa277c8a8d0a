#pragma once

#include <string>

namespace skyloom {

// A user-interface language: its lower-case code, its English name (by which
// it is looked up) and its name in itself, as a language list shows it so a
// user finds their own language whatever the current one is.
class LanguageEntity {
public:
    LanguageEntity(std::string code, std::string name, std::string ownName)
        : fCode(std::move(code)), fName(std::move(name)), fOwnName(std::move(ownName)) {}

    const std::string& code() const { return fCode; }
    const std::string& name() const { return fName; }
    const std::string& ownName() const { return fOwnName; }

private:
    std::string fCode;
    std::string fName;
    std::string fOwnName;
};

} // namespace skyloom
