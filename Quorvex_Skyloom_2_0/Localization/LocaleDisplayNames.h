#pragma once

#include <optional>
#include <string>

struct ULocaleDisplayNames;

namespace skyloom {

// Names locales in one language, from the locale data of the system's Unicode library, as a list or menu shows them:
// "German (Germany)" for de-DE in English, "Allemand (Allemagne)" in French. Used on one thread at a time.
class LocaleDisplayNames {
public:
    // A language the data does not know names locales in English.
    explicit LocaleDisplayNames(const std::string& language);
    ~LocaleDisplayNames();
    LocaleDisplayNames(const LocaleDisplayNames&) = delete;
    LocaleDisplayNames& operator=(const LocaleDisplayNames&) = delete;

    // None for a text that is no language tag, or whose language the data has no name of.
    std::optional<std::string> nameOf(const std::string& languageTag) const;

private:
    ULocaleDisplayNames* fNames;
};

} // namespace skyloom
