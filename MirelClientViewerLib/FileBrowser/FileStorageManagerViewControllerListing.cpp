/*
 * Lists remote folders and keeps the rows, the toolbar and the context menu in step with them.
 * Every way of moving between folders ends in navigateToFolder, which fetches off the main thread
 * and lets only the newest listing take effect. Entries are converted into fStorageItems,
 * setFilterSearchTerm derives fFilteredItems from them, and reloadTable hands those to the model.
 * Table rows and fFilteredItems must keep the same order, because selectedItems turns row numbers
 * back into entries by position.
 */
#include "FileBrowser/FileStorageManagerViewController.h"

#include "FileBrowser/FileStorageManagerViewControllerDelegate.h"
#include "FileBrowser/FileStorageTableModel.h"
#include "Interfaces/INotificationManager.h"
#include "Plugins/ProtocolPluginError.h"
#include "Threading/MainThread.h"
#include "Utilities/FailureDescription.h"
#include "Utilities/StringExtensions.h"

#include <QDateTime>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTableView>

#include <algorithm>
#include <exception>

namespace skyloom {

namespace {

// The instance could not list the storage's root: it serves no storage to this session.
bool isStorageNotServed(const std::string& path, std::exception_ptr failure) {
    // Only the root as navigateToRoot asks for it, the empty path, can show this; a failure in any
    // other folder says nothing about the storage as a whole.
    if (!path.empty()) {
        return false;
    }
    try {
        // An exception_ptr does not reveal its type, so the failure is thrown again to be sorted
        // by the handlers.
        std::rethrow_exception(failure);
    } catch (const ProtocolPluginError& error) {
        return error.isRemoteFileFailure();
    } catch (...) {
        return false;
    }
}

} // namespace

void FileStorageManagerViewController::navigateToFolder(const std::string& path) {
    // Decided against the folder shown when the request is made. fCurrentFolder starts empty, so
    // the first listing of the root counts as the same folder and the window is not told of a
    // change.
    const bool sameFolder = isEqualIgnoringCase(path, fCurrentFolder);
    // Counted before the storage is looked up, so even a request that cannot start makes older
    // listings still under way go unused.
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
            // Kept instead of reported here, because only the main thread can tell whether this
            // listing is still the newest.
            failure = std::current_exception();
        }
        performOnMainThread([weakSelf, path, sameFolder, generation, items = std::move(items), failure] {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            // A newer listing decides what is shown, and whether anything failed.
            if (generation != self->fListingGeneration) {
                LOG_DEBUG(self->logger, "Dropped the listing of {}: a newer one was started", path);
            } else if (failure) {
                self->reportListingFailure(path, failure);
            } else {
                self->applyListing(path, sameFolder, items);
            }
        });
    });
}

void FileStorageManagerViewController::applyListing(const std::string& path, bool sameFolder,
                                                    std::vector<FileStorage::Item> items) {
    // Set before the entries, because reloading the table updates the toolbar, which asks whether
    // the current folder is read-only. With the old path still in place, the buttons would follow
    // the folder just left.
    fCurrentFolder = path;
    showFolderName();
    updateStorageItems(items);
    // Told last, when the path and the rows already belong to the new folder.
    if (auto window = fWindowDelegate.lock(); window && !sameFolder) {
        window->onFolderChanged();
    }
}

// Leaves fCurrentFolder and the rows as they were, so the folder listed last stays in view behind
// the message.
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
    // The root's path is empty and is written as "/", so that the message does not quote nothing.
    const auto message =
        fileBrowserTextWith(translateAs(ViewerTranslateType::message, "FileBrowserFolderNotListed",
                                        "The folder \"{0}\" could not be opened. Use Reload to try again."),
                            path.empty() ? "/" : path);
    fNotificationManager->addInfoJob(std::make_shared<ViewerInfoJobItem>(
        newId(), translate("Error"), message, std::nullopt, std::nullopt, std::chrono::system_clock::now()));
}

void FileStorageManagerViewController::updateStorageItems(const std::vector<FileStorage::Item>& items) {
    fStorageItems = convertToProtocolStorageItems(items);
    // Applies the term in force to the new entries, so a search outlasts a refresh or a change of
    // folder.
    setFilterSearchTerm(fFilterSearchTerm);
}

void FileStorageManagerViewController::refreshCurrentFolder() {
    navigateToFolder(fCurrentFolder);
}

void FileStorageManagerViewController::navigateToRoot() {
    navigateToFolder("");
}

void FileStorageManagerViewController::navigateBack() {
    // The folder being left is noted at once, before its parent is listed: from "docs/a" the stack
    // gains "docs/a" and "docs" is asked for.
    fForwardStack.push_back(fCurrentFolder);
    navigateToFolder(getParentPath(fCurrentFolder));
}

void FileStorageManagerViewController::navigateForward() {
    // With nothing to go forward to, this acts as a refresh.
    if (fForwardStack.empty()) {
        navigateToFolder(fCurrentFolder);
        return;
    }
    // A copy, since a reference into the stack would be left hanging by the pop.
    const auto next = fForwardStack.back();
    fForwardStack.pop_back();
    navigateToFolder(next);
}

void FileStorageManagerViewController::openFolder(const std::string& path) {
    navigateToFolder(path);
    // Letter case is ignored: a stack holding "docs/a" survives opening "Docs/A", while opening
    // "docs/b" clears it.
    const bool onStack = std::any_of(fForwardStack.begin(), fForwardStack.end(),
                                     [&](const std::string& entry) { return isEqualIgnoringCase(entry, path); });
    if (!onStack) {
        fForwardStack.clear();
    }
}

void FileStorageManagerViewController::setFilterSearchTerm(const std::string& term) {
    fFilterSearchTerm = term;
    // The rows always start again from fStorageItems, in the listing's order. Callers rely on this
    // to drop a placeholder row by passing the term already set.
    fFilteredItems = term.empty() ? fStorageItems : filterItems(fStorageItems, term);
    reloadTable();
}

void FileStorageManagerViewController::reloadTable() {
    // Before the view is built there is no model; the lists are kept all the same.
    if (!fModel) {
        return;
    }
    // A reset drops the selection without a word; the window still has to hear of it.
    fModel->setItems(fFilteredItems);
    tableViewSelectionDidChange();
}

bool FileStorageManagerViewController::isReadOnlyPath(const std::string& path) const {
    // Whole paths are compared, letter case included: "OneDrive" is read-only but "OneDrive/Docs"
    // is not.
    return std::find(readOnlyPaths.begin(), readOnlyPaths.end(), path) != readOnlyPaths.end();
}

std::string FileStorageManagerViewController::getParentPath(const std::string& path) {
    // Empty parts are skipped, so doubled, leading and closing slashes vanish: "/docs//a/" has the
    // parts "docs" and "a" and gives "docs". A single part, or none, gives the root as "".
    const auto parts = QString::fromStdString(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() <= 1) {
        return {};
    }
    return parts.mid(0, parts.size() - 1).join(QLatin1Char('/')).toStdString();
}

std::string FileStorageManagerViewController::getFileName(const std::string& path) {
    const auto slash = path.rfind('/');
    // A path that ends in a slash has an empty name, which the placeholder for a new folder
    // depends on.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<ProtocolStorageItem>
FileStorageManagerViewController::convertToProtocolStorageItems(const std::vector<FileStorage::Item>& items) {
    std::vector<ProtocolStorageItem> converted;
    // Taken once, so that all entries without a time of their own in one listing get the same one.
    const auto now = std::chrono::system_clock::now();
    for (const auto& item : items) {
        const auto type = protocolStorageItemTypeFromRawValue(item.itemType());
        // An entry whose type has no counterpart here is left out, and the rest of the listing is
        // still used.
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
    // Every type other than File is handed over as a folder. The time keeps whole milliseconds and
    // is given in UTC, which names the same instant.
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
        // Only the last part of the path is searched: "docs/Report.txt" matches "rep" but not
        // "docs".
        return QString::fromStdString(getFileName(item.path())).contains(term, Qt::CaseInsensitive);
    });
    return matching;
}

std::string FileStorageManagerViewController::formatDate(ProtocolStorageItem::Timestamp date) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    // Without a time zone given, Qt shows the moment in local time, written the short way of the
    // default locale.
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(millis), QLocale::ShortFormat).toStdString();
}

std::vector<ProtocolStorageItem> FileStorageManagerViewController::selectedItems() const {
    std::vector<ProtocolStorageItem> items;
    if (!fTableView) {
        return items;
    }
    auto rows = fTableView->selectionModel()->selectedRows();
    // Qt does not promise the order of the selected rows. Sorting them makes the front entry the
    // topmost one, which the actions on a single entry take.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const auto& row : rows) {
        // The list can change just before the model is given it, so a row number past its end is
        // skipped instead of read.
        if (row.row() < static_cast<int>(fFilteredItems.size())) {
            items.push_back(fFilteredItems[static_cast<size_t>(row.row())]);
        }
    }
    return items;
}

ViewSelectionState FileStorageManagerViewController::getViewSelectionState() const {
    const auto items = selectedItems();
    // Returns early because none_of is true for an empty range: without this, no selection would
    // pass for a selection of files only.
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
    // In a read-only folder opening is the only action left, so the popup is on just for one
    // selected folder.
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
    // In a read-only folder only Open can show, so selecting a file there hides all four items and
    // the result is false. Renaming takes one entry of either kind, while deleting takes files
    // only. The menu must have been built before this is called.
    fDownloadMenuItem->setVisible(writable && state.hasOnlyFiles && isDownloadAllowed());
    fOpenMenuItem->setVisible(state.hasSingleDirectory);
    fRenameMenuItem->setVisible(writable && state.singleSelection);
    fDeleteMenuItem->setVisible(writable && state.hasOnlyFiles);
    const auto actions = fContextMenu->actions();
    return std::any_of(actions.begin(), actions.end(), [](const QAction* action) { return action->isVisible(); });
}

void FileStorageManagerViewController::openFolderAction() {
    const auto items = selectedItems();
    if (!items.empty()) {
        // Takes the topmost entry without looking at its type; the context menu offers Open for a
        // single folder only.
        openFolder(items.front().path());
    }
}

void FileStorageManagerViewController::sortDescriptorsDidChange(std::vector<FileStorageSortDescriptor> descriptors) {
    fSortDescriptors = std::move(descriptors);
    // Sorts the controller's own list and reloads, so that row numbers still point at the right
    // entries. Being stable, it leaves rows that compare equal in the order they had.
    std::stable_sort(fFilteredItems.begin(), fFilteredItems.end(),
                     [&](const ProtocolStorageItem& lhs, const ProtocolStorageItem& rhs) {
                         return compareItems(lhs, rhs, fSortDescriptors);
                     });
    reloadTable();
}

namespace {

// Canonically equivalent paths compare equal, and the rest by code point: UTF-8 bytes order as code points do.
std::string comparablePath(const std::string& path) {
    // An "e" followed by a combining accent becomes the one accented character, so both spellings
    // of a name sort together.
    return QString::fromStdString(path).normalized(QString::NormalizationForm_C).toStdString();
}

// -1, 0 or 1 as lhs goes before, with or after rhs under one descriptor.
template <typename T> int ordered(const T& lhs, const T& rhs, bool ascending) {
    // Equality must be settled first. For equal values going down, the test below would say -1
    // whichever came first, and a sort needs an order that does not contradict itself.
    if (lhs == rhs) {
        return 0;
    }
    // For 10 and 20 the comparison is true, which gives -1 going up and 1 going down.
    return (lhs < rhs) == ascending ? -1 : 1;
}

} // namespace

bool FileStorageManagerViewController::compareItems(const ProtocolStorageItem& lhs, const ProtocolStorageItem& rhs,
                                                    const std::vector<FileStorageSortDescriptor>& descriptors) {
    for (const auto& descriptor : descriptors) {
        // Stays 0 for a key not handled here, so such a descriptor is passed over.
        int order = 0;
        if (descriptor.key == "path") {
            order = ordered(comparablePath(lhs.path()), comparablePath(rhs.path()), descriptor.ascending);
        } else if (descriptor.key == "size") {
            order = ordered(lhs.size(), rhs.size(), descriptor.ascending);
        } else if (descriptor.key == "date") {
            // Folders show no date: they come before the files going up and after them going down.
            const bool lhsFolder = lhs.itemType() == ProtocolStorageItemType::Directory;
            const bool rhsFolder = rhs.itemType() == ProtocolStorageItemType::Directory;
            // With a folder on the left and a file on the right, going up gives -1 and going down
            // gives 1. Two folders are still compared by their dates, although these are not
            // shown.
            order = lhsFolder != rhsFolder
                        ? (lhsFolder == descriptor.ascending ? -1 : 1)
                        : ordered(lhs.lastModifiedDate(), rhs.lastModifiedDate(), descriptor.ascending);
        }
        // The first descriptor that tells the two apart decides; later ones only break ties.
        if (order != 0) {
            return order < 0;
        }
    }
    // Equal under every descriptor means neither goes first, as sorting requires.
    return false;
}

std::string FileStorageManagerViewController::joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    auto base = folder;
    // Stops at one character so that a root written "/" keeps its slash: "/" and "a" give "/a",
    // while "docs//" and "a" give "docs/a".
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    return base == "/" ? base + name : base + "/" + name;
}

} // namespace skyloom
