/*
 * Checks which language the client shows before and after the user has chosen one. The first test
 * answers environment queries from a map, so its results do not depend on the machine. The second
 * works on a temporary store file and takes the fallback language as it finds it, then stores the
 * other language and reads a shipped text through it.
 */
#include "Localization/LocalizationUtility.h"
#include "Localization/TranslationLookup.h"
#include "Utilities/ApplicationResources.h"

#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace skyloom {
namespace {

// A first start (no language stored) shows the desktop's language when the
// client offers it, picked from the environment in the C library's order.
TEST(DesktopLanguageTests, TheDesktopsLanguageIsPickedInTheCLibrarysOrder) {
    struct Case {
        const char* why;
        std::map<std::string, std::string> environment;
        std::optional<std::string> language;
    };
    // The locale is the first non-empty one of LC_ALL, LC_MESSAGES and LANG. LANGUAGE then
    // replaces it, unless the locale is unset, C or POSIX. In "de:fr:en" the entry "de" is not
    // offered and is passed over, so "fr" results; "de:it" gives nothing, even with a French LANG,
    // because the locale is not tried again.
    const Case cases[] = {
        {"nothing set", {}, std::nullopt},
        {"LANG alone", {{"LANG", "fr_FR.UTF-8"}}, "fr"},
        {"LANG with a modifier", {{"LANG", "fr_BE.UTF-8@euro"}}, "fr"},
        {"a bare language code", {{"LANG", "fr"}}, "fr"},
        {"English", {{"LANG", "en_GB.UTF-8"}}, "en"},
        {"not offered", {{"LANG", "de_DE.UTF-8"}}, std::nullopt},
        {"LC_MESSAGES before LANG", {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_CA.UTF-8"}}, "fr"},
        {"LC_ALL before LC_MESSAGES", {{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "en"},
        {"an empty LC_ALL does not count", {{"LC_ALL", ""}, {"LANG", "fr_FR.UTF-8"}}, "fr"},
        {"LANGUAGE before the locale", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fr_FR:en_US"}}, "fr"},
        {"LANGUAGE's first offered entry", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "de:fr:en"}}, "fr"},
        {"LANGUAGE without an offered entry leaves messages untranslated",
         {{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "de:it"}},
         std::nullopt},
        {"an empty LANGUAGE does not count", {{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", ""}}, "fr"},
        {"the C locale ignores LANGUAGE", {{"LANG", "C"}, {"LANGUAGE", "fr"}}, std::nullopt},
        {"the POSIX locale ignores LANGUAGE", {{"LC_ALL", "POSIX"}, {"LANGUAGE", "fr"}}, std::nullopt},
        {"no locale ignores LANGUAGE", {{"LANGUAGE", "fr"}}, std::nullopt},
        {"C.UTF-8 is not the C locale", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "fr"}}, "fr"},
        {"upper-case code", {{"LANG", "FR_FR.UTF-8"}}, "fr"},
    };
    for (const auto& c : cases) {
        // Keeps unset and empty apart: a name missing from the map gives nullopt, one mapped to ""
        // gives an empty string, which the rows with an empty variable need.
        const auto environment = [&c](const char* name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        EXPECT_EQ(LocalizationUtility::desktopLanguage(environment, {"en", "fr"}), c.language) << c.why;
    }
}

// Without a stored choice the texts follow the desktop's language, and a
// choice once stored wins over it; nothing is stored for the desktop's.
TEST(DesktopLanguageTests, AStoredChoiceWinsOverTheDesktopsLanguage) {
    test::TemporaryFolder store;
    const auto storeFile = store.file("UserDefaults.ini");
    EXPECT_EQ(LocalizationUtility::languageInUse(storeFile), LocalizationUtility::fallbackLanguage());
    // Asked after languageInUse(), so it also shows that reading the language stores nothing.
    EXPECT_EQ(LocalizationUtility::currentLanguage(storeFile), std::nullopt);

    // Taking the language that differs from the fallback makes the next check prove that the
    // stored value decided. A fixed "fr" would pass on a French desktop even if the store were
    // ignored.
    const auto other = LocalizationUtility::fallbackLanguage() == "fr" ? "en" : "fr";
    ASSERT_TRUE(LocalizationUtility::setLanguage(other, storeFile));
    EXPECT_EQ(LocalizationUtility::languageInUse(storeFile), other);
    ApplicationResources::initialize();
    // other is a const char*, so it is wrapped in a std::string to compare the text and not the
    // pointers.
    EXPECT_EQ(TranslationLookup(":/", storeFile).localize("LocalizableLabels", "Cancel", "Cancel"),
              std::string(other) == "fr" ? "Annuler" : "Cancel");
}

} // namespace
} // namespace skyloom
