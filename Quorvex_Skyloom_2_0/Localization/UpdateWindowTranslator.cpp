/*
 * Answers the update window's requests for text by comparing the English source with known strings
 * and looking up the matching key. The two texts of the browser notice are compared first, then
 * the array is searched in order. Text from another context, or text not known here, gives a null
 * string.
 */
#include "Localization/UpdateWindowTranslator.h"

#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Utilities/StringExtensions.h"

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

// The notice shown when no browser takes the release page: the client's own texts for the same notice. The
// tables write the address as {0}, the window as %1.
constexpr const char* kNoBrowserTitle = "No browser opened";
// Must equal the window's source text byte for byte, line breaks and "%1" included, or the
// comparison in translate fails.
constexpr const char* kNoBrowserMessage = "No web browser could be opened on this computer. To open the page, copy "
                                          "this address into a browser:\n\n%1";

} // namespace

QString UpdateWindowTranslator::translate(const char* context, const char* sourceText, const char*, int) const {
    // The null checks come first because strcmp must not be given a null pointer.
    if (context == nullptr || sourceText == nullptr || std::strcmp(context, windowContext) != 0) {
        return {};
    }
    if (std::strcmp(sourceText, kNoBrowserTitle) == 0) {
        return QString::fromStdString(TranslationLabels(TranslationLabels::BrowserUnavailableTitle).localized());
    }
    if (std::strcmp(sourceText, kNoBrowserMessage) == 0) {
        // The window fills in "%1", so a table text such as "Open {0}" has to reach it as "Open
        // %1".
        return QString::fromStdString(replacingOccurrences(
            TranslationMessages(TranslationMessages::BrowserUnavailableMessage).localized(), "{0}", "%1"));
    }
    for (const auto& [english, key] : kTexts) {
        if (std::strcmp(sourceText, english) == 0) {
            // The English text goes along as the second argument, next to the key's own text.
            return QString::fromStdString(TranslationLabels::localize(TranslationLabels(key).text(), english));
        }
    }
    // Qt takes a null string as "no translation here" and asks the next installed translator.
    return {};
}

} // namespace skyloom
