#pragma once

#include "FileBrowser/FileStorageManagerViewControllerDelegate.h"
#include "Interfaces/IFileStorageManagerWindowController.h"
#include "Logging/LogManager.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>

#include <map>
#include <memory>
#include <string>

class QMainWindow;
class QToolBar;

namespace skyloom {

class IFileStorageManagerViewController;
class IViewerManager;

// The remote file browser's window: a toolbar (back, forward, reload, delete, an actions menu and a search field)
// over the browser's view, or over a page that says file transfer is off when the session allows neither upload nor
// download. The actions menu offers what applies to the folder shown and the selection; it is worked out again
// before it opens and whenever the folder changes. Alerts are window-modal message boxes. Texts that may hold remote
// names are shown as plain text. Main thread only.
class FileStorageManagerWindowController : public QObject,
                                           public IFileStorageManagerWindowController,
                                           public FileStorageManagerViewControllerDelegate,
                                           public std::enable_shared_from_this<FileStorageManagerWindowController> {
public:
    // The tags of the toolbar's items and of the actions menu's items; code finds items by them.
    enum ToolbarItemTag {
        download = 1,
        open = 2,
        rename = 3,
        upload = 4,
        createFolder = 5,
        separator = 101,
        back = 24,
        forward = 25,
        deleteItem = 26,
        actions = 27,
        search = 28,
        reload = 29,
    };
    static constexpr const char* kMessageDisabled =
        "File upload and download have been disabled by your administrator.";

    FileStorageManagerWindowController();
    ~FileStorageManagerWindowController() override;

    // IFileStorageManagerWindowController
    void configure(std::weak_ptr<IViewerManager> viewerManager,
                   std::shared_ptr<IFileStorageManagerViewController> fileStorageManagerViewController) override;
    bool showWindow(const ViewerSize& size) override;
    void close() override;
    void onStart(bool isReconnect) override;

    // FileStorageManagerViewControllerDelegate
    bool getIsDownloadAllowed() override { return isDownloadAllowed; }
    void onFolderChanged() override;
    void setDeleteToolbarItemEnabled(bool enabled) override;
    void setActionsPopupToolbarItemEnabled(bool enabled) override;
    void showAlert(const std::string& title, const std::string& msg) override;
    void showMessage(const std::string& message) override;

    // Shows or hides the actions menu's items for the folder shown and the selection.
    void menuNeedsUpdate();

    // The window, made on first use.
    QMainWindow* window();
    // An item of the toolbar or of the actions menu by its tag; null when there is none.
    QAction* item(ToolbarItemTag tag) const;
    QToolButton* actionsButton() const { return fActionsButton; }
    QMenu* actionsMenu() const { return fActionsMenu; }
    QLineEdit* searchField() const { return fSearchField; }
    QLabel* messageLabel() const { return fMessageLabel; }
    QStackedWidget* pages() const { return fPages; }
    QMessageBox* alert() const { return fAlert; }
    // Says why Delete and the actions are off in a read-only folder; hidden elsewhere.
    QLabel* readOnlyNote() const { return fReadOnlyNote; }
    bool uploadAllowed() const { return isUploadAllowed; }

private:
    void windowDidLoad();
    void setupToolbar();
    void keepToolbarItemPlaces(QToolBar* toolbar);
    QAction* addToolbarItem(ToolbarItemTag tag, const std::string& key, const char* image,
                            void (FileStorageManagerWindowController::*handler)());
    QAction* addMenuItem(ToolbarItemTag tag, const std::string& key,
                         void (FileStorageManagerWindowController::*handler)(), const std::string& defaultTitle = {});
    void updateMessageViewController(const std::string& message);
    void updateNavigationToolbarItems();
    void clearSearchField();
    void explainReadOnlyFolder(bool readOnly);
    // The label for the key; the key itself, or the default text when given, without a translation.
    std::string translate(const std::string& key, const std::string& defaultText = {}) const;

    void uploadFileAction();
    void createFolderAction();
    void openFolderAction();
    void downloadFileAction();
    void reloadAction();
    void renameAction();
    void deleteFileAction();
    void goBackAction();
    void goForwardAction();
    void searchFieldChanged();

    const LoggerPtr logger = LogManager::defaultLogger();
    const std::string OkLabel = "Ok";
    std::shared_ptr<IFileStorageManagerViewController> fileStorageManagerViewController;
    std::weak_ptr<IViewerManager> viewerManager;
    // Nothing is allowed until the session says so.
    bool isDownloadAllowed = false;
    bool isUploadAllowed = false;
    std::unique_ptr<QMainWindow> fWindow;
    std::map<int, QPointer<QAction>> fItems;
    QPointer<QToolButton> fActionsButton;
    QPointer<QMenu> fActionsMenu;
    QPointer<QLineEdit> fSearchField;
    QPointer<QStackedWidget> fPages;
    QPointer<QWidget> fMessagePage;
    QPointer<QLabel> fMessageLabel;
    QPointer<QLabel> fReadOnlyNote;
    QPointer<QMessageBox> fAlert;
};

} // namespace skyloom
