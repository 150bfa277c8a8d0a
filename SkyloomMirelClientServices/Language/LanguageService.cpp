/*
 * Answers language queries from a two-entry table that the constructor fills and nothing changes
 * afterwards. Both lookups pass the caller's text through the same normalising function, so " EN "
 * finds the entry stored under "en". An unknown code or name gives an empty optional, and found
 * entries are returned as copies.
 */
#include "Language/LanguageService.h"

#include "Utilities/StringExtensions.h"

#include <QString>

namespace skyloom {

namespace {

// Trimmed and lower-cased, as codes and names are compared.
std::string lookupKey(const std::string& text) {
    return QString::fromStdString(trimmed(text)).toLower().toStdString();
}

} // namespace

// Codes used as keys must be lower-case and trimmed: a lookup normalises the caller's code but not
// the stored key.
LanguageService::LanguageService()
    : logger(LogManager::defaultLogger()), codeLanguageMap{{"en", LanguageEntity("en", "English", "English")},
                                                           {"fr", LanguageEntity("fr", "French", "Français")}} {}

std::vector<LanguageEntity> LanguageService::getSupportedLanguages() const {
    std::vector<LanguageEntity> languages;
    for (const auto& [code, language] : codeLanguageMap) {
        languages.push_back(language);
    }
    return languages;
}

std::optional<LanguageEntity> LanguageService::getLanguageByCode(const std::string& code) const {
    const auto found = codeLanguageMap.find(lookupKey(code));
    if (found == codeLanguageMap.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<LanguageEntity> LanguageService::getLanguageByName(const std::string& name) const {
    const auto key = lookupKey(name);
    for (const auto& [code, language] : codeLanguageMap) {
        if (lookupKey(language.name()) == key) {
            return language;
        }
    }
    return std::nullopt;
}

} // namespace skyloom
