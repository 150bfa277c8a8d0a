/*
 * Checks the path from the stored language to the translated text, then the three key
 * enumerations, then the parsing of a table. The fixture writes small tables into a temporary
 * folder and keeps a store file of its own, so a test changes the language by writing
 * "i18n_language" there. One lookup object lives through a whole test, which makes what it
 * remembers between lookups part of the check. The key and table tests need no fixture.
 */
#include "Localization/LocalizationUtility.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationLookup.h"
#include "Localization/TranslationMessages.h"
#include "Localization/TranslationTable.h"

#include "TestSupport/CapturedLog.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace skyloom {
namespace {

// A resource root with an "en" and a "fr" folder, and a store of its own.
class TranslationLookupTests : public testing::Test {
protected:
    // The members are built before this body runs, so the lookup is created while its folder is
    // still empty. That works because it reads a table only when it is first asked for one.
    TranslationLookupTests() {
        test::writeFile(fResources.file("en.lproj/LocalizableLabels.table"),
                        "Ok = English OK\nCancel = Cancel\nYes = Yes please\n");
        test::writeFile(fResources.file("en.lproj/LocalizableMessages.table"), "RememberStartURL = Remember me\n");
        test::writeFile(fResources.file("fr.lproj/LocalizableLabels.table"), "Ok = D'accord\n");
        // Stays empty, for the case of a language folder that has no table.
        std::filesystem::create_directories(fResources.file("de.lproj"));
    }

    std::string labels(const std::string& key, const std::string& defaultValue) const {
        return lookup.localize("LocalizableLabels", key, defaultValue);
    }

    // The order of these four members matters: they are initialised as declared, and the store
    // path and the lookup take their paths from the two folders above them.
    test::TemporaryFolder fResources;
    test::TemporaryFolder fStore;
    std::filesystem::path storeFile = fStore.file("UserDefaults.ini");
    TranslationLookup lookup{fResources.path().string() + "/", storeFile};
};

TEST_F(TranslationLookupTests, LookupFollowsTheStoredLanguageAndFallsBackOnlyToTheDefault) {
    struct Case {
        std::optional<std::string> storedLanguage;
        std::string key;
        std::string expected;
        const char* why;
    };
    const Case cases[] = {
        {std::nullopt, "Ok", "English OK", "nothing stored reads the en folder"},
        {"en", "Yes", "Yes please", "a stored en reads the en folder"},
        {"fr", "Ok", "D'accord", "a stored fr reads the fr folder"},
        {"fr", "Yes", "Yes", "a key that the fr table lacks gives the default, not English"},
        {"es", "Ok", "Ok", "a language without a folder gives the default although en exists"},
        {"de", "Ok", "Ok", "a folder without the table gives the default"},
        {"en", "Cancel", "Cancel", "an entry equal to its key gives the default"},
        {"en", "Missing", "Missing", "a key that the table lacks gives the default"},
        {"../en.lproj", "Ok", "Ok", "a stored text that is no language code reads no folder"},
        {"en", "ok", "ok", "keys are looked up as written"},
    };
    for (const auto& c : cases) {
        if (c.storedLanguage) {
            // The change goes through a separate UserDefaults object on the same file, so the
            // lookup can only learn of it by reading the store again.
            UserDefaults(storeFile).setValue("i18n_language", *c.storedLanguage);
        } else {
            UserDefaults(storeFile).removeValue("i18n_language");
        }
        // The key serves as the default too, so a result equal to the key stands for the default.
        // For "Cancel" this cannot tell the entry from the default; the next test uses a different
        // default for that.
        EXPECT_EQ(labels(c.key, c.key), c.expected) << c.why;
    }
}

TEST_F(TranslationLookupTests, DefaultIsReturnedAsGivenAndTablesAreKeptApart) {
    EXPECT_EQ(labels("Cancel", "Abort"), "Abort") << "an entry equal to its key yields the caller's default";
    EXPECT_EQ(labels("RememberStartURL", "fallback"), "fallback") << "a messages key is not in the labels table";
    EXPECT_EQ(lookup.localize("LocalizableMessages", "RememberStartURL", "x"), "Remember me");
}

// A table is read and parsed at its first lookup only; the language is still read at every lookup.
TEST_F(TranslationLookupTests, EachTableIsReadOnceAndTheLanguageAtEveryLookup) {
    EXPECT_EQ(labels("Ok", "Ok"), "English OK");
    // The file changes after its first lookup. The answer below must stay "English OK", which
    // shows that the parsed table is kept and not read again.
    test::writeFile(fResources.file("en.lproj/LocalizableLabels.table"), "Ok = Rewritten\n");
    EXPECT_EQ(labels("Ok", "Ok"), "English OK");
    UserDefaults(storeFile).setValue("i18n_language", "fr");
    EXPECT_EQ(labels("Ok", "Ok"), "D'accord");
    // A new lookup object has read nothing yet and still answers in French, so the language comes
    // from the store and not from the first object.
    EXPECT_EQ(TranslationLookup(fResources.path().string() + "/", storeFile).localize("LocalizableLabels", "Ok", "Ok"),
              "D'accord");
}

TEST_F(TranslationLookupTests, SetLanguageStoresTheCodeAndTheNextLookupUsesIt) {
    // With nothing stored there is no language here, while a lookup in the same state reads the en
    // folder.
    EXPECT_EQ(LocalizationUtility::currentLanguage(storeFile), std::nullopt) << "no en fall-back here";
    // The capture covers setLanguage alone; GetCapturedStdout below also ends it, so later output
    // is shown as usual.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(LocalizationUtility::setLanguage("fr", storeFile));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a switch prints nothing";
    EXPECT_EQ(LocalizationUtility::currentLanguage(storeFile), "fr");
    EXPECT_EQ(labels("Ok", "Ok"), "D'accord");
}

TEST(TranslationKeyTests, KeysAreMadeOnlyFromTheirExactNames) {
    // The counts are fixed numbers, so whoever adds or removes a key must change them here as
    // well.
    EXPECT_EQ(TranslationLabels::keyTexts().size(), 161U);
    EXPECT_EQ(TranslationMessages::keyTexts().size(), 52U);
    EXPECT_EQ(TranslationErrorMessages::keyTexts().size(), 25U);

    EXPECT_EQ(TranslationLabels::fromText("SkyloomLogo"), TranslationLabels(TranslationLabels::SkyloomLogo));
    EXPECT_EQ(TranslationLabels(TranslationLabels::UserSettings_AudioVideo).text(), "UserSettings_AudioVideo");
    EXPECT_EQ(TranslationErrorMessages(TranslationErrorMessages::QuaselPortalLaunchUserSessionApi_500).text(),
              "QuaselPortalLaunchUserSessionApi_500");
    // Near misses: other letter case, a blank before or behind, the empty text, and keys that the
    // labels do not have, such as one from the messages.
    for (const auto* text :
         {"ok", "OK", " Ok", "Ok ", "", "RememberStartURL", "QuaselPortalLaunchUserSessionApi_403"}) {
        EXPECT_EQ(TranslationLabels::fromText(text), std::nullopt) << text;
    }
    // The same text is a key in two enumerations, so a text alone does not tell which table it
    // belongs to.
    EXPECT_NE(TranslationErrorMessages::fromText("ReserveInstanceErrorTitleMessage"), std::nullopt);
    EXPECT_NE(TranslationLabels::fromText("ReserveInstanceErrorTitleMessage"), std::nullopt);
}

TEST(TranslationKeyTests, KeysHashAndCompareByText) {
    std::unordered_set<TranslationMessages> keys;
    for (const auto& key : TranslationMessages::allCases()) {
        EXPECT_EQ(TranslationMessages::fromText(key.text()), key);
        keys.insert(key);
    }
    // The set drops equal keys, so the sizes agree only if no text occurs twice.
    EXPECT_EQ(keys.size(), TranslationMessages::allCases().size()) << "every key text is distinct";
    // The hash has to follow the text, because equal keys must have equal hashes for the set above
    // to work.
    EXPECT_EQ(std::hash<TranslationMessages>{}(TranslationMessages(TranslationMessages::ApplicationCopyright)),
              std::hash<std::string>{}("ApplicationCopyright"));
}

TEST(TranslationTableTests, MalformedLinesAreLoggedAndSkipped) {
    test::CapturedLog log;
    const auto table = TranslationTable::parse("# a comment\n"
                                               "\n"
                                               "Good = Fine\r\n"
                                               "Lines = One\\nTwo \\\\ three\n"
                                               "NoSeparator\n"
                                               "Spaced  =  Text\n"
                                               "Bad-Key = Text\n"
                                               "Empty = \n"
                                               "Escape = \\t\n"
                                               " Good = Indented\n"
                                               "Good = Again\n"
                                               "Last = Equals = sign",
                                               "sample");
    // Three of the twelve lines give an entry. The "\r" is dropped from "Fine", the escapes become
    // a line break and one backslash, and only the first " = " separates, so "Equals = sign" stays
    // whole. "Good" keeps its first value.
    const std::map<std::string, std::string> expected{
        {"Good", "Fine"}, {"Lines", "One\nTwo \\ three"}, {"Last", "Equals = sign"}};
    EXPECT_EQ(table.entries(), expected);
    const auto text = log.text();
    for (const auto* line : {"line 5 ", "line 6 ", "line 7 ", "line 8 ", "line 9 ", "line 10 "}) {
        EXPECT_NE(text.find(std::string("Skipped malformed ") + line + "of translation table sample"),
                  std::string::npos)
            << line;
    }
    EXPECT_NE(text.find("Skipped repeated key Good in line 11 of translation table sample"), std::string::npos);
}

} // namespace
} // namespace skyloom
