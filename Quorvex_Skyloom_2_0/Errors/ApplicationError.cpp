/*
 * Both factories build through the private constructor, and describe() composes the text for
 * what() and for errorDescription() alike.
 */
#include "Errors/ApplicationError.h"

namespace skyloom {

ApplicationError ApplicationError::error(TranslationErrorMessages key) {
    return ApplicationError(Case::error, key, std::nullopt);
}

ApplicationError ApplicationError::validation(TranslationErrorMessages key, const std::string& detail) {
    return ApplicationError(Case::validation, key, detail);
}

// The base is initialised before the members, so describe() reads the detail before the last
// initialiser moves it away.
ApplicationError::ApplicationError(Case errorCase, TranslationErrorMessages key, std::optional<std::string> detail)
    : std::runtime_error(describe(key, detail)), fCase(errorCase), fKey(key), fDetail(std::move(detail)) {}

std::string ApplicationError::errorDescription() const {
    return describe(fKey, fDetail);
}

std::string ApplicationError::describe(TranslationErrorMessages key, const std::optional<std::string>& detail) {
    auto description = key.localized();
    // Tests presence, not content: an empty detail still adds the line feed.
    if (detail) {
        description += "\n" + *detail;
    }
    return description;
}

} // namespace skyloom
