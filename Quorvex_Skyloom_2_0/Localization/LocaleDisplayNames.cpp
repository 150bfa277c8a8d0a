/*
 * Turns a language tag into a display name in three steps: the tag is parsed into a locale
 * identifier, its language part is checked for a name of its own, and then the whole locale is
 * named. A failure at any step gives none, as does a formatter that could not be opened.
 */
#include "Localization/LocaleDisplayNames.h"

#include <unicode/uldnames.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace skyloom {

namespace {

// Longer texts are no language tag a session offers.
constexpr std::size_t kLongestTag = 64;
constexpr int32_t kLongestName = 256;

// A UTF-16 unit takes at most 3 bytes in UTF-8, so 256 units fit in 768 bytes.
std::optional<std::string> utf8(const UChar* text, int32_t length) {
    std::array<char, kLongestName * 3> buffer{};
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(buffer.data(), static_cast<int32_t>(buffer.size()), &written, text, length, &status);
    // The missing terminator is a warning that U_FAILURE lets pass, so it is tested separately.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
        return std::nullopt;
    }
    return std::string(buffer.data(), static_cast<std::size_t>(written));
}

// The menu capitalization asked for in the constructor may change the case of an echoed code, so
// an exact comparison could miss it. The unsigned parameters keep std::tolower defined for bytes
// above 127.
bool sameIgnoringCase(const std::string& left, const std::string& right) {
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

} // namespace

LocaleDisplayNames::LocaleDisplayNames(const std::string& language) {
    std::array<UDisplayContext, 2> contexts{UDISPCTX_STANDARD_NAMES, UDISPCTX_CAPITALIZATION_FOR_UI_LIST_OR_MENU};
    UErrorCode status = U_ZERO_ERROR;
    fNames = uldn_openForContext(language.c_str(), contexts.data(), static_cast<int32_t>(contexts.size()), &status);
    // A null formatter makes nameOf() answer none and leaves the destructor nothing to close.
    if (U_FAILURE(status)) {
        fNames = nullptr;
    }
}

LocaleDisplayNames::~LocaleDisplayNames() {
    if (fNames) {
        uldn_close(fNames);
    }
}

std::optional<std::string> LocaleDisplayNames::nameOf(const std::string& languageTag) const {
    if (!fNames || languageTag.empty() || languageTag.size() > kLongestTag) {
        return std::nullopt;
    }
    std::array<char, ULOC_FULLNAME_CAPACITY> id{};
    int32_t parsed = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The parser reports how far it got: "de-DE" must give 5 of 5, while a malformed tail leaves
    // the count short and the tag is refused.
    uloc_forLanguageTag(languageTag.c_str(), id.data(), static_cast<int32_t>(id.size()), &parsed, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING ||
        parsed != static_cast<int32_t>(languageTag.size())) {
        return std::nullopt;
    }
    std::array<char, ULOC_LANG_CAPACITY> languageCode{};
    // ICU functions return at once when handed a failed status, so it is reset before reuse.
    status = U_ZERO_ERROR;
    uloc_getLanguage(id.data(), languageCode.data(), static_cast<int32_t>(languageCode.size()), &status);
    std::array<UChar, kLongestName> name{};
    UErrorCode named = U_ZERO_ERROR;
    const auto length = uldn_languageDisplayName(fNames, languageCode.data(), name.data(), kLongestName, &named);
    // Without a name of its own the language comes back as its code.
    const auto languageName = U_SUCCESS(named) ? utf8(name.data(), length) : std::nullopt;
    if (U_FAILURE(status) || !languageName || sameIgnoringCase(*languageName, languageCode.data())) {
        return std::nullopt;
    }
    named = U_ZERO_ERROR;
    const auto nameLength = uldn_localeDisplayName(fNames, id.data(), name.data(), kLongestName, &named);
    return U_SUCCESS(named) ? utf8(name.data(), nameLength) : std::nullopt;
}

} // namespace skyloom
