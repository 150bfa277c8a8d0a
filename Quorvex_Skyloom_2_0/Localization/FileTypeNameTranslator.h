#pragma once

#include <QTranslator>

namespace skyloom {

// Qt 6 names the kind of an entry in its file dialogs ("Folder", "Drive", "Shortcut", "Unknown") in the file icon
// provider's context, but its translation catalogs still hold these names under the file dialog's context, where
// Qt 5 asked for them: the upload dialog's Type column said "Folder" in every language. This translator answers the
// provider's names from the catalog's file dialog translations; the catalog outlives it. Any thread.
class FileTypeNameTranslator : public QTranslator {
public:
    // The context Qt asks in for the names of the kinds of entries.
    static constexpr const char* providerContext = "QAbstractFileIconProvider";

    explicit FileTypeNameTranslator(const QTranslator& catalog) : fCatalog(catalog) {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return fCatalog.isEmpty(); }

private:
    const QTranslator& fCatalog;
};

} // namespace skyloom
