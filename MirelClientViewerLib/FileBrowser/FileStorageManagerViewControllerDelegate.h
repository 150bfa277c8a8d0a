#pragma once

#include <string>

namespace skyloom {

// The file browser window, as its view controller calls it. Main thread.
class FileStorageManagerViewControllerDelegate {
public:
    virtual ~FileStorageManagerViewControllerDelegate() = default;

    virtual bool getIsDownloadAllowed() = 0;
    // The folder shown has changed to another one.
    virtual void onFolderChanged() = 0;
    virtual void setDeleteToolbarItemEnabled(bool enabled) = 0;
    virtual void setActionsPopupToolbarItemEnabled(bool enabled) = 0;
    virtual void showAlert(const std::string& title, const std::string& msg) = 0;
    // Shows the text in place of the browser, as when file transfer is off.
    virtual void showMessage(const std::string& message) = 0;
};

} // namespace skyloom
