#pragma once

#include <QUrl>

namespace skyloom {

// Local files that came from the remote session: opening, revealing and deleting them. Only files inside the
// client's own download and temporary folders are touched.
class IViewerUtility {
public:
    virtual ~IViewerUtility() = default;

    // Opens the file with its default application; false, after a warning, when nothing is there.
    virtual bool open(const QUrl& url) = 0;
    // Shows the file selected in the desktop's file manager; false, after a warning, when nothing is there.
    virtual bool openFolder(const QUrl& fileUrl) = 0;
    // Removes one regular file; failures are logged, never thrown.
    virtual void deleteFile(const QUrl& url) = 0;
    // True when the URL names a local path inside one of the client's own folders.
    virtual bool isInOwnFolders(const QUrl& url) const = 0;
};

} // namespace skyloom
