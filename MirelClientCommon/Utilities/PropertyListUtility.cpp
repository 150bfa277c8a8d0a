/*
 * Stores JSON trees as property-list files and turns failures into empty or false results. Loading
 * maps the name to a path, seeds a missing file from the bundle folder, reads the bytes and lets
 * PropertyListValue parse them; saving builds the document first and then writes it. Every path
 * comes from url, so without a documents folder nothing is found, copied or saved.
 */
#include "Utilities/PropertyListUtility.h"

#include "Utilities/PropertyListValue.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <string_view>

namespace skyloom {

namespace {

constexpr const char* kPropertyListRootName = "plist";

std::optional<std::filesystem::path> userDocumentsFolder() {
    const auto folders = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    if (folders.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(folders.first().toStdString());
}

QString toQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Replaces the file as a whole, so that a failed write leaves the old one.
bool writeFile(const std::filesystem::path& path, const QByteArray& bytes) {
    // The bytes go to a temporary file that commit() renames over the target; returning before
    // that discards them.
    QSaveFile file(toQString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return false;
    }
    return file.commit();
}

std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}
} // namespace

PropertyListUtility::PropertyListUtility(std::optional<std::filesystem::path> documentsFolder, std::string bundleFolder)
    : fDocumentsFolder(documentsFolder ? std::move(documentsFolder) : userDocumentsFolder()),
      fBundleFolder(std::move(bundleFolder)) {}

std::optional<std::filesystem::path> PropertyListUtility::url(const std::string& name) const {
    if (!fDocumentsFolder) {
        return std::nullopt;
    }
    // The suffix is appended, not exchanged: "a.b" becomes "a.b.plist".
    return *fDocumentsFolder / (name + ".plist");
}

bool PropertyListUtility::exists(const std::string& name) const {
    const auto path = url(name);
    std::error_code error;
    return path && std::filesystem::exists(*path, error);
}

bool PropertyListUtility::copyFromBundle(const std::string& name) const {
    const auto path = url(name);
    // Folder and name are joined without a separator, so fBundleFolder must end with one: ":/" and
    // "a" give ":/a.plist".
    const auto bytes = readFile(QString::fromStdString(fBundleFolder + name + ".plist"));
    return path && bytes && writeFile(*path, *bytes);
}

std::optional<nlohmann::json> PropertyListUtility::loadTree(const std::string& name) const {
    // The copy is tried only when the file is missing, because it would replace saved values.
    if (!exists(name) && !copyFromBundle(name)) {
        return std::nullopt;
    }
    const auto path = url(name);
    const auto bytes = path ? readFile(toQString(*path)) : std::nullopt;
    if (!bytes) {
        return std::nullopt;
    }
    try {
        return PropertyListValue::readDocument(std::string_view(bytes->constData(), bytes->size()),
                                               kPropertyListRootName, false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool PropertyListUtility::saveTree(const nlohmann::json& tree, const std::string& name) const {
    const auto path = url(name);
    if (!path) {
        return false;
    }
    try {
        // The document is complete before the file is opened, so a value without a property-list
        // form leaves the stored file untouched.
        const auto document = PropertyListValue::writeDocument(tree, kPropertyListRootName, {{"version", "1.0"}});
        return writeFile(*path, QByteArray::fromStdString(document));
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace skyloom
