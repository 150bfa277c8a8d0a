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

void FileStorageManagerViewController::downloadFile(const ProtocolStorageItem&) {}
void FileStorageManagerViewController::deleteFile(const ProtocolStorageItem&) {}
void FileStorageManagerViewController::uploadFiles(const std::vector<std::string>&) {}
bool FileStorageManagerViewController::isUploadAllowed() const {
    return false;
}
void FileStorageManagerViewController::showOpenPanel() {}
ViewSelectionState FileStorageManagerViewController::getViewSelectionState() const {
    return {};
}
void FileStorageManagerViewController::downloadFileAction() {}
void FileStorageManagerViewController::renameAction() {}
void FileStorageManagerViewController::deleteFileAction() {}
void FileStorageManagerViewController::openFolderAction() {}
void FileStorageManagerViewController::createFolderAction() {}

} // namespace skyloom
