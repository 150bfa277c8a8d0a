#pragma once

#include <string>

namespace skyloom {

// A user-interface language: its lower-case code and its English name.
class LanguageEntity {
public:
    LanguageEntity(std::string code, std::string name) : fCode(std::move(code)), fName(std::move(name)) {}

    const std::string& code() const { return fCode; }
    const std::string& name() const { return fName; }

private:
    std::string fCode;
    std::string fName;
};

} // namespace skyloom
