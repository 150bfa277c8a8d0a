#pragma once

#include "Logging/LogManager.h"
#include "Notifications/IViewerUtility.h"

#include <QStringList>

#include <functional>

namespace skyloom {

// Opens, reveals and deletes downloaded and fetched files through the desktop. A file given by the remote side
// could name any path, so every operation first resolves the path (links included) and refuses anything outside
// the own folders: the user's Downloads folder and the temporary folder unless given otherwise. Deletion removes
// one regular file, never a folder. Stateless after construction; the desktop calls belong on the main thread.
class ViewerUtility : public IViewerUtility {
public:
    struct Desktop {
        // Opens a file or folder with its default application; false when no application took it.
        std::function<bool(const QUrl&)> openUrl;
        // Brings up the file manager with the file selected; false when nothing could show it.
        std::function<bool(const QUrl&)> revealFile;
    };

    ViewerUtility();
    ViewerUtility(QStringList ownFolders, Desktop desktop);

    OpenResult open(const QUrl& url) override;
    OpenResult openFolder(const QUrl& fileUrl) override;
    void deleteFile(const QUrl& url) override;
    bool isInOwnFolders(const QUrl& url) const override;

    // The desktop's file manager through its FileManager1 D-Bus service when there is one, else the file's folder
    // opened with its default application.
    static Desktop systemDesktop();
    static QStringList defaultOwnFolders();

private:
    bool existsInOwnFolders(const QUrl& url) const;
    OpenResult taken(bool desktopTookIt, const QUrl& url) const;

    LoggerPtr logger = LogManager::defaultLogger();
    QStringList fOwnFolders;
    Desktop fDesktop;
};

} // namespace skyloom
