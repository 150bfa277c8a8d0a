#include "Localization/UpdateWindowTranslator.h"

#include "Localization/TranslationLabels.h"

#include <array>
#include <cstring>
#include <utility>

namespace skyloom {

namespace {

// The window's English texts and the keys of their translations.
const std::array<std::pair<const char*, TranslationLabels::Key>, 9> kTexts{{
    {"Software Update", TranslationLabels::UpdateWindowTitle},
    {"A new version of %1 is available.", TranslationLabels::UpdateAvailableHeadline},
    {"Version %1 is available; you have version %2.", TranslationLabels::UpdateVersionDetail},
    {"Release notes:", TranslationLabels::UpdateReleaseNotesTitle},
    {"Open Release Page", TranslationLabels::UpdateOpenReleasePage},
    {"Later", TranslationLabels::UpdateLater},
    {"No release notes are available for this version.", TranslationLabels::UpdateNoReleaseNotes},
    {"Loading release notes…", TranslationLabels::UpdateLoadingReleaseNotes},
    {"The release notes could not be loaded.", TranslationLabels::UpdateReleaseNotesFailed},
}};

} // namespace

QString UpdateWindowTranslator::translate(const char* context, const char* sourceText, const char*, int) const {
    if (context == nullptr || sourceText == nullptr || std::strcmp(context, windowContext) != 0) {
        return {};
    }
    for (const auto& [english, key] : kTexts) {
        if (std::strcmp(sourceText, english) == 0) {
            return QString::fromStdString(TranslationLabels::localize(TranslationLabels(key).text(), english));
        }
    }
    return {};
}

} // namespace skyloom
