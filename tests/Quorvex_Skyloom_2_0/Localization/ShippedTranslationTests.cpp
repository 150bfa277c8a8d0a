/*
 * Holds the shipped translation tables against the keys the client uses, in both directions: the
 * keys it needs must have a text in each offered language, and the entries of the English and
 * French tables must be keys it looks up. The tables come from Qt's resources through one helper,
 * and the keys from the enumerations and from a scan of the product sources. The last test reads
 * through the lookup itself, with the language kept in a temporary store file.
 */
#include "Localization/LocalizationUtility.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Localization/TranslationTable.h"
#include "Utilities/ApplicationResources.h"

#include "Language/LanguageService.h"
#include "Quorvex_Skyloom_2_0/Localization/TranslationKeyScanner.h"
#include "TestSupport/CapturedLog.h"

#include <QString>

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace skyloom {
namespace {

// A table that cannot be loaded fails the test here and comes back empty, so callers need no check
// of their own. For the stray-key test this failure is the only sign, as an empty table has no
// entries to complain about. EXPECT is used because ASSERT cannot stand in a function that returns
// a value.
TranslationTable shippedTable(const std::string& language, const std::string& table) {
    // Done on each load, so a test also works when it is run alone.
    ApplicationResources::initialize();
    const auto path = QString::fromStdString(":/" + language + ".lproj/" + table + ".table");
    const auto loaded = TranslationTable::load(path);
    EXPECT_TRUE(loaded) << path.toStdString();
    return loaded.value_or(TranslationTable());
}

// Keys must offer tableName(), allCases() and a text() on each case. EXPECT lets one run list all
// the missing keys instead of stopping at the first.
template <class Keys> void expectEveryKeyTranslated(const std::string& language) {
    const auto table = shippedTable(language, Keys::tableName());
    for (const auto& key : Keys::allCases()) {
        const auto text = table.text(key.text());
        EXPECT_TRUE(text) << language << " " << Keys::tableName() << " lacks " << key.text();
    }
}

// Every language the client offers must be complete: a missing entry shows
// the key's name to the user.
TEST(ShippedTranslationTests, EveryOfferedLanguageHasEveryKey) {
    // Has to exist before the first table is loaded: a skipped line shows only in the log, which
    // the last check of this test searches.
    test::CapturedLog log;
    const auto languages = LanguageService().getSupportedLanguages();
    // With an empty list the loop would check nothing and the test would pass.
    ASSERT_FALSE(languages.empty());
    for (const auto& language : languages) {
        expectEveryKeyTranslated<TranslationLabels>(language.code());
        expectEveryKeyTranslated<TranslationMessages>(language.code());
        expectEveryKeyTranslated<TranslationErrorMessages>(language.code());
        const auto errors = shippedTable(language.code(), "LocalizableErrorMessages");
        // These keys are put together from the status number at run time, so the statuses are
        // listed by hand.
        for (const auto* status : {"400", "401", "403", "404", "409", "429", "500", "502", "503", "504"}) {
            EXPECT_TRUE(errors.text(std::string("QuaselPortalLaunchUserSessionApi_") + status))
                << language.code() << " lacks the text for status " << status;
        }
    }
    EXPECT_EQ(log.text().find("Skipped"), std::string::npos) << "the shipped tables parse without a skipped line";
}

// A shipped entry is a key of the enumerations, a key the sources hand to a
// lookup (the viewer's keys), or one of the two families built at run time. A
// stray entry is dead text, or a key whose lookup the source scan cannot see.
TEST(ShippedTranslationTests, OnlyKeysTheClientLooksUpAreShipped) {
    test::TranslationKeyScanner scanner;
    scanner.addTree(SKYLOOM_SOURCE_DIR, test::TranslationKeyScanner::productFolders());
    // Table first, key second, and the count() calls below must keep that order: both halves are
    // strings, so a swap would compile and match nothing.
    std::set<std::pair<std::string, std::string>> used;
    for (const auto& use : scanner.scan()) {
        used.emplace(use.table, use.key);
    }
    for (const auto* language : {"en", "fr"}) {
        const auto labels = shippedTable(language, "LocalizableLabels");
        for (const auto& [key, text] : labels.entries()) {
            EXPECT_TRUE(TranslationLabels::fromText(key) || used.count({"LocalizableLabels", key}) != 0)
                << language << " labels: stray key " << key;
        }
        const auto messages = shippedTable(language, "LocalizableMessages");
        for (const auto& [key, text] : messages.entries()) {
            EXPECT_TRUE(TranslationMessages::fromText(key) || used.count({"LocalizableMessages", key}) != 0)
                << language << " messages: stray key " << key;
        }
        const auto errors = shippedTable(language, "LocalizableErrorMessages");
        for (const auto& [key, text] : errors.entries()) {
            // With position 0, rfind can match only at the very start, so the last two conditions
            // are prefix tests: "QuaselPortalLaunchUserSessionApi_403" passes, whatever follows
            // the underscore.
            EXPECT_TRUE(TranslationErrorMessages::fromText(key) || used.count({"LocalizableErrorMessages", key}) != 0 ||
                        key.rfind("QuaselPortalLaunchUserSessionApi_", 0) == 0 ||
                        key.rfind("QuaselDataChannelErrorCode_", 0) == 0)
                << language << " error messages: stray key " << key;
        }
    }
}

TEST(ShippedTranslationTests, ShippedTablesAreReadThroughTheLookup) {
    test::TemporaryFolder store;
    const auto storeFile = store.file("UserDefaults.ini");
    ApplicationResources::initialize();
    const TranslationLookup lookup(":/", storeFile);
    EXPECT_EQ(lookup.localize("LocalizableLabels", "Cancel", "Cancel"), "Cancel");
    // The default differs from the shipped text here, so "Reconnect" can only have come from the
    // table. The English "Cancel" above equals its default and could not show that.
    EXPECT_EQ(lookup.localize("LocalizableLabels", "ReConnect", "ReConnect"), "Reconnect");
    LocalizationUtility::setLanguage("fr", storeFile);
    // The same lookup object now answers in French, so it follows the store file and does not keep
    // the language it first saw.
    EXPECT_EQ(lookup.localize("LocalizableLabels", "Cancel", "Cancel"), "Annuler");
}

} // namespace
} // namespace skyloom
