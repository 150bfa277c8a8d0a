/*
 * Turns a table name and a key into text by building a resource path from the current language,
 * giving the caller's default as soon as a step finds nothing. Parsed tables wait in a map behind
 * a mutex, which copies of a lookup share.
 */
#include "Localization/TranslationLookup.h"

#include "Constants/K.h"
#include "Localization/LocalizationUtility.h"
#include "Localization/TranslationTable.h"
#include "Utilities/ApplicationResources.h"

#include <QDir>
#include <QRegularExpression>

namespace skyloom {

namespace {

bool isPlainLanguageCode(const std::string& code) {
    // "\z" matches at the very end only, where "$" would also let a trailing line break through.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_-]+\\z"));
    return pattern.match(QString::fromStdString(code)).hasMatch();
}

} // namespace

TranslationLookup::TranslationLookup(std::string resourceRoot, std::filesystem::path storeFile)
    : fResourceRoot(std::move(resourceRoot)), fStoreFile(std::move(storeFile)) {}

const TranslationLookup& TranslationLookup::standard() {
    ApplicationResources::initialize();
    static const TranslationLookup lookup;
    return lookup;
}

std::string TranslationLookup::localize(const std::string& tableName, const std::string& key,
                                        const std::string& defaultValue) const {
    const auto language =
        LocalizationUtility::languageInUse(fStoreFile.empty() ? UserDefaults::standardFile() : fStoreFile);
    if (!isPlainLanguageCode(language)) {
        return defaultValue;
    }
    // The root is joined without a slash, so it must end in one, as ":/" does.
    const auto folder = QString::fromStdString(fResourceRoot + language + "." + K::localizationFolderType);
    if (!QDir(folder).exists()) {
        return defaultValue;
    }
    // A table that is missing or lacks the key yields the key, like an entry
    // that equals its key: both show the default.
    const auto& table =
        this->table(folder + QStringLiteral("/") + QString::fromStdString(tableName) + QStringLiteral(".table"));
    const auto text = table ? table->text(key).value_or(key) : key;
    return text == key ? defaultValue : text;
}

const std::optional<TranslationTable>& TranslationLookup::table(const QString& path) const {
    std::lock_guard lock(fTables->mutex);
    auto found = fTables->byPath.find(path);
    if (found == fTables->byPath.end()) {
        // A failed load is stored too, so an unreadable file is not tried again. Loading under the
        // lock keeps two threads from parsing the same table.
        found = fTables->byPath.emplace(path, TranslationTable::load(path)).first;
    }
    return found->second;
}

} // namespace skyloom
