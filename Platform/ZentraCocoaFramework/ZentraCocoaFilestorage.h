#pragma once

#include "Session/ZentraCocoaSessionPart.h"
#include "ZentraCocoaError.h"
#include "ZentraCocoaFilestorageItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zentra {

class ZentraCocoaOutbox;
class ZentraCocoaRequests;

// The remote storage that the instance offers: listing, folders, moving, deleting, and files in both directions.
// Paths run from the storage's root, "/"-separated; "" and "/" name the root, and no path given means the root.
// A folder path without a separator given to createFolder names a folder in the folder listed last; a destination
// without a separator given to moveFile is a new name in the entry's own folder.
//
// Downloads land in the Downloads folder under the base name of the remote path (no separators; "", "." and ".."
// refused). The bytes go to a temporary file that is renamed when the instance confirms the size; an existing file
// is never replaced: the download takes the next free "name (n).ext" instead, and its completion tells where the
// file was put. Download progress reports the bytes so far and the total; upload
// progress reports the bytes of each sent chunk and the total of the batch.
//
// Threads: any thread may call it. Every completion runs exactly once, on the worker thread, never inside the
// caller's call; progress runs there too. A mutex guards the download folder and the folder listed last.
class ZentraCocoaFilestorage : public ZentraCocoaSessionPart {
public:
    using ListHandler = std::function<void(const std::optional<ZentraCocoaError>& error,
                                           const std::optional<QList<ZentraCocoaFilestorageItem>>& items)>;
    using Completion = std::function<void(const std::optional<ZentraCocoaError>& error)>;
    // The local path of the downloaded file, empty on failure.
    using DownloadCompletion =
        std::function<void(const std::optional<ZentraCocoaError>& error, const QString& localPath)>;
    using ProgressHandler = std::function<void(quint64 bytes, quint64 total)>;

    ZentraCocoaFilestorage(std::shared_ptr<ZentraCocoaRequests> requests, std::shared_ptr<ZentraCocoaOutbox> outbox);

    void listFolder(const std::optional<QString>& path, ListHandler handler);
    void createFolder(const QString& path, Completion handler);
    void downloadFile(const ZentraCocoaFilestorageItem& item, DownloadCompletion completion, ProgressHandler progress);
    void deleteFile(const ZentraCocoaFilestorageItem& item, Completion handler);
    void moveFile(const ZentraCocoaFilestorageItem& item, const QString& path, Completion handler);
    void uploadFiles(const QStringList& sourceFilePaths, const std::optional<QString>& destPath, Completion completion,
                     ProgressHandler progress);

    // The user's Downloads folder unless set otherwise.
    QString downloadFolder() const;
    void setDownloadFolder(const QString& folder);

    // The local name of a download: the last part of the remote path; absent when no usable name remains, or when
    // it is longer than a local file system can hold.
    static std::optional<QString> downloadName(const QString& remotePath);

    QStringList handledMessageTypes() const override;
    void onSessionOpened(const QJsonObject& welcome) override;
    void onMessage(const QJsonObject& message) override;
    void onSessionClosed() override;

private:
    // Shared with the handlers of listings, which may outlive this object.
    struct Browsing {
        std::mutex mutex;
        QString lastListedFolder;
    };

    void request(QJsonObject message, Completion handler);

    std::shared_ptr<ZentraCocoaRequests> fRequests;
    std::shared_ptr<ZentraCocoaOutbox> fOutbox;
    std::shared_ptr<Browsing> fBrowsing = std::make_shared<Browsing>();
    mutable std::mutex fMutex;
    std::optional<QString> fDownloadFolder;
};

} // namespace zentra
