#pragma once

#include "Utilities/UserDefaults.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// Reads and stores the user's interface language in the user-defaults store.
// The store file defaults to the application's; tests hand in their own.
// Any thread.
class LocalizationUtility {
public:
    // Reads one environment variable; none when it is not set.
    using Environment = std::function<std::optional<std::string>(const char* name)>;

    LocalizationUtility() = delete;

    // The stored code, or none when nothing is stored (no "en" here).
    static std::optional<std::string>
    currentLanguage(const std::filesystem::path& storeFile = UserDefaults::standardFile());

    // The stored code, else the desktop's language (see fallbackLanguage()).
    static std::string languageInUse(const std::filesystem::path& storeFile = UserDefaults::standardFile());

    // The language shown while the user has chosen none: the desktop's
    // language when the client offers it, else English. Read once from the
    // process's environment; nothing is stored.
    static const std::string& fallbackLanguage();

    // The desktop's language among `offered`, picked as the C library picks
    // the language of messages: the locale is the first of LC_ALL, LC_MESSAGES
    // and LANG that is set and not empty; in the "C" or "POSIX" locale (or
    // with none) messages are untranslated and LANGUAGE is ignored; otherwise
    // LANGUAGE, a colon-separated list in order of preference, stands in for
    // the locale's name when it is not empty. An entry such as
    // "fr_CA.UTF-8@euro" names the language "fr". None when no entry is offered.
    static std::optional<std::string> desktopLanguage(const Environment& environment,
                                                      const std::vector<std::string>& offered);

    // Stores the code and writes it to disk; true when a language can be
    // read back afterwards. Writes nothing to standard output or the log.
    static bool setLanguage(const std::string& code,
                            const std::filesystem::path& storeFile = UserDefaults::standardFile());
};

} // namespace skyloom
