#pragma once

#include "Utilities/UserDefaults.h"

#include <filesystem>
#include <optional>
#include <string>

namespace skyloom {

// Reads and stores the user's interface language in the user-defaults store.
// The store file defaults to the application's; tests hand in their own.
// Any thread.
class LocalizationUtility {
public:
    LocalizationUtility() = delete;

    // The stored code, or none when nothing is stored (no "en" here).
    static std::optional<std::string>
    currentLanguage(const std::filesystem::path& storeFile = UserDefaults::standardFile());

    // Stores the code and writes it to disk; true when a language can be
    // read back afterwards. Writes nothing to standard output or the log.
    static bool setLanguage(const std::string& code,
                            const std::filesystem::path& storeFile = UserDefaults::standardFile());
};

} // namespace skyloom
