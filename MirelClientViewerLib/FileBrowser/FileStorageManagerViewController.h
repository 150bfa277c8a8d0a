#pragma once

#include "FileBrowser/FileStorageSortDescriptor.h"
#include "FileBrowser/FileStorageTableModel.h"
#include "FileBrowser/IFileStorageManagerViewController.h"
#include "Logging/LogManager.h"
#include "Models/ViewerTranslateType.h"
#include "Viewer/ViewerTranslation.h"
#include "Jobs/ProtocolFileState.h"
#include "Jobs/ProtocolFileType.h"
#include "Plugins/FileStorage.h"
#include "Storage/ProtocolStorageItem.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>

#include <cstdint>
#include <exception>
#include <functional>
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
// edits. Storage calls block, so each runs on a thread of the framework calls (FrameworkCalls) and brings its outcome
// back to the main thread; the controller's state is touched on the main thread only.
// Its member functions are defined by concern: the view itself here, listing and navigation in
// FileStorageManagerViewControllerListing.cpp, transfers in ...Transfers.cpp, renames, new folders and deletions in
// ...Edits.cpp.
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
    // Kept weakly: the window owns this controller.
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
    void closeDialogs() override;

    // Starts listing the folder; it becomes current when that listing is the newest and succeeds.
    void navigateToFolder(const std::string& path);
    // Opens a folder of the table: lists it and forgets the forward history unless it holds that folder.
    void openFolder(const std::string& path);
    void downloadFile(const ProtocolStorageItem& item);
    // Runs ended on the main thread once the deletion has ended or was refused.
    void deleteFile(const ProtocolStorageItem& item, std::function<void()> ended = {});
    // The Delete key's way: asks first, naming what would be deleted, and deletes what it named once the user says
    // so. A key is easily pressed by accident; the menu's Delete, chosen on purpose, does not ask.
    void askToDeleteSelection();
    // The question askToDeleteSelection shows; null when none is open.
    QMessageBox* deleteQuestion() const { return fDeleteQuestion; }
    // The dialog showOpenPanel shows; null when none is open.
    QFileDialog* openPanel() const { return fOpenPanel; }
    // Uploads local files into the folder shown, as one transfer.
    void uploadFiles(const std::vector<std::string>& localPaths);

    const std::vector<ProtocolStorageItem>& storageItems() const { return fStorageItems; }
    const std::vector<ProtocolStorageItem>& filteredItems() const { return fFilteredItems; }
    const std::string& filterSearchTerm() const { return fFilterSearchTerm; }
    // The window's answer at the time of asking, or the last one without a window: the session's permissions reach
    // the window when the session starts, after the window became this controller's delegate.
    bool isDownloadAllowed() const;

    // The table: the header's sort order changed (the newest key first); sorts the rows shown until the next listing.
    void sortDescriptorsDidChange(std::vector<FileStorageSortDescriptor> descriptors);
    const std::vector<FileStorageSortDescriptor>& sortDescriptors() const { return fSortDescriptors; }
    // Tells the window which toolbar items apply to the selection.
    void tableViewSelectionDidChange();
    // Opens the one selected folder, or downloads the one selected file when downloads are allowed.
    void tableViewDoubleClick();
    // Shows the context menu's items that apply to the selection; false when none does.
    bool contextMenuNeedsUpdate();
    QMenu* contextMenu() const { return fContextMenu; }

    // Renaming and new folders: the name cell is edited in place; the storage is told when the edit ends.
    void addNewFolderRow();
    // "New Folder", or "New Folder N" after the run of numbers already used; never a name the folder holds.
    std::string getNewFolderName(const std::string& folder) const;
    // The name cell of the entry with that path was edited to name.
    void nameEditEnded(const std::string& path, const std::string& name);
    // The name cell's editor closed; an edit that got no name is dropped.
    void nameEditClosed();
    const std::optional<std::string>& pendingRenamePath() const { return fPendingRenamePath; }
    const std::optional<std::string>& pendingNewFolderPath() const { return fPendingNewFolderPath; }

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
    // Decimal units as file managers show them, in English; with a lookup, in the user's language.
    static std::string formatFileSize(std::uint64_t size, const ViewerLabelLookup& translate = {});
    static std::string formatDate(ProtocolStorageItem::Timestamp date);
    // Whether lhs goes before rhs under the descriptors; a strict weak order, so any sort may use it.
    static bool compareItems(const ProtocolStorageItem& lhs, const ProtocolStorageItem& rhs,
                             const std::vector<FileStorageSortDescriptor>& descriptors);
    // The path of name inside folder, written the way the folder is ("" and "/" stand for the root).
    static std::string joinPath(const std::string& folder, const std::string& name);

    // The table's view and model; null until the view is built.
    QTableView* tableView() const { return fTableView; }
    // Names the folder shown, above the table.
    QLabel* folderLabel() const { return fFolderLabel; }

private:
    std::shared_ptr<FileStorage> storageOrLog() const;
    void applyListing(const std::string& path, bool sameFolder, std::vector<FileStorage::Item> items);
    void reportListingFailure(const std::string& path, std::exception_ptr failure);
    // What the alert says when a name the user typed cannot be used: why, then what happened or what to do next.
    std::string invalidNameMessage(const std::string& name, const std::string& next) const;
    void updateStorageItems(const std::vector<FileStorage::Item>& items);
    void reloadTable();
    void makeContextMenu();
    void localizeColumnTitles();
    void showFolderName();
    // A label in the user's language; without a translation, the default (the key itself when none is given).
    std::string translate(const std::string& key, const std::string& defaultText = {}) const;
    std::string translateAs(ViewerTranslateType type, const std::string& key, const std::string& defaultText) const;
    std::vector<ProtocolStorageItem> selectedItems() const;
    // Deletes the entries and lists the folder again once every deletion has ended.
    void deleteItems(const std::vector<ProtocolStorageItem>& items);
    void startEditingName(int row);
    void renameItem(const ProtocolStorageItem& item, const std::string& name);
    void createFolder(const std::string& name);
    bool isUploadAllowed() const;
    // Whether the session's connection stands now. A transfer asked without one could only fail, so it is refused
    // and the user told why, in an alert with that title.
    bool connectedOrSay(const std::string& title) const;
    void reportFileJob(bool isNew, const std::string& id, const std::string& fileName, ProtocolFileType type,
                       ProtocolFileState state, float progress, const std::string& localFilePath = {},
                       std::size_t fileCount = 1);
    void runOffMainThread(std::function<void()> work);
    static std::string newId();
    static std::string fileBrowserTextWith(const std::string& text, const std::string& value);

    LoggerPtr logger = LogManager::defaultLogger();
    const std::vector<std::string> readOnlyPaths{"", "/", "Google Drive", "OneDrive"};
    std::string fCurrentFolder;
    std::string fFilterSearchTerm;
    // The entries whose names are being edited, by path: rows move when a listing arrives, paths do not.
    std::optional<std::string> fPendingRenamePath;
    std::optional<std::string> fPendingNewFolderPath;
    std::vector<FileStorageSortDescriptor> fSortDescriptors;
    std::vector<ProtocolStorageItem> fStorageItems;
    std::vector<ProtocolStorageItem> fFilteredItems;
    std::vector<std::string> fForwardStack;
    std::weak_ptr<IViewerManager> fViewerManager;
    std::shared_ptr<INotificationManager> fNotificationManager;
    bool fIsDownloadAllowed = false;
    // Held weakly: the window owns this controller.
    std::weak_ptr<FileStorageManagerViewControllerDelegate> fWindowDelegate;
    // Numbers the listings started; only the newest one may change what is shown.
    std::uint64_t fListingGeneration = 0;
    mutable bool fViewLoaded = false;
    QPointer<QWidget> fView;
    QPointer<QTableView> fTableView;
    QPointer<QLabel> fFolderLabel;
    QPointer<FileStorageTableModel> fModel;
    QPointer<QMenu> fContextMenu;
    QPointer<QAction> fDownloadMenuItem;
    QPointer<QAction> fOpenMenuItem;
    QPointer<QAction> fRenameMenuItem;
    QPointer<QAction> fDeleteMenuItem;
    QPointer<QMessageBox> fDeleteQuestion;
    QPointer<QFileDialog> fOpenPanel;
};

} // namespace skyloom
