/*
 * Hands local files to the desktop, or deletes them, after checking where they lie. open and
 * openFolder both go through existsInOwnFolders, then make one call through fDesktop, and taken
 * turns the yes or no of that call into a result. deleteFile makes its own, stricter check and
 * never touches fDesktop. All of them rely on isInOwnFolders, which compares paths only after
 * links have been resolved on both sides.
 */
#include "Notifications/ViewerUtility.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace skyloom {

namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");

bool fileManagerServiceAvailable() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        return false;
    }
    if (bus.interface()->isServiceRegistered(kFileManagerService)) {
        return true;
    }
    // A service that is not running yet still counts when the bus can start it on demand, because
    // the first call to it launches it.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kFileManagerService);
}

bool revealInFileManager(const QUrl& url) {
    if (fileManagerServiceAvailable()) {
        QDBusInterface fileManager(kFileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                   kFileManagerService, QDBusConnection::sessionBus());
        // The call does not wait for a reply, so the true below means that the request was sent,
        // not that a window appeared.
        fileManager.asyncCall(QStringLiteral("ShowItems"), QStringList{url.toString()}, QString());
        return true;
    }
    // Without the service the folder is opened and nothing is selected: for /tmp/a/b.pdf this
    // opens /tmp/a.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath()));
}

// Both paths must already be canonical. The added slash keeps a sibling out: /tmp/a is inside
// /tmp, but /tmpfiles/a is not, although it starts with the same letters.
bool isInside(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

ViewerUtility::ViewerUtility() : ViewerUtility(defaultOwnFolders(), systemDesktop()) {}

ViewerUtility::ViewerUtility(QStringList ownFolders, Desktop desktop)
    : fOwnFolders(std::move(ownFolders)), fDesktop(std::move(desktop)) {}

ViewerUtility::Desktop ViewerUtility::systemDesktop() {
    return {[](const QUrl& url) { return QDesktopServices::openUrl(url); }, revealInFileManager};
}

QStringList ViewerUtility::defaultOwnFolders() {
    return {QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), QDir::tempPath()};
}

bool ViewerUtility::isInOwnFolders(const QUrl& url) const {
    if (!url.isLocalFile()) {
        return false;
    }
    // Resolves links and ".." parts, so a link in Downloads that points elsewhere is judged by its
    // target. The result is empty when the file does not exist.
    const auto path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (path.isEmpty()) {
        return false;
    }
    for (const auto& folder : fOwnFolders) {
        const auto canonicalFolder = QFileInfo(folder).canonicalFilePath();
        // A folder that does not exist resolves to an empty path and must be skipped: with it,
        // isInside would test for a leading "/", which every absolute path has.
        if (!canonicalFolder.isEmpty() && isInside(path, canonicalFolder)) {
            return true;
        }
    }
    return false;
}

bool ViewerUtility::existsInOwnFolders(const QUrl& url) const {
    if (!url.isLocalFile() || !QFileInfo::exists(url.toLocalFile())) {
        LOG_WARNING(logger, "File not found at: {}", url.toString().toStdString());
        return false;
    }
    if (!isInOwnFolders(url)) {
        LOG_WARNING(logger, "Refusing a file outside the download and temporary folders: {}",
                    url.toLocalFile().toStdString());
        return false;
    }
    return true;
}

IViewerUtility::OpenResult ViewerUtility::open(const QUrl& url) {
    if (!existsInOwnFolders(url)) {
        // A refused file and an absent one give the same result; only the log tells them apart.
        return OpenResult::missing;
    }
    return taken(fDesktop.openUrl(url), url);
}

IViewerUtility::OpenResult ViewerUtility::openFolder(const QUrl& fileUrl) {
    if (!existsInOwnFolders(fileUrl)) {
        return OpenResult::missing;
    }
    return taken(fDesktop.revealFile(fileUrl), fileUrl);
}

IViewerUtility::OpenResult ViewerUtility::taken(bool desktopTookIt, const QUrl& url) const {
    if (desktopTookIt) {
        return OpenResult::opened;
    }
    LOG_WARNING(logger, "No application on this computer opened {}", url.toLocalFile().toStdString());
    return OpenResult::notTaken;
}

void ViewerUtility::deleteFile(const QUrl& url) {
    const auto path = url.toLocalFile();
    const QFileInfo info(path);
    if (!url.isLocalFile() || !info.exists()) {
        LOG_ERROR(logger, "Error deleting file: no file at {}", url.toString().toStdString());
        return;
    }
    // isFile follows links, so a link to a regular file would pass it. Links are ruled out
    // separately because remove deletes the link itself, while isInOwnFolders has judged its
    // target.
    if (!info.isFile() || info.isSymLink() || !isInOwnFolders(url)) {
        LOG_ERROR(logger, "Error deleting file: {} is not a file inside the download and temporary folders",
                  path.toStdString());
        return;
    }
    QFile file(path);
    if (!file.remove()) {
        LOG_ERROR(logger, "Error deleting file: {}", file.errorString().toStdString());
        return;
    }
    LOG_DEBUG(logger, "File deleted successfully: {}", path.toStdString());
}

} // namespace skyloom
