#include "FileBrowser/FileStorageManagerViewController.h"

#include "FileBrowser/FileStorageManagerViewControllerDelegate.h"
#include "FileBrowser/FileStorageTableModel.h"
#include "Interfaces/IViewerManager.h"
#include "Plugins/FrameworkCalls.h"
#include "Utilities/StringExtensions.h"
#include "Viewer/ViewerTranslation.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QShortcut>
#include <QUuid>
#include <QVBoxLayout>
#include <QTableView>

namespace skyloom {
namespace {

const char* const kNoStorage = "Error: viewerManager or fileStorage not initialized";

} // namespace

std::string FileStorageManagerViewController::newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

std::string FileStorageManagerViewController::fileBrowserTextWith(const std::string& text, const std::string& value) {
    return replacingOccurrences(text, "{0}", value);
}

FileStorageManagerViewController::FileStorageManagerViewController(
    std::weak_ptr<IViewerManager> viewerManager, std::shared_ptr<INotificationManager> notificationManager)
    : fViewerManager(std::move(viewerManager)), fNotificationManager(std::move(notificationManager)) {
    fView = new QWidget;
    fView->setObjectName(QStringLiteral("FileStorageManagerView"));
    fModel = new FileStorageTableModel(fView);
    fTableView = new QTableView(fView);
    fTableView->setModel(fModel);
    fTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    fTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Names are edited only through rename and new folder, never by clicking into a cell.
    fTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fTableView->setShowGrid(false);
    fTableView->setAlternatingRowColors(true);
    fTableView->setWordWrap(false);
    fTableView->setTextElideMode(Qt::ElideMiddle);
    fTableView->verticalHeader()->hide();
    auto* header = fTableView->horizontalHeader();
    header->setSectionResizeMode(FileStorageTableModel::PathColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(FileStorageTableModel::DateColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(FileStorageTableModel::SizeColumn, QHeaderView::ResizeToContents);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Contents follow column positions, so the columns stay where they are.
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    fFolderLabel = new QLabel(fView);
    // Folder names come from the remote computer: shown as they are.
    fFolderLabel->setTextFormat(Qt::PlainText);
    fFolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fFolderLabel->setContentsMargins(6, 4, 6, 0);
    auto* layout = new QVBoxLayout(fView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(fFolderLabel);
    layout->addWidget(fTableView);
    fView->setFocusProxy(fTableView);
    localizeColumnTitles();
    showFolderName();
    fModel->setSizeFormatter([this](std::uint64_t size) {
        return formatFileSize(size, [this](const std::string& key, const std::string& defaultText) {
            return translate(key, defaultText);
        });
    });
    makeContextMenu();

    // The connections live as long as the view, which this controller owns and deletes first; they hold the
    // controller by a raw pointer for that reason (weak_from_this is not usable inside the constructor).
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, fView, [this](int section, Qt::SortOrder order) {
        auto descriptors = fSortDescriptors;
        const auto key = FileStorageTableModel::sortKey(section);
        std::erase_if(descriptors, [&](const FileStorageSortDescriptor& d) { return d.key == key; });
        descriptors.insert(descriptors.begin(), {key, order == Qt::AscendingOrder});
        sortDescriptorsDidChange(std::move(descriptors));
    });
    QObject::connect(fTableView->selectionModel(), &QItemSelectionModel::selectionChanged, fView,
                     [this] { tableViewSelectionDidChange(); });
    // Activated by a double click, and by Return on the row the keyboard is on.
    QObject::connect(fTableView, &QAbstractItemView::activated, fView, [this] { tableViewDoubleClick(); });
    fTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(fTableView, &QWidget::customContextMenuRequested, fView, [this](const QPoint& position) {
        if (contextMenuNeedsUpdate()) {
            fContextMenu->popup(fTableView->viewport()->mapToGlobal(position));
        }
    });
    // The keys of a file manager for the context menu's Rename and Delete, while the list has the focus (not
    // while a name is typed); each acts only when the menu would offer its item for the selection.
    const auto addKey = [this](QKeySequence key, QAction* item, void (FileStorageManagerViewController::*action)()) {
        auto* shortcut = new QShortcut(key, fTableView);
        shortcut->setContext(Qt::WidgetShortcut);
        QObject::connect(shortcut, &QShortcut::activated, fView, [this, item, action] {
            if (contextMenuNeedsUpdate() && item->isVisible()) {
                (this->*action)();
            }
        });
    };
    addKey(QKeySequence(Qt::Key_F2), fRenameMenuItem, &FileStorageManagerViewController::renameAction);
    addKey(QKeySequence::Delete, fDeleteMenuItem, &FileStorageManagerViewController::askToDeleteSelection);
    fModel->setNameEditedHandler(
        [this](const std::string& path, const std::string& name) { nameEditEnded(path, name); });
    QObject::connect(fTableView->itemDelegate(), &QAbstractItemDelegate::closeEditor, fView,
                     [this] { nameEditClosed(); });
}

std::string FileStorageManagerViewController::translate(const std::string& key, const std::string& defaultText) const {
    return translateAs(ViewerTranslateType::label, key, defaultText.empty() ? key : defaultText);
}

std::string FileStorageManagerViewController::translateAs(ViewerTranslateType type, const std::string& key,
                                                        const std::string& defaultText) const {
    return viewerTranslation(fViewerManager.lock(), type, key, defaultText);
}

void FileStorageManagerViewController::localizeColumnTitles() {
    fModel->setColumnTitle(FileStorageTableModel::PathColumn, QString::fromStdString(translate("Name")));
    fModel->setColumnTitle(FileStorageTableModel::DateColumn,
                           QString::fromStdString(translate("DateModified", "Date Modified")));
    fModel->setColumnTitle(FileStorageTableModel::SizeColumn, QString::fromStdString(translate("Size")));
}

void FileStorageManagerViewController::showFolderName() {
    const auto folder = fCurrentFolder.empty() || fCurrentFolder.front() != '/' ? "/" + fCurrentFolder : fCurrentFolder;
    fFolderLabel->setText(
        QString::fromStdString(fileBrowserTextWith(translate("FileBrowserFolderShown", "Folder: {0}"), folder)));
}

void FileStorageManagerViewController::makeContextMenu() {
    fContextMenu = new QMenu(fView);
    const auto add = [this](const std::string& key, void (FileStorageManagerViewController::*action)()) {
        auto* item = fContextMenu->addAction(QString::fromStdString(translate(key)));
        QObject::connect(item, &QAction::triggered, fView, [this, action] { (this->*action)(); });
        return item;
    };
    fDownloadMenuItem = add("Download", &FileStorageManagerViewController::downloadFileAction);
    fOpenMenuItem = add("Open", &FileStorageManagerViewController::openFolderAction);
    fRenameMenuItem = add("Rename", &FileStorageManagerViewController::renameAction);
    fDeleteMenuItem = add("Delete", &FileStorageManagerViewController::deleteFileAction);
}

FileStorageManagerViewController::~FileStorageManagerViewController() {
    delete fView.data();
}

QWidget* FileStorageManagerViewController::view() const {
    if (!fViewLoaded) {
        fViewLoaded = true;
        // Showing the view for the first time lists the storage's root; the listing changes state of its own.
        const_cast<FileStorageManagerViewController*>(this)->navigateToFolder("");
    }
    return fView;
}

void FileStorageManagerViewController::setWindowDelegate(
    std::shared_ptr<FileStorageManagerViewControllerDelegate> delegate) {
    fWindowDelegate = delegate;
    if (delegate) {
        fIsDownloadAllowed = delegate->getIsDownloadAllowed();
    }
}

bool FileStorageManagerViewController::isDownloadAllowed() const {
    if (const auto delegate = fWindowDelegate.lock()) {
        return delegate->getIsDownloadAllowed();
    }
    return fIsDownloadAllowed;
}

// Transfers wait for the framework for as long as they last: never on threads of the global pool, which the
// windows' painting needs.
void FileStorageManagerViewController::runOffMainThread(std::function<void()> work) {
    FrameworkCalls::start(std::move(work));
}

std::shared_ptr<FileStorage> FileStorageManagerViewController::storageOrLog() const {
    auto viewer = fViewerManager.lock();
    auto storage = viewer ? viewer->getFileStorage() : nullptr;
    if (!storage) {
        LOG_ERROR(logger, "{}", kNoStorage);
    }
    return storage;
}

} // namespace skyloom
