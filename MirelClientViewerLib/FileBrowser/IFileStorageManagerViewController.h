#pragma once

#include "FileBrowser/ViewSelectionState.h"
#include "Interfaces/IConfigurableViewerController.h"

#include <memory>
#include <string>
#include <vector>

namespace skyloom {

class FileStorageManagerViewControllerDelegate;

// The remote file browser's view, as its window drives it. Main thread.
class IFileStorageManagerViewController : public IConfigurableViewerController {
public:
    virtual const std::string& currentFolder() const = 0;
    virtual const std::vector<std::string>& forwardStack() const = 0;
    virtual void setWindowDelegate(std::shared_ptr<FileStorageManagerViewControllerDelegate> delegate) = 0;
    virtual void navigateBack() = 0;
    virtual void navigateForward() = 0;
    virtual void showOpenPanel() = 0;
    virtual ViewSelectionState getViewSelectionState() const = 0;
    virtual void navigateToRoot() = 0;
    virtual void refreshCurrentFolder() = 0;
    virtual void downloadFileAction() = 0;
    virtual void renameAction() = 0;
    virtual void deleteFileAction() = 0;
    virtual void openFolderAction() = 0;
    virtual void createFolderAction() = 0;
    virtual void setFilterSearchTerm(const std::string& term) = 0;
    virtual bool isReadOnlyPath(const std::string& path) const = 0;
    // Closes the dialogs the view opened (the upload dialog, the delete question) without their answers: they go
    // with the window, which closes with its session.
    virtual void closeDialogs() = 0;
};

} // namespace skyloom
