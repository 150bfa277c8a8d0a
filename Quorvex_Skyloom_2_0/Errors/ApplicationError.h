#pragma once

#include "Localization/TranslationErrorMessages.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace skyloom {

// A failure the user is to see, carried by its translation key. what() holds
// the description in the language of the moment the error was made;
// errorDescription() looks it up again, so it follows a later change of
// language.
class ApplicationError : public std::runtime_error {
public:
    enum class Case { error, validation };

    static ApplicationError error(TranslationErrorMessages key);
    // The key's text, a line feed, then the detail.
    static ApplicationError validation(TranslationErrorMessages key, const std::string& detail);

    Case errorCase() const { return fCase; }
    TranslationErrorMessages key() const { return fKey; }
    const std::optional<std::string>& detail() const { return fDetail; }

    std::string errorDescription() const;

private:
    ApplicationError(Case errorCase, TranslationErrorMessages key, std::optional<std::string> detail);
    static std::string describe(TranslationErrorMessages key, const std::optional<std::string>& detail);

    Case fCase;
    TranslationErrorMessages fKey;
    std::optional<std::string> fDetail;
};

} // namespace skyloom
