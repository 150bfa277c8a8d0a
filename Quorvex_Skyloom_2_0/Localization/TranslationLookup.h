#pragma once

#include "Localization/TranslationTable.h"
#include "Utilities/UserDefaults.h"

#include <QString>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace skyloom {

// Finds the text to show for a translation key in the user's language, at the
// moment it is asked: the language is read from the user-defaults store on
// every lookup, so a change of language shows at once. Each table is read and
// parsed once, at its first lookup: the tables do not change while the
// program runs, and the windows' start looks up hundreds of texts.
//
// The tables sit in one "<code>.lproj" folder per language under the resource
// root, one file "<table name>.table" per table (see TranslationTable). A
// language without a folder gets the caller's default for every key: there is
// no fall-back to English. With no language stored, the desktop's language is
// used when the client offers it, else English. A stored code that is not a plain language code
// (letters, digits, "-" and "_") counts as a language without a folder, so a
// stored text can never point the lookup at another resource.
// Any thread.
class TranslationLookup {
public:
    // The application's built-in resources and a store; an empty store file
    // stands for the application's standard store, found at each lookup.
    // Tests hand in folders and stores of their own.
    explicit TranslationLookup(std::string resourceRoot = ":/", std::filesystem::path storeFile = {});

    // The process's lookup over the built-in resources and the standard store.
    static const TranslationLookup& standard();

    // The translated text; the default when the language has no folder, the
    // table no entry for the key, or the entry equals the key exactly.
    std::string localize(const std::string& tableName, const std::string& key, const std::string& defaultValue) const;

private:
    // The table of the file, or none when it cannot be read.
    const std::optional<TranslationTable>& table(const QString& path) const;

    std::string fResourceRoot;
    std::filesystem::path fStoreFile;
    // Shared by the lookup's copies (error texts keep one to follow a change of language). Never erased: a returned
    // table stays where it is.
    struct Tables {
        std::mutex mutex{};
        std::map<QString, std::optional<TranslationTable>> byPath{};
    };
    std::shared_ptr<Tables> fTables = std::make_shared<Tables>();
};

} // namespace skyloom
