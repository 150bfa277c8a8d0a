/*
 * Settles the interface language from two sources: the code in the user-defaults store comes
 * first, and the process's environment, matched against the supported languages, fills in when
 * nothing is stored. The environment is passed in as a function, so desktopLanguage() itself reads
 * no global state.
 */
#include "Localization/LocalizationUtility.h"

#include "Constants/K.h"
#include "Language/LanguageService.h"

#include <QString>

#include <algorithm>
#include <cstdlib>

namespace skyloom {

namespace {

// "fr_CA.UTF-8@euro" -> "fr": the language part, lower case.
std::string languageOfLocaleName(const std::string& name) {
    // Without a separator find_first_of gives npos, and substr keeps the whole name.
    const auto end = name.find_first_of("_.@");
    return QString::fromStdString(name.substr(0, end)).toLower().toStdString();
}

// A variable that is set but empty comes back as an empty string, not as none.
std::optional<std::string> processEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

std::optional<std::string> LocalizationUtility::currentLanguage(const std::filesystem::path& storeFile) {
    return UserDefaults(storeFile).stringValue(K::languageKey);
}

std::string LocalizationUtility::languageInUse(const std::filesystem::path& storeFile) {
    // The argument of value_or is evaluated even when a code is stored, so the first call works
    // out the fallback either way.
    return currentLanguage(storeFile).value_or(fallbackLanguage());
}

const std::string& LocalizationUtility::fallbackLanguage() {
    static const std::string language = [] {
        std::vector<std::string> offered;
        for (const auto& entity : LanguageService().getSupportedLanguages()) {
            offered.push_back(entity.code());
        }
        return desktopLanguage(processEnvironment, offered).value_or(K::defaultLanguage);
    }();
    return language;
}

std::optional<std::string> LocalizationUtility::desktopLanguage(const Environment& environment,
                                                                const std::vector<std::string>& offered) {
    std::string locale;
    for (const auto* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment(name).value_or("");
        if (!locale.empty()) {
            break;
        }
    }
    if (locale.empty() || locale == "C" || locale == "POSIX") {
        return std::nullopt;
    }
    const auto preferences = environment("LANGUAGE").value_or("");
    // With LANG "de_DE.UTF-8", LANGUAGE "fr_CA:en" and "en" and "de" on offer, "fr" is passed over
    // and "en" is returned; LANG's "de" is not tried.
    const auto candidates = QString::fromStdString(preferences.empty() ? locale : preferences).split(u':');
    for (const auto& candidate : candidates) {
        const auto language = languageOfLocaleName(candidate.trimmed().toStdString());
        // The match is exact against a lower-case name cut at the first separator, so an offered
        // "pt_BR" could not be found.
        if (std::find(offered.begin(), offered.end(), language) != offered.end()) {
            return language;
        }
    }
    return std::nullopt;
}

bool LocalizationUtility::setLanguage(const std::string& code, const std::filesystem::path& storeFile) {
    // The writer goes out of scope before the read, which writes the store to disk.
    UserDefaults(storeFile).setValue(K::languageKey, code);
    // The caller logs the switch; standard output stays free of it.
    return currentLanguage(storeFile).has_value();
}

} // namespace skyloom
