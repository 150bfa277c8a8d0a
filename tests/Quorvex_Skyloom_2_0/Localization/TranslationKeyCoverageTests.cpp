/*
 * Checks that the keys the sources hand to translation lookups have entries in the shipped tables.
 * The first test feeds the scanner made-up sources and compares the keys and tables it reports;
 * the second depends on that ability when it scans the real source tree and looks each key up in
 * each offered language. The third needs no scanner and compares every offered language's tables
 * with the English ones in both directions.
 */
#include "Quorvex_Skyloom_2_0/Localization/TranslationKeyScanner.h"

#include "Localization/TranslationTable.h"
#include "Utilities/ApplicationResources.h"

#include "Language/LanguageService.h"

#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace skyloom {
namespace {

// Drops the place of use and merges repeated uses, so a result can be compared whatever the order
// of the scan, and its size counts distinct keys. The pairs are key first, then table.
std::set<std::pair<std::string, std::string>> keysAndTables(const std::vector<test::TranslationKeyUse>& uses) {
    std::set<std::pair<std::string, std::string>> found;
    for (const auto& use : uses) {
        found.emplace(use.key, use.table);
    }
    return found;
}

// A failed load is not reported here: the empty table that comes back makes each key looked up in
// it count as missing, so the callers' checks fail instead.
TranslationTable coverageTable(const std::string& language, const std::string& table) {
    ApplicationResources::initialize();
    return TranslationTable::load(QString::fromStdString(":/" + language + ".lproj/" + table + ".table"))
        .value_or(TranslationTable());
}

// The scanner follows a key from the lookups outward: through helpers and
// helpers of helpers, lambdas of their own file, named constants, translate
// types handed through, viewer text records and toolbar-style key maps; and it
// ignores comments, keys built at run time, unrelated calls of the same name
// and the table switch inside the delegate's own answer.
TEST(TranslationKeyCoverageTests, ScannerFollowsKeysThroughEveryFormOfLookup) {
    test::TranslationKeyScanner scanner;
    // This text is only scanned, not compiled, so its types need no declarations. "NestedKey"
    // shows the longest chain: addTitle passes its key to translate, which passes it to the
    // delegate as a label, so the key belongs to LocalizableLabels. "TypedKey" goes through a
    // helper that takes the type as a parameter, so the type given at the call decides, here
    // LocalizableMessages.
    scanner.addSource("Lookups.cpp", R"code(
        static constexpr const char* OkLabel = "Ok";
        std::string Window::translate(const std::string& key, const std::string& fallback) const {
            return delegate->onTranslationRequest(ViewerTranslateType::label, key, fallback);
        }
        std::string Page::typed(const std::string& key, ViewerTranslateType type) const {
            return delegate->onTranslationRequest(type, key, key);
        }
        std::string Settings::translate(const std::string& key, const std::string& text, ViewerTranslateType type) const {
            return delegate->onTranslationRequest(type, key, text);
        }
        std::string Orchestrator::onTranslationRequest(ViewerTranslateType type, const std::string& key,
                                                       const std::string& defaultText) {
            if (type == ViewerTranslateType::message) {
                return TranslationMessages::localize(key, defaultText);
            }
            return TranslationLabels::localize(key, defaultText);
        }
        QLabel* Page::addTitle(QVBoxLayout* layout, const std::string& key, const std::string& text) {
            return addLabel(layout, translate(key, text), 1.5, true);
        }
        void Page::build() {
            addTitle(layout, "NestedKey", "A title, with a comma");
            typed("TypedKey", ViewerTranslateType::message);
            translate("ThreeArgumentKey", "Failed.", ViewerTranslateType::errorMessage);
            translate(OkLabel, "");
            // translate("CommentedKey", "");
            /* translate("BlockCommentedKey", ""); */
            const auto add = [this](const std::string& key, void (Page::*action)()) { return translate(key, key); };
            add("LambdaKey", &Page::open);
            painter.translate(width() / 2.0, 0);
            TranslationErrorMessages::localize(kPrefix + code, "");
            TranslationMessages::localize("MessageKey");
            lookup.localize(K::errorMessagesTableName, "ErrorTableKey", "x");
            const auto size = 999'500;
            show(translate({ViewerTranslateType::errorMessage, "RecordKey", "Something failed"}));
            delegate->onTranslationRequest(ViewerTranslateType::label, "DirectKey", "Direct");
        }
    )code");
    // A second source shows where a lambda's reach ends: add belongs to Lookups.cpp, so the call
    // of the same name here yields no key. The map does yield keys, each made from its title
    // without the spaces: "Switch Windows" becomes "SwitchWindows".
    scanner.addSource("Other.cpp", R"code(
        void Menu::fill() { add("NotAKey", 3); }
        Toolbar::Toolbar() : fTranslationKeysLookup{{A::apps, "Applications"}, {A::switchWindows, "Switch Windows"}} {}
    )code");

    // The sets are compared whole, so a key too many fails as well as one too few: "CommentedKey",
    // "BlockCommentedKey" and "NotAKey" must stay out. "Ok" stands for the value of OkLabel, not
    // its name. "RecordKey" and "DirectKey" come after the number 999'500 in the source, so they
    // would be at risk if its digit separator were taken for the start of a character literal.
    const std::set<std::pair<std::string, std::string>> expected{{"NestedKey", "LocalizableLabels"},
                                                                 {"TypedKey", "LocalizableMessages"},
                                                                 {"Ok", "LocalizableLabels"},
                                                                 {"LambdaKey", "LocalizableLabels"},
                                                                 {"MessageKey", "LocalizableMessages"},
                                                                 {"ErrorTableKey", "LocalizableErrorMessages"},
                                                                 {"RecordKey", "LocalizableErrorMessages"},
                                                                 {"DirectKey", "LocalizableLabels"},
                                                                 {"Applications", "LocalizableLabels"},
                                                                 {"SwitchWindows", "LocalizableLabels"},
                                                                 {"ThreeArgumentKey", "LocalizableErrorMessages"}};
    EXPECT_EQ(keysAndTables(scanner.scan()), expected);
}

// Every key that the sources hand to a lookup has an entry in its table in
// every language the client offers, so no user ever sees a key's name or an
// English default in another language.
TEST(TranslationKeyCoverageTests, EveryKeyTheSourcesUseHasAnEntryInEveryOfferedLanguage) {
    test::TranslationKeyScanner scanner;
    scanner.addTree(SKYLOOM_SOURCE_DIR, test::TranslationKeyScanner::productFolders());
    const auto uses = scanner.scan();
    // A scan that finds next to nothing would let the loops below pass without checking much, so a
    // floor is set on the number of distinct keys, and the test stops if it is not passed.
    ASSERT_GT(keysAndTables(uses).size(), 150u) << "the scanner lost track of the sources";

    // Loaded tables by language and table name, so each is read once however many uses share it.
    std::map<std::pair<std::string, std::string>, TranslationTable> tables;
    for (const auto& language : LanguageService().getSupportedLanguages()) {
        // Begun anew for each language: a key used in ten places is reported once, at the first
        // place in the scan's order, but again for another language that lacks it.
        std::set<std::pair<std::string, std::string>> reported;
        for (const auto& use : uses) {
            const auto slot = std::make_pair(language.code(), use.table);
            if (tables.count(slot) == 0) {
                tables.emplace(slot, coverageTable(language.code(), use.table));
            }
            // The order of the conditions matters: emplace runs only for a missing entry, and its
            // second is true only the first time, which lets a single failure through.
            if (!tables.at(slot).text(use.key) && reported.emplace(use.key, use.table).second) {
                ADD_FAILURE() << language.code() << ".lproj/" << use.table << " lacks " << use.key << " (used at "
                              << use.where << ")";
            }
        }
    }
}

// The languages offer the same keys: an entry added to one table only shows
// its key's name (or the English default) in the other language.
TEST(TranslationKeyCoverageTests, EveryOfferedLanguageHasTheSameKeysAsEnglish) {
    for (const auto* table : {"LocalizableLabels", "LocalizableMessages", "LocalizableErrorMessages"}) {
        const auto english = coverageTable("en", table);
        // If the English table and another both failed to load, both would be empty and the loops
        // below would have nothing to compare, so the test stops here instead of passing.
        ASSERT_FALSE(english.entries().empty()) << table;
        for (const auto& language : LanguageService().getSupportedLanguages()) {
            const auto other = coverageTable(language.code(), table);
            // Two passes are needed, since each finds what the other cannot: this one the entries
            // the other language lacks, the next one the entries that English lacks.
            for (const auto& [key, text] : english.entries()) {
                EXPECT_TRUE(other.text(key)) << language.code() << " " << table << " lacks " << key;
            }
            for (const auto& [key, text] : other.entries()) {
                EXPECT_TRUE(english.text(key)) << "en " << table << " lacks " << key << " of " << language.code();
            }
        }
    }
}

} // namespace
} // namespace skyloom
