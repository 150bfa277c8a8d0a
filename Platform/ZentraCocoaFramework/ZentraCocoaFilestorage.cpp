/*
 * Turns storage operations into JSON requests started on fRequests, whose replies come back to the
 * callbacks handed over with them. A successful listing records its folder in the shared browsing
 * state, which createFolder reads to place a bare name and a new session clears. A download
 * gathers its chunks in a ZentraCocoaIncomingFile, which also decides the result, while an upload
 * is inspected locally before its request starts. Failures found before a request go through
 * failLater instead of calling the completion directly.
 */
#include "ZentraCocoaFilestorage.h"

#include "Session/ZentraCocoaIncomingFile.h"
#include "Session/ZentraCocoaRequests.h"
#include "Session/ZentraCocoaUpload.h"
#include "ZentraCocoa.h"

#include <QRegularExpression>
#include <QStandardPaths>

namespace zentra {

namespace {

bool isRoot(const QString& path) {
    return path.isEmpty() || path == QLatin1String("/");
}

// The root adds no prefix, so "a.txt" stays "a.txt" and does not become "/a.txt". Trailing
// separators are dropped first: "docs//" and "a.txt" give "docs/a.txt".
QString joined(const QString& folder, const QString& name) {
    if (isRoot(folder)) {
        return name;
    }
    auto base = folder;
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return base + QLatin1Char('/') + name;
}

// Trailing separators go first, so that "a/b/" gives "a" and not "a/b". Both "b" and "/b" give an
// empty string, which stands for the root.
QString parentOf(const QString& path) {
    auto trimmed = path;
    while (trimmed.endsWith(QLatin1Char('/'))) {
        trimmed.chop(1);
    }
    const auto slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : trimmed.left(slash);
}

// One separator anywhere is enough to make a path not bare, so "/new" and "new/" are sent as given
// instead of being joined to a folder.
bool isBareName(const QString& path) {
    return !path.contains(QLatin1Char('/'));
}

} // namespace

ZentraCocoaFilestorage::ZentraCocoaFilestorage(std::shared_ptr<ZentraCocoaRequests> requests,
                                               std::shared_ptr<ZentraCocoaOutbox> outbox)
    : fRequests(std::move(requests)), fOutbox(std::move(outbox)) {}

void ZentraCocoaFilestorage::listFolder(const std::optional<QString>& path, ListHandler handler) {
    const auto folder = path.value_or(QString());
    fRequests->start(QJsonObject{{wire::kType, wire::kStorageList}, {wire::kPath, folder}},
                     [folder, browsing = fBrowsing, handler = std::move(handler)](
                         const std::optional<ZentraCocoaError>& error, const QJsonObject& reply) {
                         if (error) {
                             handler(error, std::nullopt);
                             return;
                         }
                         // A reply without an items array reaches the handler with neither error
                         // nor list, so handlers must check both. An empty folder differs: its
                         // list is present and empty.
                         if (!reply.value(wire::kItems).isArray()) {
                             handler(std::nullopt, std::nullopt);
                             return;
                         }
                         QList<ZentraCocoaFilestorageItem> items;
                         for (const auto& value : reply.value(wire::kItems).toArray()) {
                             // An unreadable entry costs only itself, so the list can be shorter
                             // than the reply's.
                             if (auto item = ZentraCocoaWireProtocol::decodeItem(value)) {
                                 items.append(std::move(*item));
                             } else {
                                 ZentraCocoa::log(ZentraCocoaLogLevel::Warning,
                                                  QStringLiteral("Unreadable storage entry left out"));
                             }
                         }
                         {
                             // Reached only on success, so a failed listing leaves the earlier
                             // folder in force. The lock ends before the handler runs, because a
                             // handler that calls createFolder with a bare name takes this same
                             // mutex.
                             std::lock_guard lock(browsing->mutex);
                             browsing->lastListedFolder = folder;
                         }
                         handler(std::nullopt, items);
                     });
}

void ZentraCocoaFilestorage::createFolder(const QString& path, Completion handler) {
    auto target = path;
    if (isBareName(path)) {
        // The folder is that of the last listing answered, not the last one asked for. After
        // "docs" was listed, "new" becomes "docs/new"; with nothing listed in this session it
        // stays "new", in the root.
        std::lock_guard lock(fBrowsing->mutex);
        target = joined(fBrowsing->lastListedFolder, path);
    }
    request(QJsonObject{{wire::kType, wire::kStorageCreateFolder}, {wire::kPath, target}}, std::move(handler));
}

void ZentraCocoaFilestorage::downloadFile(const ZentraCocoaFilestorageItem& item, DownloadCompletion completion,
                                          ProgressHandler progress) {
    const auto name = downloadName(item.path());
    if (!name) {
        ZentraCocoaRequests::failLater(
            [completion](const std::optional<ZentraCocoaError>& error, const QJsonObject&) {
                completion(error, QString());
            },
            ZentraCocoaError(ZentraCocoaErrorCode::InvalidArgument,
                             QStringLiteral("%1 has no name that a local file can take").arg(item.path())));
        return;
    }
    // Shared by the reply handler and the chunk handler, so the file lives as long as either of
    // them is kept.
    auto file = std::make_shared<ZentraCocoaIncomingFile>(downloadFolder(), *name, std::move(progress));
    auto onReply = [file, completion = std::move(completion)](const std::optional<ZentraCocoaError>& error,
                                                              const QJsonObject& reply) {
        // The file sees failed requests too, and its result, a path or an error, is what the
        // completion gets.
        const auto result = file->conclude(error, reply);
        if (const auto* localPath = std::get_if<QString>(&result)) {
            completion(std::nullopt, *localPath);
        } else {
            completion(std::get<ZentraCocoaError>(result), QString());
        }
    };
    // Preparing comes before the request, so a local failure is reported without asking the
    // instance. It takes the same onReply, so conclude runs in this case as well.
    if (const auto error = file->prepare()) {
        ZentraCocoaRequests::failLater(std::move(onReply), *error);
        return;
    }
    fRequests->start(QJsonObject{{wire::kType, wire::kStorageDownload}, {wire::kPath, item.path()}}, std::move(onReply),
                     [file](const ZentraCocoaBinaryMessage& chunk) { return file->write(chunk); });
}

void ZentraCocoaFilestorage::deleteFile(const ZentraCocoaFilestorageItem& item, Completion handler) {
    request(QJsonObject{{wire::kType, wire::kStorageDelete}, {wire::kPath, item.path()}}, std::move(handler));
}

void ZentraCocoaFilestorage::moveFile(const ZentraCocoaFilestorageItem& item, const QString& path, Completion handler) {
    // A bare name renames in place: "b.txt" for the item "docs/a.txt" gives "docs/b.txt". Anything
    // with a separator is the full destination.
    const auto destination = isBareName(path) ? joined(parentOf(item.path()), path) : path;
    request(
        QJsonObject{{wire::kType, wire::kStorageMove}, {wire::kPath, item.path()}, {wire::kDestination, destination}},
        std::move(handler));
}

void ZentraCocoaFilestorage::uploadFiles(const QStringList& sourceFilePaths, const std::optional<QString>& destPath,
                                         Completion completion, ProgressHandler progress) {
    ZentraCocoa::log(ZentraCocoaLogLevel::Info, QStringLiteral("Upload of %1 files asked").arg(sourceFilePaths.size()));
    auto onReply = [completion = std::move(completion)](const std::optional<ZentraCocoaError>& error,
                                                        const QJsonObject&) {
        completion(error);
    };
    auto sources = ZentraCocoaUpload::inspect(sourceFilePaths);
    // An error from the inspection ends the whole batch before the instance hears of it.
    if (const auto* error = std::get_if<ZentraCocoaError>(&sources)) {
        ZentraCocoaRequests::failLater(std::move(onReply), *error);
        return;
    }
    auto& files = std::get<std::vector<ZentraCocoaUpload::Source>>(sources);
    // Must be taken before the next statement moves the files into the upload.
    const auto description = ZentraCocoaUpload::describe(files);
    auto upload = std::make_shared<ZentraCocoaUpload>(fRequests, fOutbox, std::move(files), std::move(progress));
    const auto requestId = fRequests->start(QJsonObject{{wire::kType, wire::kStorageUpload},
                                                        {wire::kPath, destPath.value_or(QString())},
                                                        {wire::kFiles, description}},
                                            std::move(onReply));
    // Comes last because the upload needs the id that only start returns.
    upload->begin(requestId);
}

QString ZentraCocoaFilestorage::downloadFolder() const {
    std::lock_guard lock(fMutex);
    // A folder that was set wins, even an empty one. downloadFile reads this once at its start, so
    // a later change does not move a running download.
    return fDownloadFolder.value_or(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

void ZentraCocoaFilestorage::setDownloadFolder(const QString& folder) {
    std::lock_guard lock(fMutex);
    fDownloadFolder = folder;
}

std::optional<QString> ZentraCocoaFilestorage::downloadName(const QString& remotePath) {
    // Backslashes separate too, so "docs\a.txt" gives "a.txt" and no part of the remote folder
    // reaches the local name. Empty parts are skipped: "docs/" gives "docs", and "/" leaves no
    // name at all.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const auto parts = remotePath.split(separators, Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    const auto& name = parts.last();
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(u'\0')) ||
        !ZentraCocoaIncomingFile::fitsLocalFileSystem(name)) {
        return std::nullopt;
    }
    return name;
}

// No message types are claimed, since replies arrive through fRequests; onMessage therefore has
// nothing to do.
QStringList ZentraCocoaFilestorage::handledMessageTypes() const {
    return {};
}

// Without this, a bare name in a new session would land in a folder listed during an earlier one.
void ZentraCocoaFilestorage::onSessionOpened(const QJsonObject&) {
    std::lock_guard lock(fBrowsing->mutex);
    fBrowsing->lastListedFolder.clear();
}

void ZentraCocoaFilestorage::onMessage(const QJsonObject&) {}

void ZentraCocoaFilestorage::onSessionClosed() {}

// Serves the operations whose reply matters only as success or failure: the JSON is dropped and
// the error alone is passed on.
void ZentraCocoaFilestorage::request(QJsonObject message, Completion handler) {
    fRequests->start(std::move(message), [handler = std::move(handler)](const std::optional<ZentraCocoaError>& error,
                                                                        const QJsonObject&) { handler(error); });
}

} // namespace zentra
