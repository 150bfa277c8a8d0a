/*
 * Carries out deletions, renames and new folders in the remote folder shown. Each storage call
 * runs off the main thread and brings its outcome back there, and the table is put right by
 * listing the folder again instead of patching its rows. Naming takes two steps: a pending path is
 * noted and the cell's editor opened, then nameEditEnded matches the edited path to tell a rename
 * from a new folder. Starting either kind of edit clears the other's pending path, so at most one
 * is set at a time.
 */
#include "FileBrowser/FileStorageManagerViewController.h"

#include "FileBrowser/FileStorageManagerViewControllerDelegate.h"
#include "FileBrowser/FileStorageTableModel.h"
#include "FileBrowser/WindowsFileNameRestrictions.h"
#include "Interfaces/IViewerManager.h"
#include "Threading/MainThread.h"
#include "Utilities/FailureDescription.h"
#include "Utilities/StringExtensions.h"

#include <QGridLayout>
#include <QPushButton>
#include <QUuid>
#include <QTableView>

#include <algorithm>
#include <charconv>
#include <exception>
#include <limits>

namespace skyloom {

namespace {

constexpr int kDeleteQuestionMinimumWidth = 340;

} // namespace

// A refusal runs ended before this method returns, while a started deletion runs it later. A
// caller that counts endings must therefore have its count ready before the first call.
void FileStorageManagerViewController::deleteFile(const ProtocolStorageItem& item, std::function<void()> ended) {
    // Holds ended by reference, so it may be used only up to the point where ended is moved into
    // the work below.
    const auto end = [&ended] {
        if (ended) {
            ended();
        }
    };
    // The folder holding the item is tested, not the item itself. For "a.txt" the parent is "" and
    // for "OneDrive/a.txt" it is "OneDrive", both refused; for "OneDrive/Docs/a.txt" it is
    // "OneDrive/Docs", which is allowed.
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
    // Captures copies and no pointer to the controller, so the deletion and its report do not
    // depend on the controller still being there.
    runOffMainThread([viewerManager = fViewerManager, storage, item, ended = std::move(ended), logger = logger] {
        bool failed = false;
        try {
            storage->deleteFile(convertToFilestorageItem(item));
        } catch (...) {
            // The exception ends here, so ended is still called below. Otherwise a batch would
            // wait for this item and its folder would not be listed again.
            failed = true;
            LOG_ERROR(logger, "Error while calling delete for item: {}. Error: {}", item.path(),
                      describeFailure(std::current_exception()));
        }
        performOnMainThread([viewerManager, failed, path = item.path(), ended] {
            if (auto viewer = viewerManager.lock(); viewer && failed) {
                viewer->showInfoNotification("Error", "Error while calling delete for item: " + path);
            }
            // Runs after a failure too, and even when the viewer is gone, because it marks the end
            // and not the success.
            if (ended) {
                ended();
            }
        });
    });
}

void FileStorageManagerViewController::deleteFileAction() {
    deleteItems(selectedItems());
}

void FileStorageManagerViewController::deleteItems(const std::vector<ProtocolStorageItem>& items) {
    // The button goes off at once, even for an empty list. The listing that follows a deletion
    // sets it again from the new selection.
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
        // The count holds the full number before the first call, since a refused item ends inside
        // this loop. With three items of which one is refused, it goes 3 to 2 here, then 2 to 1
        // and 1 to 0 as the others end, and the last one starts the listing. Every decrement
        // happens on the main thread, so a plain number is enough.
        deleteFile(item, [weakSelf, remaining] {
            auto self = weakSelf.lock();
            // The decrement stands first in the condition so that it happens whether or not the
            // controller still exists.
            if (--*remaining == 0 && self) {
                self->refreshCurrentFolder();
            }
        });
    }
}

void FileStorageManagerViewController::askToDeleteSelection() {
    const auto items = selectedItems();
    // One question at a time: a further key press while the box is open does nothing. The pointer
    // clears itself when the box is deleted, which allows the next question.
    if (items.empty() || !fView || fDeleteQuestion) {
        return;
    }
    const auto message = [this](const std::string& key, const std::string& defaultText) {
        return translateAs(ViewerTranslateType::message, key, defaultText);
    };
    // One entry is named by the last part of its path, so "docs/a.txt" asks about "a.txt"; several
    // are only counted.
    const auto question = items.size() == 1
                              ? fileBrowserTextWith(message("FileBrowserDeleteOneQuestion", "Delete \"{0}\"?"),
                                                    getFileName(items.front().path()))
                              : fileBrowserTextWith(message("FileBrowserDeleteItemsQuestion", "Delete {0} items?"),
                                                    std::to_string(items.size()));
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromStdString(translate("Delete")),
                                QString::fromStdString(question), QMessageBox::NoButton, fView->window());
    box->setObjectName(QStringLiteral("FileStorageDeleteQuestion"));
    // Names come from the remote computer: shown as they are.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(
        QString::fromStdString(message("FileBrowserDeleteCannotBeUndone", "This cannot be undone.")));
    auto* confirm = box->addButton(QString::fromStdString(translate("Delete")), QMessageBox::DestructiveRole);
    auto* cancel = box->addButton(QString::fromStdString(translate("Cancel")), QMessageBox::RejectRole);
    // A second press of a key by accident keeps the files.
    box->setDefaultButton(cancel);
    // Escape and the closing of the box count as Cancel.
    box->setEscapeButton(cancel);
    // Wide enough that a name or the warning does not wrap after every other word.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        // An empty item of no height in a new last row, spanning all columns, forces the minimum
        // width without moving the box's own parts.
        grid->addItem(new QSpacerItem(kDeleteQuestionMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box->setWindowModality(Qt::WindowModal);
    // Deleting the box on close also resets fDeleteQuestion, without which no second question
    // could be asked.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // What is deleted is what the question named, whatever the selection has become meanwhile.
    QObject::connect(box, &QMessageBox::finished, fView, [this, box, confirm, items] {
        // With buttons added by hand the result code of the box has no fixed meaning, so the
        // button clicked is compared instead.
        if (box->clickedButton() == confirm) {
            deleteItems(items);
        }
    });
    fDeleteQuestion = box;
    // Returns at once; the answer arrives through the finished signal above.
    box->open();
}

// Needs the view and its model to exist, and a row counted in the rows now shown. Names are made
// editable first, because Qt opens no editor on a cell that is not editable.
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
    // The selection was copied from fFilteredItems, so the search finds its entry, and the
    // position there is also the row in the table.
    const auto it = std::find_if(fFilteredItems.begin(), fFilteredItems.end(),
                                 [&](const ProtocolStorageItem& item) { return item.path() == items.front().path(); });
    const auto row = static_cast<int>(it - fFilteredItems.begin());
    fModel->setNameEditable(true);
    fTableView->scrollTo(fModel->index(row, FileStorageTableModel::PathColumn));
    // With several rows selected it stops here: no path becomes pending, so no rename follows.
    if (items.size() != 1) {
        return;
    }
    fPendingNewFolderPath.reset();
    // Noted before the editor opens, because nameEditEnded accepts only an edit whose path is
    // pending.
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
    // Joining an empty name gives the folder with a closing slash, as "docs/" for "docs", or "" in
    // the root. The name part of such a path is empty, so the cell starts blank, and in a
    // subfolder the path differs from that of a real entry.
    ProtocolStorageItem placeholder(joinPath(fCurrentFolder, ""), "", ProtocolStorageItemType::Directory,
                                    std::chrono::system_clock::now(), 0);
    fPendingRenamePath.reset();
    // Reads the path before the placeholder is moved into the list on the next step.
    fPendingNewFolderPath = placeholder.path();
    // The row goes into the filtered list only. fStorageItems does not hold it, so rebuilding the
    // rows from there removes it again.
    fFilteredItems.insert(fFilteredItems.begin(), std::move(placeholder));
    reloadTable();
    // Must follow the reload, since the reset of the model drops the selection.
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
    // Only the text up to the next space counts: "New Folder 3 old" gives 3, while "New Folder 3b"
    // gives none because the digits do not reach the end of the part.
    part = part.substr(0, part.find(' '));
    std::int64_t number = 0;
    const auto* first = part.data();
    const auto* last = part.data() + part.size();
    // from_chars takes a minus sign but no plus, so a plus is stepped over by hand: "+4" reads as
    // 4. "+-4" is turned away here, as it would otherwise read as -4.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') {
            return std::nullopt;
        }
    }
    const auto [end, error] = std::from_chars(first, last, number);
    // Covers an empty part, as after a closing space, a number too large for 64 bits, and text
    // left after the digits.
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
    // Goes through all entries of the listing and not just the filtered ones, so a name hidden by
    // the search term still counts as used.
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
    // Eight characters of a random UUID stand in for the number when the largest one is used up
    // and adding 1 would overflow.
    const auto fallback = kNewFolder + " " + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toStdString();
    std::sort(numbers.begin(), numbers.end());
    std::int64_t candidate = 1;
    if (!numbers.empty()) {
        auto last = numbers.front();
        // Follows the sorted numbers while each is one more than the last. With 1, 2 and 5 the run
        // ends at 2 and the candidate is 3; with only 4 it is 5, since the run starts at the
        // smallest number and not at 1.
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
    // With "New Folder 2", "New Folder 2 old" and "New Folder 3" the numbers are 2, 2 and 3. The
    // run stops at the second 2, so the candidate 3 is already there and the loop moves on to 4.
    while (taken(candidate)) {
        if (candidate == kLargest) {
            return fallback;
        }
        // Both 0 and 1 are written as plain "New Folder", so either is followed by 2 instead of
        // trying the same name twice.
        candidate = candidate == 0 || candidate == 1 ? 2 : candidate + 1;
    }
    return newFolderName(candidate);
}

// An edit whose path is not pending is ignored. The pending path is cleared before anything else,
// so a later nameEditClosed finds nothing to give up and leaves the new folder's row alone.
void FileStorageManagerViewController::nameEditEnded(const std::string& path, const std::string& name) {
    if (fPendingRenamePath == path) {
        fPendingRenamePath.reset();
        const auto it = std::find_if(fFilteredItems.begin(), fFilteredItems.end(),
                                     [&](const ProtocolStorageItem& item) { return item.path() == path; });
        // No rename and no message when a listing has meanwhile removed the entry, or when the
        // name is blank or unchanged.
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
    // In the root the placeholder's path is "". An unset optional does not equal an empty string,
    // so this matches only while a new folder is really pending.
    if (fPendingNewFolderPath == path) {
        fPendingNewFolderPath.reset();
        auto folderName = name;
        if (WindowsFileNameRestrictions::isInvalidName(name)) {
            // An unusable name does not stop the creation: the folder gets a default name, chosen
            // before the alert so that the alert can state it.
            folderName = getNewFolderName(fCurrentFolder);
            if (auto window = fWindowDelegate.lock()) {
                window->showAlert(
                    translateAs(ViewerTranslateType::label, "FileBrowserInvalidFolderName", "Invalid folder name"),
                    invalidNameMessage(name,
                                       fileBrowserTextWith(translateAs(ViewerTranslateType::message,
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
    // Without a forbidden character the fault lies in the name as a whole, so the message quotes
    // the name instead of listing characters.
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
        // Setting the same term again rebuilds the rows from fStorageItems, which has no
        // placeholder.
        setFilterSearchTerm(fFilterSearchTerm);
    }
}

void FileStorageManagerViewController::renameItem(const ProtocolStorageItem& item, const std::string& name) {
    auto storage = storageOrLog();
    if (!storage) {
        return;
    }
    // Keeps the entry in its folder: "docs/a.txt" renamed to "b.txt" becomes "docs/b.txt". The
    // slash stays in the folder part so that "/a.txt" becomes "/b.txt"; cut before the slash, the
    // folder would be empty and the leading slash lost.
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
                // Leaves before the refresh, which is meant only for a move that succeeded.
                return;
            }
            performOnMainThread([weakSelf] {
                if (auto self = weakSelf.lock()) {
                    // Lists the folder that is current by then, which need not be the one the
                    // rename began in.
                    self->refreshCurrentFolder();
                }
            });
        });
}

void FileStorageManagerViewController::createFolder(const std::string& name) {
    auto storage = storageOrLog();
    if (!storage) {
        // Takes the placeholder row away, as no folder will be made for it.
        setFilterSearchTerm(fFilterSearchTerm);
        return;
    }
    // Fixed now, on the main thread, so that moving to another folder meanwhile does not change
    // where the new one is made.
    const auto path = joinPath(fCurrentFolder, name);
    // The placeholder row shows the name while the folder is made. The table is still closing the name's editor,
    // so the rows change once it is done.
    QMetaObject::invokeMethod(
        fView,
        [weakSelf = weak_from_this(), placeholder = joinPath(fCurrentFolder, ""), path] {
            auto self = weakSelf.lock();
            // A listing or a new search term may have replaced the rows before this runs; only a
            // placeholder still in front is exchanged.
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
