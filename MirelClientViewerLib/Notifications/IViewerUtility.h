#pragma once

#include <QUrl>

namespace skyloom {

// Local files that came from the remote session: opening, revealing and deleting them. Only files inside the
// client's own download and temporary folders are touched.
class IViewerUtility {
public:
    enum class OpenResult {
        opened,
        // Nothing is there (after a warning), or the path is outside the own folders.
        missing,
        // The file is there but no application on this computer took it.
        notTaken,
    };

    virtual ~IViewerUtility() = default;

    // Opens the file with its default application.
    virtual OpenResult open(const QUrl& url) = 0;
    // Shows the file selected in the desktop's file manager.
    virtual OpenResult openFolder(const QUrl& fileUrl) = 0;
    // Removes one regular file; failures are logged, never thrown.
    virtual void deleteFile(const QUrl& url) = 0;
    // True when the URL names a local path inside one of the client's own folders.
    virtual bool isInOwnFolders(const QUrl& url) const = 0;
};

} // namespace skyloom
