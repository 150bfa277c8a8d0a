#include "FileBrowser/FileStorageManagerViewController.h"

#include "FileBrowser/FileStorageManagerViewControllerDelegate.h"
#include "FileBrowser/FileStorageTableModel.h"
#include "FileBrowser/WindowsFileNameRestrictions.h"
#include "Interfaces/INotificationManager.h"
#include "Interfaces/IViewerManager.h"
#include "Plugins/FrameworkCalls.h"
#include "Plugins/ProtocolPluginError.h"
#include "Threading/MainThread.h"
#include "Utilities/FailureDescription.h"
#include "Utilities/StringExtensions.h"
#include "Viewer/ViewerTranslation.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QShortcut>
#include <QUuid>
#include <QVBoxLayout>
#include <QTableView>

#include <algorithm>
#include <charconv>
#include <exception>
#include <limits>

namespace skyloom {
namespace {

std::string newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

const char* const kNoStorage = "Error: viewerManager or fileStorage not initialized";

// The instance could not list the storage's root: it serves no storage to this session.
bool isStorageNotServed(const std::string& path, std::exception_ptr failure) {
    if (!path.empty()) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ProtocolPluginError& error) {
        return error.isRemoteFileFailure();
    } catch (...) {
        return false;
    }
}

std::string fileBrowserTextWith(const std::string& text, const std::string& value) {
    return replacingOccurrences(text, "{0}", value);
}

} // namespace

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
    auto* layout = new QVBoxLayout(fView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fTableView);
    fView->setFocusProxy(fTableView);
    localizeColumnTitles();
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
    QObject::connect(fTableView, &QAbstractItemView::doubleClicked, fView, [this] { tableViewDoubleClick(); });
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
    addKey(QKeySequence::Delete, fDeleteMenuItem, &FileStorageManagerViewController::deleteFileAction);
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
    fModel->setColumnTitle(FileStorageTableModel::PathColumn, QString::fromStdString(translate("Path")));
    fModel->setColumnTitle(FileStorageTableModel::DateColumn,
                           QString::fromStdString(translate("DateModified", "Date Modified")));
    fModel->setColumnTitle(FileStorageTableModel::SizeColumn, QString::fromStdString(translate("Size")));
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
template <typename Work> void FileStorageManagerViewController::runOffMainThread(Work work) {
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

void FileStorageManagerViewController::navigateToFolder(const std::string& path) {
    const bool sameFolder = isEqualIgnoringCase(path, fCurrentFolder);
    const auto generation = ++fListingGeneration;
    auto storage = storageOrLog();
    if (!storage) {
        return;
    }
    runOffMainThread([weakSelf = weak_from_this(), storage, path, sameFolder, generation] {
        std::vector<FileStorage::Item> items;
        std::exception_ptr failure;
        try {
            items = storage->listFolder(path);
        } catch (...) {
            failure = std::current_exception();
        }
        performOnMainThread([weakSelf, path, sameFolder, generation, items = std::move(items), failure] {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            if (failure) {
                self->reportListingFailure(path, failure);
            } else if (generation == self->fListingGeneration) {
                self->applyListing(path, sameFolder, items);
            } else {
                LOG_DEBUG(self->logger, "Dropped the listing of {}: a newer one was started", path);
            }
        });
    });
}

void FileStorageManagerViewController::applyListing(const std::string& path, bool sameFolder,
                                                    std::vector<FileStorage::Item> items) {
    fCurrentFolder = path;
    updateStorageItems(items);
    if (auto window = fWindowDelegate.lock(); window && !sameFolder) {
        window->onFolderChanged();
    }
}

void FileStorageManagerViewController::reportListingFailure(const std::string& path, std::exception_ptr failure) {
    LOG_ERROR(logger, "Error while calling listFolder for path: {} with Error: {}", path, describeFailure(failure));
    if (isStorageNotServed(path, failure)) {
        // Said in the window, where the files would be, however often the root is asked for.
        if (auto window = fWindowDelegate.lock()) {
            window->showMessage(translateAs(ViewerTranslateType::message, "FileBrowserNoStorage",
                                          "This session has no file storage, so no files can be moved to or "
                                          "from it. Ask your administrator if you need one."));
        }
        return;
    }
    if (!fNotificationManager) {
        return;
    }
    const auto message =
        fileBrowserTextWith(translateAs(ViewerTranslateType::message, "FileBrowserFolderNotListed",
                                      "The folder \"{0}\" could not be opened. Use Reload to try again."),
                            path.empty() ? "/" : path);
    fNotificationManager->addInfoJob(std::make_shared<ViewerInfoJobItem>(
        newId(), translate("Error"), message, std::nullopt, std::nullopt, std::chrono::system_clock::now()));
}

void FileStorageManagerViewController::updateStorageItems(const std::vector<FileStorage::Item>& items) {
    fStorageItems = convertToProtocolStorageItems(items);
    setFilterSearchTerm(fFilterSearchTerm);
}

void FileStorageManagerViewController::refreshCurrentFolder() {
    navigateToFolder(fCurrentFolder);
}

void FileStorageManagerViewController::navigateToRoot() {
    navigateToFolder("");
}

void FileStorageManagerViewController::navigateBack() {
    fForwardStack.push_back(fCurrentFolder);
    navigateToFolder(getParentPath(fCurrentFolder));
}

void FileStorageManagerViewController::navigateForward() {
    if (fForwardStack.empty()) {
        navigateToFolder(fCurrentFolder);
        return;
    }
    const auto next = fForwardStack.back();
    fForwardStack.pop_back();
    navigateToFolder(next);
}

void FileStorageManagerViewController::openFolder(const std::string& path) {
    navigateToFolder(path);
    const bool onStack = std::any_of(fForwardStack.begin(), fForwardStack.end(),
                                     [&](const std::string& entry) { return isEqualIgnoringCase(entry, path); });
    if (!onStack) {
        fForwardStack.clear();
    }
}

void FileStorageManagerViewController::setFilterSearchTerm(const std::string& term) {
    fFilterSearchTerm = term;
    fFilteredItems = term.empty() ? fStorageItems : filterItems(fStorageItems, term);
    reloadTable();
}

void FileStorageManagerViewController::reloadTable() {
    if (!fModel) {
        return;
    }
    // A reset drops the selection without a word; the window still has to hear of it.
    fModel->setItems(fFilteredItems);
    tableViewSelectionDidChange();
}

bool FileStorageManagerViewController::isReadOnlyPath(const std::string& path) const {
    return std::find(readOnlyPaths.begin(), readOnlyPaths.end(), path) != readOnlyPaths.end();
}

std::string FileStorageManagerViewController::getParentPath(const std::string& path) {
    const auto parts = QString::fromStdString(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() <= 1) {
        return {};
    }
    return parts.mid(0, parts.size() - 1).join(QLatin1Char('/')).toStdString();
}

std::string FileStorageManagerViewController::getFileName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<ProtocolStorageItem>
FileStorageManagerViewController::convertToProtocolStorageItems(const std::vector<FileStorage::Item>& items) {
    std::vector<ProtocolStorageItem> converted;
    const auto now = std::chrono::system_clock::now();
    for (const auto& item : items) {
        const auto type = protocolStorageItemTypeFromRawValue(item.itemType());
        if (!type) {
            LOG_DEBUG(LogManager::defaultLogger(), "Received file with null ItemType");
            continue;
        }
        const auto date = item.timestamp() ? std::chrono::system_clock::time_point(
                                                 std::chrono::milliseconds(item.timestamp()->toMSecsSinceEpoch()))
                                           : now;
        converted.emplace_back(item.path().toStdString(), item.mimeType().value_or(QString()).toStdString(), *type,
                               date, item.size());
    }
    return converted;
}

FileStorage::Item FileStorageManagerViewController::convertToFilestorageItem(const ProtocolStorageItem& item) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(item.lastModifiedDate().time_since_epoch()).count();
    return FileStorage::Item(item.itemType() == ProtocolStorageItemType::File ? FileStorage::Item::ItemTypeFile
                                                                              : FileStorage::Item::ItemTypeFolder,
                             QString::fromStdString(item.path()), QString::fromStdString(item.mimeType()),
                             QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC), item.size());
}

std::vector<ProtocolStorageItem>
FileStorageManagerViewController::filterItems(const std::vector<ProtocolStorageItem>& items,
                                              const std::string& searchTerm) {
    const auto term = QString::fromStdString(searchTerm);
    std::vector<ProtocolStorageItem> matching;
    std::copy_if(items.begin(), items.end(), std::back_inserter(matching), [&](const ProtocolStorageItem& item) {
        return QString::fromStdString(getFileName(item.path())).contains(term, Qt::CaseInsensitive);
    });
    return matching;
}

float FileStorageManagerViewController::percentage(std::uint64_t done, std::uint64_t total) {
    // done × 100 can overflow 64 bits for huge counts, and a peer may report more than the total.
    const unsigned __int128 whole = static_cast<unsigned __int128>(done) * 100 / total;
    return static_cast<float>(std::min<unsigned __int128>(whole, 100));
}

std::string FileStorageManagerViewController::formatFileSize(std::uint64_t size) {
    // Decimal units as file managers show them, up to megabytes: whole kilobytes, megabytes to one decimal.
    const QLocale locale;
    if (size < 1000) {
        return size == 1 ? "1 byte" : std::to_string(size) + " bytes";
    }
    if (size < 999'500) {
        return locale.toString(static_cast<qulonglong>((size + 500) / 1000)).toStdString() + " KB";
    }
    return locale.toString(static_cast<double>(size) / 1e6, 'f', 1).toStdString() + " MB";
}

std::string FileStorageManagerViewController::formatDate(ProtocolStorageItem::Timestamp date) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(millis), QLocale::ShortFormat).toStdString();
}

void FileStorageManagerViewController::reportFileJob(bool isNew, const std::string& id, const std::string& fileName,
                                                     ProtocolFileType type, ProtocolFileState state, float progress,
                                                     const std::string& localFilePath, std::size_t fileCount) {
    if (!fNotificationManager) {
        return;
    }
    auto item = std::make_shared<FileJobItem>(id, fileName, type, state, std::chrono::system_clock::now(), progress,
                                              localFilePath, fileCount);
    if (isNew) {
        fNotificationManager->addFileJob(item);
    } else {
        fNotificationManager->updateFileJob(item);
    }
}

void FileStorageManagerViewController::downloadFile(const ProtocolStorageItem& item) {
    if (!isDownloadAllowed() || item.itemType() != ProtocolStorageItemType::File) {
        LOG_ERROR(logger, "Download of {} refused: downloads are not allowed or it is not a file", item.path());
        return;
    }
    auto storage = storageOrLog();
    if (!storage) {
        return;
    }
    const auto id = newId();
    const auto path = item.path();
    reportFileJob(true, id, path, ProtocolFileType::download, ProtocolFileState::started, 0);
    auto weakSelf = weak_from_this();
    // Progress comes on the storage's thread; the notification manager is touched on the main thread only.
    auto progress = [weakSelf, id, path, logger = logger](std::uint64_t bytes, std::uint64_t total) {
        if (total == 0) {
            LOG_WARNING(logger, "Received fileSize less than equal to zero for file: {}", path);
            return;
        }
        const auto percent = percentage(bytes, total);
        LOG_DEBUG(logger, "Downloaded {} bytes out of {} bytes. Progress: {:.1f}", bytes, total, percent);
        performOnMainThread([weakSelf, id, path, percent] {
            if (auto self = weakSelf.lock()) {
                self->reportFileJob(false, id, path, ProtocolFileType::download, ProtocolFileState::inProgress,
                                    percent);
            }
        });
    };
    runOffMainThread([weakSelf, storage, item, id, path, progress = std::move(progress), logger = logger] {
        std::exception_ptr failure;
        std::string localPath;
        try {
            localPath = storage->downloadFile(convertToFilestorageItem(item), progress);
        } catch (...) {
            failure = std::current_exception();
            LOG_ERROR(logger, "Error while calling download for item: {}. Error: {}", path, describeFailure(failure));
        }
        // The card opens the file where it really landed, which may be a "name (1).ext".
        performOnMainThread([weakSelf, id, path, failed = bool(failure), localPath] {
            if (auto self = weakSelf.lock()) {
                self->reportFileJob(false, id, path, ProtocolFileType::download,
                                    failed ? ProtocolFileState::failed : ProtocolFileState::completed, 0, localPath);
            }
        });
    });
}

void FileStorageManagerViewController::deleteFile(const ProtocolStorageItem& item, std::function<void()> ended) {
    const auto end = [&ended] {
        if (ended) {
            ended();
        }
    };
    if (isReadOnlyPath(getParentPath(item.path()))) {
        LOG_ERROR(logger, "Delete of {} refused: its folder is read-only", item.path());
        end();
        return;
    }
    auto storage = storageOrLog();
    if (!storage) {
        end();
        return;
    }
    runOffMainThread([viewerManager = fViewerManager, storage, item, ended = std::move(ended), logger = logger] {
        bool failed = false;
        try {
            storage->deleteFile(convertToFilestorageItem(item));
        } catch (...) {
            failed = true;
            LOG_ERROR(logger, "Error while calling delete for item: {}. Error: {}", item.path(),
                      describeFailure(std::current_exception()));
        }
        performOnMainThread([viewerManager, failed, path = item.path(), ended] {
            if (auto viewer = viewerManager.lock(); viewer && failed) {
                viewer->showInfoNotification("Error", "Error while calling delete for item: " + path);
            }
            if (ended) {
                ended();
            }
        });
    });
}

bool FileStorageManagerViewController::isUploadAllowed() const {
    auto viewer = fViewerManager.lock();
    return viewer && viewer->getFilePermissions().first && !isReadOnlyPath(fCurrentFolder);
}

void FileStorageManagerViewController::uploadFiles(const std::vector<std::string>& localPaths) {
    if (localPaths.empty()) {
        return;
    }
    if (!isUploadAllowed()) {
        LOG_ERROR(logger, "Upload into {} refused: uploads are not allowed or the folder is read-only", fCurrentFolder);
        return;
    }
    auto storage = storageOrLog();
    if (!storage) {
        return;
    }
    const auto id = newId();
    // One file is named; a batch of several is counted.
    const auto count = localPaths.size();
    const auto fileName = count == 1 ? QFileInfo(QString::fromStdString(localPaths.front())).fileName().toStdString()
                                     : std::to_string(count) + " files";
    const auto destination = fCurrentFolder;
    reportFileJob(true, id, fileName, ProtocolFileType::upload, ProtocolFileState::started, 0, {}, count);
    auto weakSelf = weak_from_this();
    // The running sum of the bytes sent; the storage calls the handler of one batch one report at a time.
    auto progress = [weakSelf, id, fileName, count, sent = std::make_shared<std::uint64_t>(0),
                     logger = logger](std::uint64_t bytes, std::uint64_t total) {
        if (total == 0) {
            LOG_WARNING(logger, "Received fileSize less than equal to zero for uploaded files");
            return;
        }
        *sent += bytes;
        const auto percent = percentage(*sent, total);
        LOG_DEBUG(logger, "Uploaded {} bytes out of {} bytes. Progress: {:.1f}", *sent, total, percent);
        performOnMainThread([weakSelf, id, fileName, count, percent] {
            if (auto self = weakSelf.lock()) {
                self->reportFileJob(false, id, fileName, ProtocolFileType::upload, ProtocolFileState::inProgress,
                                    percent, {}, count);
            }
        });
    };
    runOffMainThread([weakSelf, storage, localPaths, destination, id, fileName, count, progress = std::move(progress),
                      logger = logger] {
        bool failed = false;
        try {
            storage->uploadFiles(localPaths, destination, progress);
        } catch (...) {
            failed = true;
            LOG_ERROR(logger, "Error while calling uploading files. Error: {}",
                      describeFailure(std::current_exception()));
        }
        performOnMainThread([weakSelf, id, fileName, count, failed] {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            self->reportFileJob(false, id, fileName, ProtocolFileType::upload,
                                failed ? ProtocolFileState::failed : ProtocolFileState::completed, 0, {}, count);
            if (!failed) {
                self->navigateToFolder(self->fCurrentFolder);
            }
        });
    });
}

void FileStorageManagerViewController::showOpenPanel() {
    auto* window = fView ? fView->window() : nullptr;
    if (!window || !window->isVisible()) {
        LOG_WARNING(logger, "Error loading FilePanel. Window is nil");
        return;
    }
    auto* dialog = new QFileDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [weakSelf = weak_from_this()](const QStringList& files) {
                         auto self = weakSelf.lock();
                         if (!self) {
                             return;
                         }
                         std::vector<std::string> paths;
                         for (const auto& file : files) {
                             paths.push_back(file.toStdString());
                         }
                         self->uploadFiles(paths);
                     });
    dialog->open();
}

std::vector<ProtocolStorageItem> FileStorageManagerViewController::selectedItems() const {
    std::vector<ProtocolStorageItem> items;
    if (!fTableView) {
        return items;
    }
    auto rows = fTableView->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const auto& row : rows) {
        if (row.row() < static_cast<int>(fFilteredItems.size())) {
            items.push_back(fFilteredItems[static_cast<size_t>(row.row())]);
        }
    }
    return items;
}

ViewSelectionState FileStorageManagerViewController::getViewSelectionState() const {
    const auto items = selectedItems();
    if (items.empty()) {
        return {};
    }
    const bool single = items.size() == 1;
    return {
        .hasOnlyFiles =
            std::none_of(items.begin(), items.end(),
                         [](const auto& item) { return item.itemType() == ProtocolStorageItemType::Directory; }),
        .hasSingleDirectory = single && items.front().itemType() == ProtocolStorageItemType::Directory,
        .singleSelection = single,
        .noSelection = false,
    };
}

void FileStorageManagerViewController::tableViewSelectionDidChange() {
    auto window = fWindowDelegate.lock();
    if (!window) {
        return;
    }
    const auto state = getViewSelectionState();
    const bool readOnly = isReadOnlyPath(fCurrentFolder);
    // Nothing may be deleted in a read-only folder, so the delete button stays off there.
    window->setDeleteToolbarItemEnabled(state.hasOnlyFiles && !readOnly);
    if (readOnly) {
        window->setActionsPopupToolbarItemEnabled(state.hasSingleDirectory);
    }
}

void FileStorageManagerViewController::tableViewDoubleClick() {
    const auto items = selectedItems();
    if (items.size() != 1) {
        return;
    }
    const auto& item = items.front();
    if (item.itemType() == ProtocolStorageItemType::Directory) {
        openFolder(item.path());
    } else if (isDownloadAllowed()) {
        downloadFile(item);
    } else {
        LOG_ERROR(logger, "File download is disabled for this user");
    }
}

bool FileStorageManagerViewController::contextMenuNeedsUpdate() {
    const auto state = getViewSelectionState();
    const bool writable = !isReadOnlyPath(fCurrentFolder);
    fDownloadMenuItem->setVisible(writable && state.hasOnlyFiles && isDownloadAllowed());
    fOpenMenuItem->setVisible(state.hasSingleDirectory);
    fRenameMenuItem->setVisible(writable && state.singleSelection);
    fDeleteMenuItem->setVisible(writable && state.hasOnlyFiles);
    const auto actions = fContextMenu->actions();
    return std::any_of(actions.begin(), actions.end(), [](const QAction* action) { return action->isVisible(); });
}

void FileStorageManagerViewController::downloadFileAction() {
    for (const auto& item : selectedItems()) {
        downloadFile(item);
    }
}

void FileStorageManagerViewController::deleteFileAction() {
    const auto items = selectedItems();
    if (auto window = fWindowDelegate.lock()) {
        window->setDeleteToolbarItemEnabled(false);
    }
    if (items.empty()) {
        return;
    }
    // The folder is listed again once every deletion has ended, so that it no longer shows what was deleted.
    auto remaining = std::make_shared<std::size_t>(items.size());
    auto weakSelf = weak_from_this();
    for (const auto& item : items) {
        deleteFile(item, [weakSelf, remaining] {
            auto self = weakSelf.lock();
            if (--*remaining == 0 && self) {
                self->refreshCurrentFolder();
            }
        });
    }
}

void FileStorageManagerViewController::openFolderAction() {
    const auto items = selectedItems();
    if (!items.empty()) {
        openFolder(items.front().path());
    }
}

void FileStorageManagerViewController::sortDescriptorsDidChange(std::vector<FileStorageSortDescriptor> descriptors) {
    fSortDescriptors = std::move(descriptors);
    std::stable_sort(fFilteredItems.begin(), fFilteredItems.end(),
                     [&](const ProtocolStorageItem& lhs, const ProtocolStorageItem& rhs) {
                         return compareItems(lhs, rhs, fSortDescriptors);
                     });
    reloadTable();
}

namespace {

// Canonically equivalent paths compare equal, and the rest by code point: UTF-8 bytes order as code points do.
std::string comparablePath(const std::string& path) {
    return QString::fromStdString(path).normalized(QString::NormalizationForm_C).toStdString();
}

// -1, 0 or 1 as lhs goes before, with or after rhs under one descriptor.
template <typename T> int ordered(const T& lhs, const T& rhs, bool ascending) {
    if (lhs == rhs) {
        return 0;
    }
    return (lhs < rhs) == ascending ? -1 : 1;
}

} // namespace

bool FileStorageManagerViewController::compareItems(const ProtocolStorageItem& lhs, const ProtocolStorageItem& rhs,
                                                    const std::vector<FileStorageSortDescriptor>& descriptors) {
    for (const auto& descriptor : descriptors) {
        int order = 0;
        if (descriptor.key == "path") {
            order = ordered(comparablePath(lhs.path()), comparablePath(rhs.path()), descriptor.ascending);
        } else if (descriptor.key == "size") {
            order = ordered(lhs.size(), rhs.size(), descriptor.ascending);
        } else if (descriptor.key == "date") {
            // Folders show no date: they come before the files going up and after them going down.
            const bool lhsFolder = lhs.itemType() == ProtocolStorageItemType::Directory;
            const bool rhsFolder = rhs.itemType() == ProtocolStorageItemType::Directory;
            order = lhsFolder != rhsFolder
                        ? (lhsFolder == descriptor.ascending ? -1 : 1)
                        : ordered(lhs.lastModifiedDate(), rhs.lastModifiedDate(), descriptor.ascending);
        }
        if (order != 0) {
            return order < 0;
        }
    }
    return false;
}

std::string FileStorageManagerViewController::joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    auto base = folder;
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    return base == "/" ? base + name : base + "/" + name;
}

void FileStorageManagerViewController::startEditingName(int row) {
    fModel->setNameEditable(true);
    const auto index = fModel->index(row, FileStorageTableModel::PathColumn);
    fTableView->scrollTo(index);
    fTableView->setCurrentIndex(index);
    fTableView->edit(index);
}

void FileStorageManagerViewController::renameAction() {
    const auto items = selectedItems();
    if (items.empty() || !fTableView) {
        return;
    }
    const auto it = std::find_if(fFilteredItems.begin(), fFilteredItems.end(),
                                 [&](const ProtocolStorageItem& item) { return item.path() == items.front().path(); });
    const auto row = static_cast<int>(it - fFilteredItems.begin());
    fModel->setNameEditable(true);
    fTableView->scrollTo(fModel->index(row, FileStorageTableModel::PathColumn));
    if (items.size() != 1) {
        return;
    }
    fPendingNewFolderPath.reset();
    fPendingRenamePath = items.front().path();
    startEditingName(row);
}

void FileStorageManagerViewController::createFolderAction() {
    addNewFolderRow();
}

void FileStorageManagerViewController::addNewFolderRow() {
    if (!fTableView) {
        return;
    }
    ProtocolStorageItem placeholder(joinPath(fCurrentFolder, ""), "", ProtocolStorageItemType::Directory,
                                    std::chrono::system_clock::now(), 0);
    fPendingRenamePath.reset();
    fPendingNewFolderPath = placeholder.path();
    fFilteredItems.insert(fFilteredItems.begin(), std::move(placeholder));
    reloadTable();
    fTableView->selectRow(0);
    startEditingName(0);
}

namespace {

const std::string kNewFolder = "New Folder";

// The number a default folder name carries: "New Folder" is 1, "New Folder N ..." is N; none for other names.
std::optional<std::int64_t> newFolderNumber(const std::string& name) {
    if (name == kNewFolder) {
        return 1;
    }
    if (!name.starts_with(kNewFolder + " ")) {
        return std::nullopt;
    }
    auto part = name.substr(kNewFolder.size() + 1);
    part = part.substr(0, part.find(' '));
    std::int64_t number = 0;
    const auto* first = part.data();
    const auto* last = part.data() + part.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') {
            return std::nullopt;
        }
    }
    const auto [end, error] = std::from_chars(first, last, number);
    if (first == last || error != std::errc() || end != last) {
        return std::nullopt;
    }
    return number;
}

// "New Folder" stands for 1 (and for the 0 a run below it may end with).
std::string newFolderName(std::int64_t number) {
    return number <= 1 && number >= 0 ? kNewFolder : kNewFolder + " " + std::to_string(number);
}

} // namespace

std::string FileStorageManagerViewController::getNewFolderName(const std::string& folder) const {
    std::vector<std::string> names;
    std::vector<std::int64_t> numbers;
    for (const auto& item : fStorageItems) {
        if (!item.path().starts_with(folder)) {
            continue;
        }
        names.push_back(getFileName(item.path()));
        if (const auto number = newFolderNumber(names.back())) {
            numbers.push_back(*number);
        }
    }
    // The number after the run that starts at the smallest number used; "New Folder" when none is.
    constexpr auto kLargest = std::numeric_limits<std::int64_t>::max();
    const auto fallback = kNewFolder + " " + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toStdString();
    std::sort(numbers.begin(), numbers.end());
    std::int64_t candidate = 1;
    if (!numbers.empty()) {
        auto last = numbers.front();
        for (std::size_t i = 1; i < numbers.size() && numbers[i] == last + 1; ++i) {
            last = numbers[i];
        }
        if (last == kLargest) {
            return fallback;
        }
        candidate = last + 1;
    }
    // The run may end at a number used twice, and the storage does not tell letter case apart: skip what is there.
    const auto taken = [&](std::int64_t number) {
        const auto name = newFolderName(number);
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& existing) { return isEqualIgnoringCase(existing, name); });
    };
    while (taken(candidate)) {
        if (candidate == kLargest) {
            return fallback;
        }
        candidate = candidate == 0 || candidate == 1 ? 2 : candidate + 1;
    }
    return newFolderName(candidate);
}

void FileStorageManagerViewController::nameEditEnded(const std::string& path, const std::string& name) {
    if (fPendingRenamePath == path) {
        fPendingRenamePath.reset();
        const auto it = std::find_if(fFilteredItems.begin(), fFilteredItems.end(),
                                     [&](const ProtocolStorageItem& item) { return item.path() == path; });
        if (it == fFilteredItems.end() || isBlank(name) || name == getFileName(path)) {
            return;
        }
        if (WindowsFileNameRestrictions::isInvalidName(name)) {
            if (auto window = fWindowDelegate.lock()) {
                window->showAlert(
                    translateAs(ViewerTranslateType::label, "FileBrowserInvalidFileName", "Invalid file name"),
                    invalidNameMessage(name, translateAs(ViewerTranslateType::message, "FileBrowserRenameAgain",
                                                       "Rename it again with another name.")));
            }
            return;
        }
        renameItem(*it, name);
        return;
    }
    if (fPendingNewFolderPath == path) {
        fPendingNewFolderPath.reset();
        auto folderName = name;
        if (WindowsFileNameRestrictions::isInvalidName(name)) {
            folderName = getNewFolderName(fCurrentFolder);
            if (auto window = fWindowDelegate.lock()) {
                window->showAlert(
                    translateAs(ViewerTranslateType::label, "FileBrowserInvalidFolderName", "Invalid folder name"),
                    invalidNameMessage(name, fileBrowserTextWith(translateAs(ViewerTranslateType::message,
                                                                           "FileBrowserFolderMadeWithDefaultName",
                                                                           "The folder was created as \"{0}\" instead; "
                                                                           "rename it to choose another name."),
                                                                 folderName)));
            }
        } else if (isBlank(name)) {
            folderName = getNewFolderName(fCurrentFolder);
        }
        createFolder(folderName);
    }
}

std::string FileStorageManagerViewController::invalidNameMessage(const std::string& name,
                                                                 const std::string& next) const {
    if (!WindowsFileNameRestrictions::containsInvalidCharacter(name)) {
        return fileBrowserTextWith(translateAs(ViewerTranslateType::message, "FileBrowserNameNotUsable",
                                             "\"{0}\" cannot be used as a name on the remote computer."),
                                   name) +
               "\n" + next;
    }
    std::string characters;
    for (const auto character : WindowsFileNameRestrictions::invalidCharacters()) {
        characters += (characters.empty() ? "" : " ") + std::string(character);
    }
    return fileBrowserTextWith(translateAs(ViewerTranslateType::message, "FileBrowserNameCharacters",
                                         "A name cannot contain any of these characters: {0}"),
                               characters) +
           "\n" + next;
}

void FileStorageManagerViewController::nameEditClosed() {
    fPendingRenamePath.reset();
    if (fPendingNewFolderPath) {
        // Given up without a name: the placeholder row goes.
        fPendingNewFolderPath.reset();
        setFilterSearchTerm(fFilterSearchTerm);
    }
}

void FileStorageManagerViewController::renameItem(const ProtocolStorageItem& item, const std::string& name) {
    auto storage = storageOrLog();
    if (!storage) {
        return;
    }
    const auto slash = item.path().rfind('/');
    const auto destination = slash == std::string::npos ? name : joinPath(item.path().substr(0, slash + 1), name);
    runOffMainThread(
        [weakSelf = weak_from_this(), viewerManager = fViewerManager, storage, item, destination, logger = logger] {
            try {
                storage->moveFile(convertToFilestorageItem(item), destination);
            } catch (...) {
                LOG_ERROR(logger, "Move file failed: {}", describeFailure(std::current_exception()));
                performOnMainThread([viewerManager, oldName = getFileName(item.path())] {
                    if (auto viewer = viewerManager.lock()) {
                        viewer->showInfoNotification("Error", "Could not rename file: " + oldName);
                    }
                });
                return;
            }
            performOnMainThread([weakSelf] {
                if (auto self = weakSelf.lock()) {
                    self->refreshCurrentFolder();
                }
            });
        });
}

void FileStorageManagerViewController::createFolder(const std::string& name) {
    auto storage = storageOrLog();
    if (!storage) {
        setFilterSearchTerm(fFilterSearchTerm);
        return;
    }
    const auto path = joinPath(fCurrentFolder, name);
    // The placeholder row shows the name while the folder is made. The table is still closing the name's editor,
    // so the rows change once it is done.
    QMetaObject::invokeMethod(
        fView,
        [weakSelf = weak_from_this(), placeholder = joinPath(fCurrentFolder, ""), path] {
            auto self = weakSelf.lock();
            if (!self || self->fFilteredItems.empty() || self->fFilteredItems.front().path() != placeholder) {
                return;
            }
            self->fFilteredItems.front() =
                ProtocolStorageItem(path, "", ProtocolStorageItemType::Directory, std::chrono::system_clock::now(), 0);
            self->reloadTable();
        },
        Qt::QueuedConnection);
    runOffMainThread(
        [weakSelf = weak_from_this(), viewerManager = fViewerManager, storage, path, name, logger = logger] {
            try {
                storage->createFolder(path);
            } catch (...) {
                LOG_ERROR(logger, "Create folder failed: {}", describeFailure(std::current_exception()));
                performOnMainThread([viewerManager, name] {
                    if (auto viewer = viewerManager.lock()) {
                        viewer->showInfoNotification("Error", "Could not create folder: " + name);
                    }
                });
                return;
            }
            performOnMainThread([weakSelf] {
                if (auto self = weakSelf.lock()) {
                    self->refreshCurrentFolder();
                }
            });
        });
}

} // namespace skyloom
