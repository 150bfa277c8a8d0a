/*
 * Expands the label list into strings, in the same order as the enumerators.
 */
#include "Localization/TranslationLabels.h"

namespace skyloom {

const std::vector<std::string>& TranslationLabels::keyTexts() {
    static const std::vector<std::string> texts{SKYLOOM_TRANSLATION_LABELS(SKYLOOM_TRANSLATION_TEXT)};
    return texts;
}

} // namespace skyloom
