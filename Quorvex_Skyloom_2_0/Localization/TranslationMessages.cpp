/*
 * Expands the message list into key texts once, at the first call.
 */
#include "Localization/TranslationMessages.h"

namespace skyloom {

const std::vector<std::string>& TranslationMessages::keyTexts() {
    static const std::vector<std::string> texts{SKYLOOM_TRANSLATION_MESSAGES(SKYLOOM_TRANSLATION_TEXT)};
    return texts;
}

} // namespace skyloom
