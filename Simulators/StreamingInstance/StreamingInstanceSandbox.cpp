/*
 * Carries out listing, creating, moving and deleting in one local folder, named by remote paths. A
 * path first passes pieces, which judges its text alone; existing then checks on disk where the
 * entry really lies, and fresh does the same for the folder of an entry still to be made. The
 * public methods build on these and pass the first error on. No result is kept between calls, so
 * each one looks at the file system anew.
 */
#include "StreamingInstanceSandbox.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

namespace skyloom::simulator {

using zentra::ZentraCocoaError;
using zentra::ZentraCocoaErrorCode;
using zentra::ZentraCocoaFilestorageItem;

namespace {

ZentraCocoaError outside(const QString& path) {
    return ZentraCocoaError(ZentraCocoaErrorCode::OutsideStorage, QStringLiteral("%1 leaves the storage").arg(path));
}

ZentraCocoaError notFound(const QString& path) {
    return ZentraCocoaError(ZentraCocoaErrorCode::NotFound, QStringLiteral("%1 does not exist").arg(path));
}

ZentraCocoaError invalid(const QString& text) {
    return ZentraCocoaError(ZentraCocoaErrorCode::InvalidArgument, text);
}

ZentraCocoaError failed(const QString& text) {
    return ZentraCocoaError(ZentraCocoaErrorCode::RemoteFileFailed, text);
}

bool isRoot(const QString& path) {
    return path.isEmpty() || path == QLatin1String("/");
}

bool isSingleName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(u'\0'));
}

// Takes any of the Result types; the copy it returns lets callers hand the error on in a Result of
// another type.
std::optional<ZentraCocoaError> errorOf(const auto& result) {
    if (const auto* error = std::get_if<ZentraCocoaError>(&result)) {
        return *error;
    }
    return std::nullopt;
}

} // namespace

// canonicalFilePath is empty for a missing folder, which leaves fRoot empty and isServing false.
// Otherwise it has links resolved, as contains needs to compare real locations by text.
StreamingInstanceSandbox::StreamingInstanceSandbox(const QString& folder)
    : fRoot(folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath()) {}

StreamingInstanceSandbox::Result<QList<ZentraCocoaFilestorageItem>>
StreamingInstanceSandbox::list(const QString& path) const {
    const auto local = folder(path);
    if (const auto error = errorOf(local)) {
        return *error;
    }
    // Cannot fail here, as folder has already put the same path through pieces. Rejoining tidies
    // it: docs//./old/ gives docs/old.
    const auto base = std::get<QStringList>(pieces(path)).join(QLatin1Char('/'));
    const QMimeDatabase mimeTypes;
    QList<ZentraCocoaFilestorageItem> items;
    const auto entries = QDir(std::get<QString>(local))
                             .entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot,
                                            QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    for (const auto& entry : entries) {
        if (!entry.exists() || !contains(entry.canonicalFilePath())) {
            continue;
        }
        const auto remotePath = base.isEmpty() ? entry.fileName() : base + QLatin1Char('/') + entry.fileName();
        const bool isFolder = entry.isDir();
        items.append(ZentraCocoaFilestorageItem(
            isFolder ? ZentraCocoaFilestorageItem::ItemTypeFolder : ZentraCocoaFilestorageItem::ItemTypeFile,
            remotePath, isFolder ? QStringLiteral("inode/directory") : mimeTypes.mimeTypeForFile(entry).name(),
            entry.lastModified().toUTC(), isFolder ? 0 : static_cast<quint64>(entry.size())));
    }
    return items;
}

// Makes one level only, since fresh demands that the parent folder exists already.
std::optional<ZentraCocoaError> StreamingInstanceSandbox::createFolder(const QString& path) const {
    const auto target = fresh(path);
    if (const auto error = errorOf(target)) {
        return error;
    }
    if (!QDir().mkdir(std::get<QString>(target))) {
        return failed(QStringLiteral("The folder %1 cannot be made").arg(path));
    }
    return std::nullopt;
}

// destination is the full new path, not a folder to move into: moving a.txt to an existing docs
// fails with AlreadyExists, while docs/a.txt works if that name is free.
std::optional<ZentraCocoaError> StreamingInstanceSandbox::move(const QString& path, const QString& destination) const {
    if (isRoot(path)) {
        return invalid(QStringLiteral("The storage itself cannot be moved"));
    }
    const auto source = existing(path);
    if (const auto error = errorOf(source)) {
        return error;
    }
    const auto target = fresh(destination);
    if (const auto error = errorOf(target)) {
        return error;
    }
    // QFile::rename never replaces an existing entry.
    if (!QFile::rename(std::get<QString>(source), std::get<QString>(target))) {
        return failed(QStringLiteral("%1 cannot be moved to %2").arg(path, destination));
    }
    return std::nullopt;
}

std::optional<ZentraCocoaError> StreamingInstanceSandbox::remove(const QString& path) const {
    if (isRoot(path)) {
        return invalid(QStringLiteral("The storage itself cannot be deleted"));
    }
    const auto local = existing(path);
    if (const auto error = errorOf(local)) {
        return error;
    }
    const QFileInfo entry(std::get<QString>(local));
    // A link is removed itself, never what it leads to; removing a folder does not follow links inside it either.
    const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                             : QFile::remove(entry.filePath());
    if (!removed) {
        return failed(QStringLiteral("%1 cannot be deleted").arg(path));
    }
    return std::nullopt;
}

// An error from existing falls through unchanged; only a found entry is tested for being a file,
// links followed.
StreamingInstanceSandbox::Result<QString> StreamingInstanceSandbox::file(const QString& path) const {
    auto local = existing(path);
    if (std::holds_alternative<QString>(local) && !QFileInfo(std::get<QString>(local)).isFile()) {
        return invalid(QStringLiteral("%1 is no file").arg(path));
    }
    return local;
}

StreamingInstanceSandbox::Result<QString> StreamingInstanceSandbox::folder(const QString& path) const {
    auto local = existing(path);
    if (std::holds_alternative<QString>(local) && !QFileInfo(std::get<QString>(local)).isDir()) {
        return invalid(QStringLiteral("%1 is no folder").arg(path));
    }
    return local;
}

// The name is tested on its own first, because fresh would take a/b as a path into a subfolder.
StreamingInstanceSandbox::Result<QString> StreamingInstanceSandbox::newEntry(const QString& folderPath,
                                                                             const QString& name) const {
    if (!isSingleName(name)) {
        return invalid(QStringLiteral("%1 is no usable name").arg(name));
    }
    // In the root the name stands alone: with a leading slash pieces would refuse it as an
    // absolute path.
    return fresh(isRoot(folderPath) ? name : folderPath + QLatin1Char('/') + name);
}

// Splits a path and drops empty and . pieces: a//./b gives a and b. Any .. is refused, even in
// a/../b, which would stay inside, so no later step has to work out where it leads.
StreamingInstanceSandbox::Result<QStringList> StreamingInstanceSandbox::pieces(const QString& path) const {
    if (!isServing()) {
        return ZentraCocoaError(ZentraCocoaErrorCode::RemoteFileFailed, QStringLiteral("No storage is served"));
    }
    if (isRoot(path)) {
        return QStringList{};
    }
    if (path.startsWith(QLatin1Char('/')) || path.contains(QChar(u'\0'))) {
        return outside(path);
    }
    QStringList parts;
    for (const auto& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("..")) {
            return outside(path);
        }
        if (piece != QLatin1String(".")) {
            parts.append(piece);
        }
    }
    return parts;
}

StreamingInstanceSandbox::Result<QString> StreamingInstanceSandbox::existing(const QString& path) const {
    const auto parts = pieces(path);
    if (const auto error = errorOf(parts)) {
        return *error;
    }
    const auto local = QDir(fRoot).filePath(std::get<QStringList>(parts).join(QLatin1Char('/')));
    const QFileInfo entry(local);
    if (!entry.exists()) {
        return notFound(path);
    }
    // The text of the path is not enough, as a link on the way may lead out; canonicalFilePath
    // resolves them all.
    if (!contains(entry.canonicalFilePath())) {
        return outside(path);
    }
    // The path is returned with its links unresolved, so that remove and move act on a link rather
    // than on its target.
    return QDir::cleanPath(local);
}

StreamingInstanceSandbox::Result<QString> StreamingInstanceSandbox::fresh(const QString& path) const {
    const auto parts = pieces(path);
    if (const auto error = errorOf(parts)) {
        return *error;
    }
    auto names = std::get<QStringList>(parts);
    if (names.isEmpty()) {
        return invalid(QStringLiteral("The storage itself already exists"));
    }
    // For a/b/c the folder a/b must exist inside the storage and c must be free in it; a single
    // name leaves an empty path, which is the root.
    const auto name = names.takeLast();
    const auto parent = folder(names.join(QLatin1Char('/')));
    if (const auto error = errorOf(parent)) {
        return *error;
    }
    const QFileInfo target(QDir(std::get<QString>(parent)).filePath(name));
    // exists follows links, so a link with a missing target needs isSymLink to count as taken.
    if (target.exists() || target.isSymLink()) {
        return ZentraCocoaError(ZentraCocoaErrorCode::AlreadyExists, QStringLiteral("%1 already exists").arg(path));
    }
    return target.filePath();
}

// The added slash keeps neighbours out: with the root /srv/share, /srv/shared/x does not match. An
// empty path comes from an entry that does not exist.
bool StreamingInstanceSandbox::contains(const QString& canonicalPath) const {
    return !canonicalPath.isEmpty() && (canonicalPath == fRoot || canonicalPath.startsWith(fRoot + QLatin1Char('/')));
}

} // namespace skyloom::simulator
