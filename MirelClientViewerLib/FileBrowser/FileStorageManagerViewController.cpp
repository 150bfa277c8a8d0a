#include "FileBrowser/FileStorageManagerViewController.h"

#include "FileBrowser/FileStorageManagerViewControllerDelegate.h"
#include "FileBrowser/FileStorageTableModel.h"
#include "Interfaces/INotificationManager.h"
#include "Interfaces/IViewerManager.h"
#include "Threading/MainThread.h"
#include "Utilities/StringExtensions.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QThreadPool>
#include <QUuid>
#include <QVBoxLayout>
#include <QTableView>

#include <algorithm>
#include <exception>

namespace skyloom {
namespace {

std::string newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

const char* const kNoStorage = "Error: viewerManager or fileStorage not initialized";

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
    fTableView->setShowGrid(false);
    fTableView->verticalHeader()->hide();
    fTableView->horizontalHeader()->setSectionResizeMode(FileStorageTableModel::PathColumn, QHeaderView::Stretch);
    fTableView->horizontalHeader()->setSectionsMovable(false);
    auto* layout = new QVBoxLayout(fView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fTableView);
    if (auto viewer = fViewerManager.lock()) {
        if (auto delegate = viewer->mirelViewerDelegate()) {
            fModel->setColumnTitle(
                FileStorageTableModel::PathColumn,
                QString::fromStdString(delegate->onTranslationRequest(ViewerTranslateType::label, "Path", "Path")));
            fModel->setColumnTitle(
                FileStorageTableModel::SizeColumn,
                QString::fromStdString(delegate->onTranslationRequest(ViewerTranslateType::label, "Size", "Size")));
        }
    }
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
    fWindowDelegate = std::move(delegate);
    if (fWindowDelegate) {
        fIsDownloadAllowed = fWindowDelegate->getIsDownloadAllowed();
    }
}

template <typename Work> void FileStorageManagerViewController::runOffMainThread(Work work) {
    QThreadPool::globalInstance()->start(std::move(work));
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
                self->reportListingFailure(path, describe(failure));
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
    if (!sameFolder && fWindowDelegate) {
        fWindowDelegate->onFolderChanged();
    }
}

void FileStorageManagerViewController::reportListingFailure(const std::string& path, const std::string& description) {
    LOG_ERROR(logger, "Error while calling listFolder for path: {} with Error: {}", path, description);
    if (!fNotificationManager) {
        return;
    }
    fNotificationManager->addInfoJob(
        std::make_shared<ViewerInfoJobItem>(newId(), "Error", "Error while calling listFolder for path: " + path,
                                            std::nullopt, std::nullopt, std::chrono::system_clock::now()));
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
    if (fModel) {
        fModel->setItems(fFilteredItems);
    }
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
    return QLocale()
        .formattedDataSize(static_cast<qint64>(std::min<std::uint64_t>(size, INT64_MAX)), 1,
                           QLocale::DataSizeTraditionalFormat)
        .toStdString();
}

std::string FileStorageManagerViewController::formatDate(ProtocolStorageItem::Timestamp date) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(millis), QLocale::ShortFormat).toStdString();
}

void FileStorageManagerViewController::reportFileJob(bool isNew, const std::string& id, const std::string& fileName,
                                                     ProtocolFileType type, ProtocolFileState state, float progress,
                                                     const std::string& localFilePath) {
    if (!fNotificationManager) {
        return;
    }
    auto item = std::make_shared<FileJobItem>(id, fileName, type, state, std::chrono::system_clock::now(), progress,
                                              localFilePath);
    if (isNew) {
        fNotificationManager->addFileJob(item);
    } else {
        fNotificationManager->updateFileJob(item);
    }
}

void FileStorageManagerViewController::downloadFile(const ProtocolStorageItem& item) {
    if (!fIsDownloadAllowed || item.itemType() != ProtocolStorageItemType::File) {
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
        try {
            storage->downloadFile(convertToFilestorageItem(item), progress);
        } catch (...) {
            failure = std::current_exception();
            LOG_ERROR(logger, "Error while calling download for item: {}. Error: {}", path, describe(failure));
        }
        performOnMainThread([weakSelf, id, path, failed = bool(failure)] {
            if (auto self = weakSelf.lock()) {
                self->reportFileJob(false, id, path, ProtocolFileType::download,
                                    failed ? ProtocolFileState::failed : ProtocolFileState::completed, 0);
            }
        });
    });
}

void FileStorageManagerViewController::deleteFile(const ProtocolStorageItem& item) {
    if (isReadOnlyPath(getParentPath(item.path()))) {
        LOG_ERROR(logger, "Delete of {} refused: its folder is read-only", item.path());
        return;
    }
    auto storage = storageOrLog();
    if (!storage) {
        return;
    }
    runOffMainThread([viewerManager = fViewerManager, storage, item, logger = logger] {
        try {
            storage->deleteFile(convertToFilestorageItem(item));
        } catch (...) {
            LOG_ERROR(logger, "Error while calling delete for item: {}. Error: {}", item.path(),
                      describe(std::current_exception()));
            performOnMainThread([viewerManager, path = item.path()] {
                if (auto viewer = viewerManager.lock()) {
                    viewer->showInfoNotification("Error", "Error while calling delete for item: " + path);
                }
            });
        }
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
    const auto fileName = "(" + std::to_string(localPaths.size()) + ") files";
    const auto destination = fCurrentFolder;
    reportFileJob(true, id, fileName, ProtocolFileType::upload, ProtocolFileState::started, 0);
    auto weakSelf = weak_from_this();
    // The running sum of the bytes sent; the storage calls the handler of one batch one report at a time.
    auto progress = [weakSelf, id, fileName, sent = std::make_shared<std::uint64_t>(0),
                     logger = logger](std::uint64_t bytes, std::uint64_t total) {
        if (total == 0) {
            LOG_WARNING(logger, "Received fileSize less than equal to zero for uploaded files");
            return;
        }
        *sent += bytes;
        const auto percent = percentage(*sent, total);
        LOG_DEBUG(logger, "Uploaded {} bytes out of {} bytes. Progress: {:.1f}", *sent, total, percent);
        performOnMainThread([weakSelf, id, fileName, percent] {
            if (auto self = weakSelf.lock()) {
                self->reportFileJob(false, id, fileName, ProtocolFileType::upload, ProtocolFileState::inProgress,
                                    percent);
            }
        });
    };
    runOffMainThread(
        [weakSelf, storage, localPaths, destination, id, fileName, progress = std::move(progress), logger = logger] {
            bool failed = false;
            try {
                storage->uploadFiles(localPaths, destination, progress);
            } catch (...) {
                failed = true;
                LOG_ERROR(logger, "Error while calling uploading files. Error: {}", describe(std::current_exception()));
            }
            performOnMainThread([weakSelf, id, fileName, failed] {
                auto self = weakSelf.lock();
                if (!self) {
                    return;
                }
                self->reportFileJob(false, id, fileName, ProtocolFileType::upload,
                                    failed ? ProtocolFileState::failed : ProtocolFileState::completed, 0);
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

ViewSelectionState FileStorageManagerViewController::getViewSelectionState() const {
    return {};
}
void FileStorageManagerViewController::downloadFileAction() {}
void FileStorageManagerViewController::renameAction() {}
void FileStorageManagerViewController::deleteFileAction() {}
void FileStorageManagerViewController::openFolderAction() {}
void FileStorageManagerViewController::createFolderAction() {}

} // namespace skyloom
