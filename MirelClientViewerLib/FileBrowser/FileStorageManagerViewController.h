#pragma once

#include "FileBrowser/FileStorageTableModel.h"
#include "FileBrowser/IFileStorageManagerViewController.h"
#include "Logging/LogManager.h"
#include "Jobs/ProtocolFileState.h"
#include "Jobs/ProtocolFileType.h"
#include "Plugins/FileStorage.h"
#include "Storage/ProtocolStorageItem.h"

#include <QPointer>
#include <QTableView>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace skyloom {

class FileStorageManagerViewControllerDelegate;

class INotificationManager;
class IViewerManager;

// The remote file browser's view: a table of one remote folder's entries, navigation between folders, transfers and
// edits. Storage calls block, so each runs on the thread pool and brings its outcome back to the main thread; the
// controller's state is touched on the main thread only.
class FileStorageManagerViewController : public IFileStorageManagerViewController,
                                         public std::enable_shared_from_this<FileStorageManagerViewController> {
public:
    // The viewer is held weakly: it owns the window that owns this controller.
    FileStorageManagerViewController(std::weak_ptr<IViewerManager> viewerManager,
                                     std::shared_ptr<INotificationManager> notificationManager);
    ~FileStorageManagerViewController() override;

    // IConfigurableViewerController; the first call builds the view and lists the root.
    QWidget* view() const override;

    const std::string& currentFolder() const override { return fCurrentFolder; }
    const std::vector<std::string>& forwardStack() const override { return fForwardStack; }
    void setWindowDelegate(std::shared_ptr<FileStorageManagerViewControllerDelegate> delegate) override;
    void navigateBack() override;
    void navigateForward() override;
    void showOpenPanel() override;
    ViewSelectionState getViewSelectionState() const override;
    void navigateToRoot() override;
    void refreshCurrentFolder() override;
    void downloadFileAction() override;
    void renameAction() override;
    void deleteFileAction() override;
    void openFolderAction() override;
    void createFolderAction() override;
    void setFilterSearchTerm(const std::string& term) override;
    bool isReadOnlyPath(const std::string& path) const override;

    // Starts listing the folder; it becomes current when that listing is the newest and succeeds.
    void navigateToFolder(const std::string& path);
    // Opens a folder of the table: lists it and forgets the forward history unless it holds that folder.
    void openFolder(const std::string& path);
    void downloadFile(const ProtocolStorageItem& item);
    void deleteFile(const ProtocolStorageItem& item);
    // Uploads local files into the folder shown, as one transfer.
    void uploadFiles(const std::vector<std::string>& localPaths);

    const std::vector<ProtocolStorageItem>& storageItems() const { return fStorageItems; }
    const std::vector<ProtocolStorageItem>& filteredItems() const { return fFilteredItems; }
    const std::string& filterSearchTerm() const { return fFilterSearchTerm; }
    bool isDownloadAllowed() const { return fIsDownloadAllowed; }

    static std::string getParentPath(const std::string& path);
    // The part after the last "/".
    static std::string getFileName(const std::string& path);
    static std::vector<ProtocolStorageItem> convertToProtocolStorageItems(const std::vector<FileStorage::Item>& items);
    static FileStorage::Item convertToFilestorageItem(const ProtocolStorageItem& item);
    // The entries whose file name contains the term, ignoring case, in their order.
    static std::vector<ProtocolStorageItem> filterItems(const std::vector<ProtocolStorageItem>& items,
                                                        const std::string& searchTerm);
    // Whole per cent of done in total, rounded down and never above 100; total must not be 0.
    static float percentage(std::uint64_t done, std::uint64_t total);
    static std::string formatFileSize(std::uint64_t size);
    static std::string formatDate(ProtocolStorageItem::Timestamp date);

    // The table's view and model; null until the view is built.
    QTableView* tableView() const { return fTableView; }

private:
    std::shared_ptr<FileStorage> storageOrLog() const;
    void applyListing(const std::string& path, bool sameFolder, std::vector<FileStorage::Item> items);
    void reportListingFailure(const std::string& path, const std::string& description);
    void updateStorageItems(const std::vector<FileStorage::Item>& items);
    void reloadTable();
    bool isUploadAllowed() const;
    void reportFileJob(bool isNew, const std::string& id, const std::string& fileName, ProtocolFileType type,
                       ProtocolFileState state, float progress, const std::string& localFilePath = {});
    template <typename Work> void runOffMainThread(Work work);

    LoggerPtr logger = LogManager::defaultLogger();
    const std::vector<std::string> readOnlyPaths{"", "/", "Google Drive", "OneDrive"};
    std::string fCurrentFolder;
    std::string fFilterSearchTerm;
    std::int64_t editingProtocolStorageItemIndex = -1;
    std::int64_t newProtocolStorageItemIndex = -1;
    std::vector<ProtocolStorageItem> fStorageItems;
    std::vector<ProtocolStorageItem> fFilteredItems;
    std::vector<std::string> fForwardStack;
    std::weak_ptr<IViewerManager> fViewerManager;
    std::shared_ptr<INotificationManager> fNotificationManager;
    bool fIsDownloadAllowed = false;
    std::shared_ptr<FileStorageManagerViewControllerDelegate> fWindowDelegate;
    // Numbers the listings started; only the newest one may change what is shown.
    std::uint64_t fListingGeneration = 0;
    mutable bool fViewLoaded = false;
    QPointer<QWidget> fView;
    QPointer<QTableView> fTableView;
    QPointer<FileStorageTableModel> fModel;
};

} // namespace skyloom
