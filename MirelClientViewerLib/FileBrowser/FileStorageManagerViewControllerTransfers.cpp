/*
 * Moves files between the user's machine and the session's storage, and reports each transfer as a
 * job to the notification manager. A download or an upload first passes the permission, connection
 * and storage checks, then adds a job under a new id, and only then hands the blocking storage
 * call to a transfer thread. Progress and the outcome are posted back to the main thread, where
 * they update the job with the same id. The tasks hold the controller weakly, so a transfer can
 * outlive it and its late reports are then dropped. Uploads start from a file dialog and go into
 * the folder shown when they start.
 */
#include "FileBrowser/FileStorageManagerViewController.h"

#include "Interfaces/INotificationManager.h"
#include "Interfaces/IViewerManager.h"
#include "Plugins/FrameworkCalls.h"
#include "Threading/MainThread.h"
#include "Utilities/FailureDescription.h"
#include "Utilities/StringExtensions.h"
#include "Windows/StockDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>
#include <QHeaderView>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <exception>

namespace skyloom {

namespace {

// The upload dialog shows its places and every column of the listing whole.
constexpr QSize kOpenPanelSize{880, 540};
constexpr int kOpenPanelPlacesWidth = 170;
// Room beside a column title for the sort sign.
constexpr int kOpenPanelHeaderPadding = 28;

} // namespace

// The caller must rule out a total of 0, which would divide by zero; both progress handlers return
// before calling this. The division drops the fraction, so 1 of 3 gives 33, and a count above the
// total is held at 100.
float FileStorageManagerViewController::percentage(std::uint64_t done, std::uint64_t total) {
    // done × 100 can overflow 64 bits for huge counts, and a peer may report more than the total.
    const unsigned __int128 whole = static_cast<unsigned __int128>(done) * 100 / total;
    return static_cast<float>(std::min<unsigned __int128>(whole, 100));
}

// With no lookup given, the English default texts are used. The number replaces "{0}" in whichever
// text was chosen, so a translation must keep that mark to show the size.
std::string FileStorageManagerViewController::formatFileSize(std::uint64_t size, const ViewerLabelLookup& translate) {
    const auto text = [&translate](const std::string& key, const std::string& defaultText, const QString& number) {
        return replacingOccurrences(translate ? translate(key, defaultText) : defaultText, "{0}", number.toStdString());
    };
    // Decimal units as file managers show them, up to megabytes: whole kilobytes, megabytes to one decimal.
    const QLocale locale;
    if (size < 1000) {
        return size == 1 ? text("FileSizeOneByte", "1 byte", {})
                         : text("FileSizeBytes", "{0} bytes", QString::number(size));
    }
    // The limit is where rounding to whole kilobytes would reach 1000: 999,499 bytes still gives
    // "999 KB", while 999,500 goes on to the line below and shows as 1.0 MB. Adding 500 before the
    // division rounds to the nearest, so 1,499 gives 1 and 1,500 gives 2.
    if (size < 999'500) {
        return text("FileSizeKilobytes", "{0} KB", locale.toString(static_cast<qulonglong>((size + 500) / 1000)));
    }
    return text("FileSizeMegabytes", "{0} MB", locale.toString(static_cast<double>(size) / 1e6, 'f', 1));
}

// Every report builds a fresh item stamped with the current time; the id is what ties an update to
// the job added earlier. Pass isNew once per id, before any update, and call it on the main
// thread.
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
    // Checked for each item, so a folder in a mixed selection is logged and skipped while the
    // files beside it still download.
    if (!isDownloadAllowed() || item.itemType() != ProtocolStorageItemType::File) {
        LOG_ERROR(logger, "Download of {} refused: downloads are not allowed or it is not a file", item.path());
        return;
    }
    if (!connectedOrSay(translate("FileBrowserDownloadNotStarted", "Nothing was downloaded"))) {
        return;
    }
    auto storage = storageOrLog();
    if (!storage) {
        return;
    }
    const auto id = newId();
    const auto path = item.path();
    reportFileJob(true, id, path, ProtocolFileType::download, ProtocolFileState::started, 0);
    // The tasks below may run after the controller is gone, so they take the weak pointer and
    // their own copies of the id, path and logger instead of this.
    auto weakSelf = weak_from_this();
    // Progress comes on the storage's thread; the notification manager is touched on the main thread only.
    auto progress = [weakSelf, id, path, logger = logger](std::uint64_t bytes, std::uint64_t total) {
        // Without a total there is no percentage to work out: the report is dropped and the job
        // keeps its last progress.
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
    // A transfer runs on the transfers' own threads: listings and edits never wait behind it.
    FrameworkCalls::startTransfer([weakSelf, storage, item, id, path, progress = std::move(progress), logger = logger] {
        // Caught here so that a failed download ends as a failed job and no exception leaves the
        // transfer's task. The local path then stays empty.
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
                // The state alone tells how the transfer ended: the progress passed is 0 for
                // success and failure alike.
                self->reportFileJob(false, id, path, ProtocolFileType::download,
                                    failed ? ProtocolFileState::failed : ProtocolFileState::completed, 0, localPath);
            }
        });
    });
}

// A viewer or adapter that is gone counts as disconnected. The caller's title says what did not
// happen, the shared text says why; if the window is gone too, the refusal is only logged.
bool FileStorageManagerViewController::connectedOrSay(const std::string& title) const {
    const auto viewer = fViewerManager.lock();
    const auto adapter = viewer ? viewer->getProtocolAdapter() : nullptr;
    const auto state = adapter ? adapter->state() : ProtocolState::disconnected;
    if (state == ProtocolState::connected || state == ProtocolState::streaming) {
        return true;
    }
    LOG_WARNING(logger, "A transfer was refused: the session is {}", description(state));
    if (const auto window = fWindowDelegate.lock()) {
        window->showAlert(title, translateAs(ViewerTranslateType::message, "FileBrowserSessionNotConnected",
                                             "The session is not connected, so no files can be moved to or from "
                                             "it now. Try again once it is connected."));
    }
    return false;
}

// The answer holds for the folder shown at this moment and must be asked again after navigating.
// The first of the two permissions is the one for uploads.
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
    if (!connectedOrSay(translate("FileBrowserUploadNotStarted", "Nothing was uploaded"))) {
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
    // Copied now because the user may open another folder while the transfer waits or runs; the
    // files still go where the upload was started.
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
        // Unlike the download's handler, which takes bytes as the count so far, this one adds each
        // report up: 300 and then 200 of 1000 bytes give 30 and then 50 percent. The sum sits
        // behind a shared pointer so that copies of the handler count together.
        const auto percent = percentage(*sent, total);
        LOG_DEBUG(logger, "Uploaded {} bytes out of {} bytes. Progress: {:.1f}", *sent, total, percent);
        performOnMainThread([weakSelf, id, fileName, count, percent] {
            if (auto self = weakSelf.lock()) {
                self->reportFileJob(false, id, fileName, ProtocolFileType::upload, ProtocolFileState::inProgress,
                                    percent, {}, count);
            }
        });
    };
    FrameworkCalls::startTransfer([weakSelf, storage, localPaths, destination, id, fileName, count,
                                   progress = std::move(progress), logger = logger] {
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
                // Lists the folder shown now, which need not be the upload's destination, so that
                // the user is not pulled back to it. A failed upload leaves the listing as it is.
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
    // Remembered so that closeDialogs can close the dialog together with the browser's window.
    fOpenPanel = dialog;
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // The user's own files, not the folder the client happened to be started in.
    const auto documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt can name a documents folder that does not exist, hence the second check before falling
    // back to the home folder.
    dialog->setDirectory(!documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath());
    // Qt's default size cuts the place names and the date column, the longer ones in French.
    const auto available = window->screen()->availableGeometry().size() * 9 / 10;
    // At most nine tenths of the screen's free area in each direction: with 800 by 600 available
    // the dialog becomes 720 by 540.
    dialog->resize(kOpenPanelSize.boundedTo(available));
    // The splitter and the listing are found by the object names inside Qt's own dialog. Where no
    // such child exists, the lookup gives null and the dialog keeps its default layout.
    if (auto* places = dialog->findChild<QSplitter*>(QStringLiteral("splitter"))) {
        places->setSizes({kOpenPanelPlacesWidth, kOpenPanelSize.width() - kOpenPanelPlacesWidth});
    }
    if (auto* listing = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        auto* header = listing->header();
        for (int section = 0; section < header->count(); ++section) {
            const auto title = header->model()->headerData(section, Qt::Horizontal).toString();
            const int wanted = header->fontMetrics().horizontalAdvance(title) + kOpenPanelHeaderPadding;
            // Columns are only ever widened: a title 60 pixels wide asks for 88, so a section of
            // 100 stays at 100 and one of 70 grows.
            header->resizeSection(section, std::max(header->sectionSize(section), wanted));
        }
    }
    // Only a dialog the user accepted uploads: one closed under the user, as the session ended, chose nothing.
    StockDialog::open(dialog, [weakSelf = weak_from_this(), panel = QPointer<QFileDialog>(dialog)](int result) {
        auto self = weakSelf.lock();
        // The controller or the dialog may be gone by the time the answer arrives, so both are
        // checked before the selection is read.
        if (!self || !panel || result != QDialog::Accepted) {
            return;
        }
        std::vector<std::string> paths;
        for (const auto& file : panel->selectedFiles()) {
            paths.push_back(file.toStdString());
        }
        // Permission, folder and connection are checked again in there, since each may have
        // changed while the dialog was open.
        self->uploadFiles(paths);
    });
}

// Called by the window controller before it closes its window. The delete question is rejected, so
// closing never counts as consent to delete.
void FileStorageManagerViewController::closeDialogs() {
    StockDialog::close(fOpenPanel);
    if (fDeleteQuestion) {
        fDeleteQuestion->reject();
    }
}

// Each selected item becomes a transfer and a job of its own, so three files give three jobs and
// one failing does not stop the others.
void FileStorageManagerViewController::downloadFileAction() {
    for (const auto& item : selectedItems()) {
        downloadFile(item);
    }
}

} // namespace skyloom
