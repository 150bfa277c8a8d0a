#include "FileBrowser/FileStorageManagerWindowController.h"

#include "FileBrowser/IFileStorageManagerViewController.h"
#include "Interfaces/IViewerManager.h"
#include "Views/ViewerResources.h"
#include "Windows/EscapeCloses.h"
#include "Windows/SideWindow.h"
#include "Windows/TransientParent.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <tuple>

namespace skyloom {

namespace {

constexpr int kSearchFieldWidth = 200;
constexpr int kMessageMargin = 20;
constexpr int kFileAlertMinimumWidth = 340;
// Room for the longest label of the languages offered ("Actualiser", "Précédent") in the toolbar's font.
constexpr int kToolbarItemWidthInCharacters = 14;
constexpr int kToolbarItemTextMargin = 6;

} // namespace

FileStorageManagerWindowController::FileStorageManagerWindowController() = default;

FileStorageManagerWindowController::~FileStorageManagerWindowController() {
    if (!fWindow) {
        return;
    }
    // The browser's view belongs to its controller, which may outlive this window.
    for (int i = fPages ? fPages->count() - 1 : -1; i >= 0; --i) {
        if (auto* page = fPages->widget(i); page != fMessagePage) {
            fPages->removeWidget(page);
            page->setParent(nullptr);
        }
    }
    // The window leaves on a later turn: the toolkit's dialog over it may be inside a loop of its own, and is let go
    // first (StockDialog).
    fWindow->hide();
    fWindow.release()->deleteLater();
}

void FileStorageManagerWindowController::configure(std::weak_ptr<IViewerManager> viewer,
                                                   std::shared_ptr<IFileStorageManagerViewController> viewController) {
    viewerManager = std::move(viewer);
    fileStorageManagerViewController = std::move(viewController);
    if (fileStorageManagerViewController) {
        fileStorageManagerViewController->setWindowDelegate(shared_from_this());
    }
}

std::string FileStorageManagerWindowController::translate(const std::string& key,
                                                          const std::string& defaultText) const {
    const auto& fallback = defaultText.empty() ? key : defaultText;
    auto viewer = viewerManager.lock();
    auto delegate = viewer ? viewer->mirelViewerDelegate() : nullptr;
    return delegate ? delegate->onTranslationRequest(ViewerTranslateType::label, key, fallback) : fallback;
}

QMainWindow* FileStorageManagerWindowController::window() {
    if (!fWindow) {
        fWindow = std::make_unique<QMainWindow>();
        fWindow->setObjectName(QStringLiteral("FileStorageManagerWindow"));
        // Not the streaming window's transient: the upload dialog would block the session's picture with the browser,
        // and a dialog over the session (printing) the browser with the picture.
        SideWindow::mark(*fWindow);
        EscapeCloses::install(fWindow.get());
        windowDidLoad();
    }
    return fWindow.get();
}

void FileStorageManagerWindowController::windowDidLoad() {
    fPages = new QStackedWidget(fWindow.get());
    fMessagePage = new QWidget(fPages);
    fMessagePage->setAutoFillBackground(true);
    fMessagePage->setBackgroundRole(QPalette::Base);
    fMessageLabel = new QLabel(fMessagePage);
    fMessageLabel->setTextFormat(Qt::PlainText);
    fMessageLabel->setAlignment(Qt::AlignCenter);
    fMessageLabel->setWordWrap(true);
    auto* messageLayout = new QVBoxLayout(fMessagePage);
    messageLayout->setContentsMargins(kMessageMargin, kMessageMargin, kMessageMargin, kMessageMargin);
    messageLayout->addWidget(fMessageLabel);
    fPages->addWidget(fMessagePage);
    fWindow->setCentralWidget(fPages);
    setupToolbar();
}

QAction* FileStorageManagerWindowController::addToolbarItem(ToolbarItemTag tag, const std::string& key,
                                                            const char* image,
                                                            void (FileStorageManagerWindowController::*handler)()) {
    const auto label = QString::fromStdString(translate(key));
    auto* action = new QAction(ViewerResources::image(image), label, fWindow.get());
    action->setToolTip(label);
    if (handler) {
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    }
    fItems[tag] = action;
    return action;
}

QAction* FileStorageManagerWindowController::addMenuItem(ToolbarItemTag tag, const std::string& key,
                                                         void (FileStorageManagerWindowController::*handler)(),
                                                         const std::string& defaultTitle) {
    const auto title = QString::fromStdString(translate(key, defaultTitle));
    auto* action = fActionsMenu->addAction(title);
    action->setToolTip(title);
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    fItems[tag] = action;
    return action;
}

void FileStorageManagerWindowController::setupToolbar() {
    fWindow->setWindowTitle(QString::fromStdString(translate("FileManager", "File Manager")));
    auto* toolbar = fWindow->addToolBar(QStringLiteral("FileStorageManagerToolbar"));
    toolbar->setObjectName(QStringLiteral("FileStorageManagerToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setIconSize(QSize(20, 20));
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);

    toolbar->addAction(addToolbarItem(back, "Back", "FileBack", &FileStorageManagerWindowController::goBackAction));
    toolbar->addAction(
        addToolbarItem(forward, "Forward", "FileForward", &FileStorageManagerWindowController::goForwardAction));
    toolbar->addAction(
        addToolbarItem(reload, "Reload", "FileReload", &FileStorageManagerWindowController::reloadAction));
    toolbar->addSeparator();
    toolbar->addAction(
        addToolbarItem(deleteItem, "Delete", "FileDelete", &FileStorageManagerWindowController::deleteFileAction));

    fActionsMenu = new QMenu(fWindow.get());
    fActionsMenu->setObjectName(QStringLiteral("FileStorageActionsMenu"));
    addMenuItem(download, "Download", &FileStorageManagerWindowController::downloadFileAction);
    addMenuItem(open, "Open", &FileStorageManagerWindowController::openFolderAction);
    addMenuItem(rename, "Rename", &FileStorageManagerWindowController::renameAction);
    fItems[separator] = fActionsMenu->addSeparator();
    addMenuItem(upload, "Upload", &FileStorageManagerWindowController::uploadFileAction);
    addMenuItem(createFolder, "CreateFolder", &FileStorageManagerWindowController::createFolderAction, "New Folder");
    connect(fActionsMenu, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(); });
    auto* actionsItem = addToolbarItem(actions, "Actions", "FileActions", nullptr);
    actionsItem->setMenu(fActionsMenu);
    fActionsButton = new QToolButton(toolbar);
    fActionsButton->setObjectName(QStringLiteral("FileStorageActionsButton"));
    fActionsButton->setDefaultAction(actionsItem);
    fActionsButton->setPopupMode(QToolButton::InstantPopup);
    fActionsButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->addWidget(fActionsButton);

    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    fSearchField = new QLineEdit(toolbar);
    fSearchField->setObjectName(QStringLiteral("FileStorageSearchField"));
    fSearchField->setPlaceholderText(QString::fromStdString(translate("Search")));
    fSearchField->setClearButtonEnabled(true);
    fSearchField->setFixedWidth(kSearchFieldWidth);
    connect(fSearchField, &QLineEdit::textChanged, this, [this] { searchFieldChanged(); });
    fItems[search] = toolbar->addWidget(fSearchField);
    fItems[search]->setText(QString::fromStdString(translate("Search")));

    keepToolbarItemPlaces(toolbar);
    fReadOnlyNote =
        new QLabel(QString::fromStdString(translate(
                       "FileStorageReadOnlyFolder",
                       "This folder is read-only: open one of its folders to upload, rename or delete files.")),
                   fWindow.get());
    fReadOnlyNote->setTextFormat(Qt::PlainText);
    fReadOnlyNote->hide();
    fWindow->statusBar()->addWidget(fReadOnlyNote, 1);
    fWindow->statusBar()->setSizeGripEnabled(false);
    item(back)->setEnabled(false);
    item(forward)->setEnabled(false);
    item(deleteItem)->setEnabled(false);
    item(actions)->setEnabled(false);
    item(reload)->setEnabled(true);
}

// The toolbar's buttons have one width in every language, so that each sits where the user learnt to find it: a
// longer label would push the next ones along (Delete would come where Actions is). A label longer than the width is
// cut short; its tooltip says it whole.
void FileStorageManagerWindowController::keepToolbarItemPlaces(QToolBar* toolbar) {
    for (const auto tag : {back, forward, reload, deleteItem, actions}) {
        auto* action = item(tag);
        auto* button = tag == actions ? fActionsButton.data() : toolbar->widgetForAction(action);
        if (!action || !button) {
            continue;
        }
        const QFontMetrics metrics(button->font());
        const int width = metrics.averageCharWidth() * kToolbarItemWidthInCharacters;
        button->setFixedWidth(width);
        action->setText(metrics.elidedText(action->toolTip(), Qt::ElideRight, width - 2 * kToolbarItemTextMargin));
    }
}

QAction* FileStorageManagerWindowController::item(ToolbarItemTag tag) const {
    const auto found = fItems.find(tag);
    return found == fItems.end() ? nullptr : found->second.data();
}

void FileStorageManagerWindowController::onStart(bool) {
    auto viewer = viewerManager.lock();
    if (!viewer) {
        LOG_ERROR(logger, "onStart did not apply since viewerManager is nil");
        return;
    }
    std::tie(isUploadAllowed, isDownloadAllowed) = viewer->getFilePermissions();
}

bool FileStorageManagerWindowController::showWindow(const ViewerSize& size) {
    auto viewer = viewerManager.lock();
    auto* browser = window();
    if (!browser || !viewer) {
        return false;
    }
    QWidget* view = fileStorageManagerViewController ? fileStorageManagerViewController->view() : nullptr;
    if (view && fPages->indexOf(view) < 0) {
        fPages->insertWidget(0, view);
        // Keys go to the table first, not to the back button.
        view->setFocus();
    }
    if (!isUploadAllowed && !isDownloadAllowed) {
        LOG_INFO(logger, "{}", kMessageDisabled);
        updateMessageViewController(kMessageDisabled);
    } else if (view) {
        fPages->setCurrentWidget(view);
    }
    // Still open behind another window (the notifications raise the streaming window over it), it comes back as the
    // user left it: where it was, in the folder they were in. On Wayland one the user minimised through the desktop
    // stays with the desktop.
    if (browser->isVisible()) {
        TransientParent::showInFront(*browser);
        return true;
    }
    // The size is the content's: the toolbar comes on top of it, the status line below. A window the user made full
    // screen keeps its size: resizing it would end its full screen.
    if (!browser->isFullScreen()) {
        browser->resize(static_cast<int>(size.width), static_cast<int>(size.height) +
                                                          browser->findChild<QToolBar*>()->sizeHint().height() +
                                                          browser->statusBar()->sizeHint().height());
    }
    if (fileStorageManagerViewController) {
        // A listing of the folder already shown changes nothing, so the folder is not told anew.
        explainReadOnlyFolder(
            fileStorageManagerViewController->isReadOnlyPath(fileStorageManagerViewController->currentFolder()));
        fileStorageManagerViewController->navigateToRoot();
    }
    viewer->centerOnStreamingWindow(browser, false);
    return true;
}

void FileStorageManagerWindowController::updateMessageViewController(const std::string& message) {
    if (!fMessagePage || !fMessageLabel) {
        LOG_ERROR(logger, "Cannot update file storage message");
        return;
    }
    fMessageLabel->setText(QString::fromStdString(message));
    fPages->setCurrentWidget(fMessagePage);
    // The message stands where the listing would be: no folder is shown, so none is read-only.
    explainReadOnlyFolder(false);
}

// The window's dialogs are separate windows, which a closing window leaves open: each is closed unanswered first.
void FileStorageManagerWindowController::close() {
    if (fAlert) {
        fAlert->done(QMessageBox::Ok);
    }
    if (fileStorageManagerViewController) {
        fileStorageManagerViewController->closeDialogs();
    }
    if (fWindow) {
        fWindow->close();
    }
}

void FileStorageManagerWindowController::menuNeedsUpdate() {
    if (!fileStorageManagerViewController) {
        LOG_ERROR(logger, "FileStorage window has no File View set");
        return;
    }
    if (!fActionsMenu) {
        return;
    }
    const bool readOnly =
        fileStorageManagerViewController->isReadOnlyPath(fileStorageManagerViewController->currentFolder());
    const auto state = fileStorageManagerViewController->getViewSelectionState();
    const auto show = [this](ToolbarItemTag tag, bool visible) {
        if (auto* action = item(tag)) {
            action->setVisible(visible);
        }
    };
    if (readOnly) {
        for (auto* action : fActionsMenu->actions()) {
            action->setVisible(false);
        }
        show(open, state.hasSingleDirectory);
        show(separator, state.hasSingleDirectory);
        return;
    }
    show(download, state.hasOnlyFiles && isDownloadAllowed);
    show(open, state.hasSingleDirectory);
    show(rename, state.singleSelection);
    show(separator, !state.noSelection);
    show(upload, isUploadAllowed);
    show(createFolder, fSearchField && fSearchField->text().isEmpty());
}

void FileStorageManagerWindowController::onFolderChanged() {
    updateNavigationToolbarItems();
    menuNeedsUpdate();
    clearSearchField();
    // A writable folder always offers its actions; a read-only one only once a folder is selected.
    if (fileStorageManagerViewController && item(actions)) {
        const bool readOnly =
            fileStorageManagerViewController->isReadOnlyPath(fileStorageManagerViewController->currentFolder());
        item(actions)->setEnabled(!readOnly ||
                                  fileStorageManagerViewController->getViewSelectionState().hasSingleDirectory);
        explainReadOnlyFolder(readOnly);
    }
}

// In a read-only folder Delete and most actions stay off, which the window says, below the listing and on the two
// items, rather than leave the user to guess.
void FileStorageManagerWindowController::explainReadOnlyFolder(bool readOnly) {
    if (!fReadOnlyNote) {
        return;
    }
    fReadOnlyNote->setVisible(readOnly);
    for (const auto& [tag, key] : {std::pair(deleteItem, "Delete"), std::pair(actions, "Actions")}) {
        if (auto* action = item(tag)) {
            const auto label = QString::fromStdString(translate(key));
            action->setToolTip(readOnly ? label + QStringLiteral("\n") + fReadOnlyNote->text() : label);
        }
    }
}

void FileStorageManagerWindowController::updateNavigationToolbarItems() {
    if (!item(back)) {
        return;
    }
    const auto& controller = fileStorageManagerViewController;
    item(back)->setEnabled(!controller || !controller->currentFolder().empty());
    item(forward)->setEnabled(!controller || !controller->forwardStack().empty());
}

void FileStorageManagerWindowController::clearSearchField() {
    if (!fSearchField) {
        return;
    }
    fSearchField->clearFocus();
    if (fSearchField->text().isEmpty()) {
        return;
    }
    // Clearing the text sends the change on, so the filter is cleared as by typing.
    fSearchField->clear();
}

void FileStorageManagerWindowController::setDeleteToolbarItemEnabled(bool enabled) {
    if (auto* action = item(deleteItem)) {
        action->setEnabled(enabled);
    }
}

void FileStorageManagerWindowController::setActionsPopupToolbarItemEnabled(bool enabled) {
    if (auto* action = item(actions)) {
        action->setEnabled(enabled);
    }
}

void FileStorageManagerWindowController::showAlert(const std::string& title, const std::string& msg) {
    if (!fWindow) {
        LOG_ERROR(logger, "FileManager Window is nil");
        return;
    }
    if (fAlert) {
        fAlert->done(QMessageBox::Ok);
    }
    auto* alert = new QMessageBox(QMessageBox::Critical, QString::fromStdString(title), QString::fromStdString(title),
                                  QMessageBox::NoButton, fWindow.get());
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(QString::fromStdString(msg));
    // The box guesses the informative text's format; a remote name that looks like markup must show as typed.
    if (auto* informative = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
    }
    alert->addButton(QString::fromStdString(translate(OkLabel)), QMessageBox::AcceptRole);
    // Wide enough that the message does not wrap after every other word.
    if (auto* grid = qobject_cast<QGridLayout*>(alert->layout())) {
        grid->addItem(new QSpacerItem(kFileAlertMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    fAlert = alert;
    alert->open();
}

void FileStorageManagerWindowController::showMessage(const std::string& message) {
    LOG_INFO(logger, "The file browser shows: {}", message);
    updateMessageViewController(message);
}

void FileStorageManagerWindowController::uploadFileAction() {
    if (fileStorageManagerViewController) {
        fileStorageManagerViewController->showOpenPanel();
    }
}

void FileStorageManagerWindowController::createFolderAction() {
    if (fileStorageManagerViewController) {
        fileStorageManagerViewController->createFolderAction();
    }
}

void FileStorageManagerWindowController::openFolderAction() {
    if (fileStorageManagerViewController) {
        fileStorageManagerViewController->openFolderAction();
    }
}

void FileStorageManagerWindowController::downloadFileAction() {
    if (fileStorageManagerViewController) {
        fileStorageManagerViewController->downloadFileAction();
    }
}

void FileStorageManagerWindowController::reloadAction() {
    if (fileStorageManagerViewController) {
        fileStorageManagerViewController->refreshCurrentFolder();
    }
}

void FileStorageManagerWindowController::renameAction() {
    if (fileStorageManagerViewController) {
        fileStorageManagerViewController->renameAction();
    }
}

void FileStorageManagerWindowController::deleteFileAction() {
    if (fileStorageManagerViewController) {
        fileStorageManagerViewController->deleteFileAction();
    }
}

void FileStorageManagerWindowController::goBackAction() {
    if (fileStorageManagerViewController) {
        fileStorageManagerViewController->navigateBack();
    }
    setDeleteToolbarItemEnabled(false);
}

void FileStorageManagerWindowController::goForwardAction() {
    if (fileStorageManagerViewController) {
        fileStorageManagerViewController->navigateForward();
    }
    setDeleteToolbarItemEnabled(false);
}

void FileStorageManagerWindowController::searchFieldChanged() {
    if (fileStorageManagerViewController && fSearchField) {
        fileStorageManagerViewController->setFilterSearchTerm(fSearchField->text().toStdString());
    }
}

} // namespace skyloom
