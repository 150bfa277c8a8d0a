#include "Localization/LocalizationUtility.h"

#include "Constants/K.h"

#include <iostream>

namespace skyloom {

std::optional<std::string> LocalizationUtility::currentLanguage(const std::filesystem::path& storeFile) {
    return UserDefaults(storeFile).stringValue(K::languageKey);
}

bool LocalizationUtility::setLanguage(const std::string& code, const std::filesystem::path& storeFile) {
    // The writer goes out of scope before the read, which writes the store to disk.
    UserDefaults(storeFile).setValue(K::languageKey, code);
    const auto stored = currentLanguage(storeFile);
    if (!stored) {
        return false;
    }
    std::cout << "Langauge changed successfully changed to " << *stored << std::endl;
    return true;
}

} // namespace skyloom
