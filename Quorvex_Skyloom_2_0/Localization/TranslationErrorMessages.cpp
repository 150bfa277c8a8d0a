/*
 * Expands the key list into the strings that a key's index picks its text from.
 */
#include "Localization/TranslationErrorMessages.h"

namespace skyloom {

const std::vector<std::string>& TranslationErrorMessages::keyTexts() {
    static const std::vector<std::string> texts{SKYLOOM_TRANSLATION_ERROR_MESSAGES(SKYLOOM_TRANSLATION_TEXT)};
    return texts;
}

} // namespace skyloom
