#include "Localization/LocalizationUtility.h"

#include "Constants/K.h"

namespace skyloom {

std::optional<std::string> LocalizationUtility::currentLanguage(const std::filesystem::path& storeFile) {
    return UserDefaults(storeFile).stringValue(K::languageKey);
}

bool LocalizationUtility::setLanguage(const std::string& code, const std::filesystem::path& storeFile) {
    // The writer goes out of scope before the read, which writes the store to disk.
    UserDefaults(storeFile).setValue(K::languageKey, code);
    // The caller logs the switch; standard output stays free of it.
    return currentLanguage(storeFile).has_value();
}

} // namespace skyloom
