/*
 * Keeps the print, file and information jobs by id and turns them into the cards the notification
 * box shows. Calls that change the jobs post themselves to the main thread when made elsewhere;
 * the getters do not switch, so they belong on that thread. An added job raises the "new" flag,
 * makes the popup reload and refreshes the toolbar; the reload reads the cards back through
 * getAllNotificationCards, which caches those of print and file jobs. Work with the printer runs
 * on a worker, which holds the manager weakly and hands its outcome back to the main thread.
 */
#include "Notifications/NotificationManager.h"

#include "Interfaces/IPopupWindowController.h"
#include "Interfaces/IViewerManager.h"
#include "Notifications/PrintJobsUnderWay.h"
#include "Notifications/ViewerUtility.h"
#include "Plugins/FrameworkCalls.h"
#include "Plugins/ProtocolPluginError.h"
#include "Threading/MainThread.h"
#include "Utilities/StringExtensions.h"
#include "Viewer/ViewerTranslation.h"

#include <fmt/format.h>

namespace skyloom {

namespace {

using Viewer = std::shared_ptr<IViewerManager>;

bool isDownload(const FileJobItem& job) {
    return job.fileType() == ProtocolFileType::download;
}

std::string label(const Viewer& viewer, const std::string& key, const std::string& defaultText) {
    return viewerTranslation(viewer, ViewerTranslateType::label, key, defaultText);
}

// A message with its "{0}" and "{1}" filled in.
std::string message(const Viewer& viewer, const std::string& key, const std::string& defaultText,
                    const std::string& first, const std::string& second = {}) {
    const auto text = viewerTranslation(viewer, ViewerTranslateType::message, key, defaultText);
    // The placeholders are filled after translation, so a translation may put them anywhere in the
    // sentence. When no second text is given, a "{1}" becomes empty.
    return replacingOccurrences(replacingOccurrences(text, "{0}", first), "{1}", second);
}

// What the transfer moved: "file <name>", or "<n> files" for a batch of several.
std::string fileJobSubject(const Viewer& viewer, const FileJobItem& job) {
    // Three files give "3 files", and a count of 1 or less gives "file a.pdf". The result goes
    // into another message as its "{0}", for example "File upload failed for 3 files".
    return job.fileCount() > 1
               ? message(viewer, "NotificationFilesSubject", "{0} files", std::to_string(job.fileCount()))
               : message(viewer, "NotificationFileSubject", "file {0}", job.fileName());
}

// The shortest text that reads back as the same value, always with a fractional part: 42 gives "42.0".
std::string progressText(float progress) {
    auto text = fmt::format("{}", progress);
    // A point or an exponent means the text is complete already, as in "42.5" or "1e+20". The
    // letters n and i keep "nan" and "inf" from getting a ".0".
    if (text.find_first_of(".eni") == std::string::npos) {
        text += ".0";
    }
    return text;
}

NotificationCard baseCard(const JobItem& job, NotificationType type, NotificationCategory category, std::string title,
                          std::string message, std::vector<NotificationActionType> actions) {
    // Sets what every kind of job has. The remaining fields keep their defaults: no progress, no
    // countdown and no file.
    NotificationCard card;
    card.id = job.id();
    card.title = std::move(title);
    card.message = std::move(message);
    card.type = type;
    card.category = category;
    card.actions = std::move(actions);
    card.timestamp = job.timestamp();
    return card;
}

NotificationCard fileCard(const FileJobItem& job, NotificationType type, NotificationCategory category,
                          std::string title, std::string message, std::vector<NotificationActionType> actions) {
    auto card = baseCard(job, type, category, std::move(title), std::move(message), std::move(actions));
    // The card view takes its file name from here, and shows the folder of the local path when the
    // card also offers openFile.
    card.fileName = job.fileName();
    card.localFilePath = job.localFilePath();
    return card;
}

// Offers dismiss alone: there is no file left to open, and without openFile the view also hides
// the line that says where the file was saved.
NotificationCard removedFileCard(const Viewer& viewer, const FileJobItem& job) {
    return fileCard(job, NotificationType::attention, NotificationCategory::flashbar,
                    label(viewer, "NotificationFileDownloadedRemoved", "File downloaded successfully (File removed)"),
                    message(viewer, "NotificationFileDownloadSucceeded", "File download successful for {0}",
                            fileJobSubject(viewer, job)),
                    {NotificationActionType::dismiss});
}

NotificationCard completedFileCard(const Viewer& viewer, const FileJobItem& job) {
    // An upload has nothing local to open, so it offers dismiss alone. A download offers the file
    // and its folder first, since the drop-down keeps this order.
    std::vector<NotificationActionType> actions{NotificationActionType::dismiss};
    if (isDownload(job)) {
        actions = {NotificationActionType::openFile, NotificationActionType::openInFolder,
                   NotificationActionType::dismiss};
    }
    const auto subject = fileJobSubject(viewer, job);
    return fileCard(
        job, NotificationType::success, NotificationCategory::flashbar,
        isDownload(job) ? label(viewer, "NotificationFileDownloaded", "File downloaded successfully")
                        : label(viewer, "NotificationFileUploaded", "File uploaded successfully"),
        isDownload(job)
            ? message(viewer, "NotificationFileDownloadSucceeded", "File download successful for {0}", subject)
            : message(viewer, "NotificationFileUploadSucceeded", "File upload successful for {0}", subject),
        std::move(actions));
}

NotificationCard failedFileCard(const Viewer& viewer, const FileJobItem& job) {
    const auto subject = fileJobSubject(viewer, job);
    return fileCard(job, NotificationType::error, NotificationCategory::alert,
                    isDownload(job) ? label(viewer, "NotificationFileDownloadFailed", "File download failed")
                                    : label(viewer, "NotificationFileUploadFailed", "File upload failed"),
                    isDownload(job)
                        ? message(viewer, "NotificationFileDownloadFailedFor", "File download failed for {0}", subject)
                        : message(viewer, "NotificationFileUploadFailedFor", "File upload failed for {0}", subject),
                    {NotificationActionType::dismiss});
}

NotificationCard fileJobCard(const Viewer& viewer, const FileJobItem& job) {
    const auto title = isDownload(job) ? label(viewer, "NotificationFileDownload", "File download")
                                       : label(viewer, "NotificationFileUpload", "File upload");
    const auto subject = fileJobSubject(viewer, job);
    // The failed state, and any value outside the listed ones, leaves the switch and ends as a
    // failure card.
    switch (job.fileState()) {
    case ProtocolFileState::started:
        return fileCard(
            job, NotificationType::info, NotificationCategory::progress, title,
            isDownload(job)
                ? message(viewer, "NotificationFileDownloadStarted", "File download started for {0}", subject)
                : message(viewer, "NotificationFileUploadStarted", "File upload started for {0}", subject),
            {});
    case ProtocolFileState::inProgress: {
        const auto progress = progressText(job.progress());
        auto card =
            fileCard(job, NotificationType::info, NotificationCategory::progress, title,
                     isDownload(job) ? message(viewer, "NotificationFileDownloadInProgress",
                                               "File download in progress for {0}. Progress: {1}", subject, progress)
                                     : message(viewer, "NotificationFileUploadInProgress",
                                               "File upload in progress for {0}. Progress: {1}", subject, progress),
                     {});
        // The same progress feeds the message and the bar: 42 reads "Progress: 42.0" in the text
        // and fills 420 of the bar's 1000 steps.
        card.progressValue = job.progress();
        return card;
    }
    case ProtocolFileState::completed:
        // The removed flag can be set on an upload too, so the direction is checked as well; an
        // upload keeps its ordinary success card.
        if (isDownload(job) && job.isFileRemoved()) {
            return removedFileCard(viewer, job);
        }
        return completedFileCard(viewer, job);
    case ProtocolFileState::failed:
        break;
    }
    return failedFileCard(viewer, job);
}

NotificationCard printJobCard(const Viewer& viewer, const PrintJobItem& job) {
    // Uses baseCard because a print job's file is fetched only when the user asks for it, so the
    // card has no file name or path to carry.
    return baseCard(job, NotificationType::info, NotificationCategory::flashbar,
                    label(viewer, "NotificationPrintItemReceived", "Print Item Received"),
                    viewerTranslation(viewer, ViewerTranslateType::message, "NotificationPrintJobReceived",
                                      "ZENTRA Printer print job received"),
                    {NotificationActionType::print, NotificationActionType::download, NotificationActionType::discard});
}

NotificationCard infoJobCard(const ViewerInfoJobItem& job) {
    // Both values must be present for a countdown. Otherwise the card is a plain alert whose
    // timerSeconds stays 0, and the view starts a timer only from 1 upwards.
    const bool counts = job.showTimer().has_value() && job.timerSeconds().has_value();
    auto card = baseCard(job, NotificationType::warning,
                         counts ? NotificationCategory::dynamicText : NotificationCategory::alert, job.title(),
                         job.message(), {});
    if (counts) {
        card.timerSeconds = *job.timerSeconds();
    }
    return card;
}

std::string errorText(const std::exception& error) {
    if (const auto* pluginError = dynamic_cast<const ProtocolPluginError*>(&error)) {
        return pluginError->description();
    }
    return error.what();
}

} // namespace

NotificationManager::NotificationManager()
    : NotificationManager(std::make_shared<ViewerUtility>(), std::make_shared<PdfFilePrinter>()) {}

// Neither argument may be null: clearing and printing call the printer unchecked, and the deletion
// of a fetched file calls the utility the same way.
NotificationManager::NotificationManager(std::shared_ptr<IViewerUtility> viewerUtility,
                                         std::shared_ptr<PdfFilePrinter> pdfPrinter)
    : viewerUtility(std::move(viewerUtility)), pdfPrinter(std::move(pdfPrinter)) {}

// False means the caller is on the main thread and must do the work itself. True means the work
// was passed on, and the caller must return at once or it would be done twice.
bool NotificationManager::deferToMainThread(std::function<void(NotificationManager&)> operation) {
    if (isMainThread()) {
        return false;
    }
    // Held weakly, so a posted call does not keep the manager alive and does nothing once it is
    // gone. weak_from_this needs the manager to be owned by a shared_ptr; otherwise every posted
    // call would be dropped.
    performOnMainThread([weakSelf = weak_from_this(), operation = std::move(operation)] {
        if (auto self = weakSelf.lock()) {
            operation(*self);
        }
    });
    return true;
}

void NotificationManager::configure(std::weak_ptr<IViewerManager> viewer,
                                    std::shared_ptr<IPopupWindowController> popup) {
    if (deferToMainThread([viewer, popup](NotificationManager& self) { self.configure(viewer, popup); })) {
        return;
    }
    // The viewer is locked anew at each use and may be gone by then. The popup is held strongly;
    // until it is set, jobs are kept but nothing is sent to be shown.
    viewerManager = std::move(viewer);
    popupWindowController = std::move(popup);
}

std::map<std::string, std::shared_ptr<PrintJobItem>> NotificationManager::getPrintJobItems() const {
    return printJobItems;
}

std::int64_t NotificationManager::getPrintJobCount() const {
    return static_cast<std::int64_t>(printJobItems.size());
}

// Call it after the job is in its map: the reload it starts reads the cards from there.
void NotificationManager::onNotificationAdded() {
    LOG_TRACE(logger, "onNotificationAdded received {}", hasNewNotifications);
    hasNewNotifications = true;
    if (popupWindowController) {
        // The callback holds its own reference to the popup, so the popup lives until the reload
        // has run even if configure() replaces it meanwhile.
        performOnMainThread([popup = popupWindowController] { popup->reloadNotifications(); });
    }
    // Comes after the flag is raised, so that a toolbar which asks hasNotifications() while
    // refreshing gets the new answer.
    refreshToolbar();
}

void NotificationManager::refreshToolbar() {
    if (auto viewer = viewerManager.lock()) {
        viewer->refreshToolbar();
    }
}

void NotificationManager::sendCard(const std::string& id, const NotificationCard& card) {
    if (popupWindowController) {
        popupWindowController->updateNotification(id, card);
    }
}

bool NotificationManager::hasNotifications() const {
    LOG_TRACE(logger, "hasNotifications received: {}", hasNewNotifications);
    return hasNewNotifications;
}

void NotificationManager::onNotificationShown() {
    if (deferToMainThread([](NotificationManager& self) { self.onNotificationShown(); })) {
        return;
    }
    LOG_TRACE(logger, "onNotificationShown received {}", hasNewNotifications);
    // Lowered before the refresh, for the same reason that onNotificationAdded raises it first.
    hasNewNotifications = false;
    refreshToolbar();
}

void NotificationManager::addFileJob(const std::shared_ptr<FileJobItem>& item) {
    if (deferToMainThread([item](NotificationManager& self) { self.addFileJob(item); })) {
        return;
    }
    // A job with an id already present replaces the earlier one. Its cached card must go too, or
    // the next reload would still show the earlier job.
    fileJobItems[item->id()] = item;
    cardCache.erase(item->id());
    onNotificationAdded();
}

void NotificationManager::addInfoJob(const std::shared_ptr<const ViewerInfoJobItem>& item) {
    if (deferToMainThread([item](NotificationManager& self) { self.addInfoJob(item); })) {
        return;
    }
    // No cached card to drop here: the cards of information jobs are built anew for each reload.
    infoJobItems[item->id()] = item;
    onNotificationAdded();
}

void NotificationManager::updateFileJob(const std::shared_ptr<FileJobItem>& item) {
    if (deferToMainThread([item](NotificationManager& self) { self.updateFileJob(item); })) {
        return;
    }
    // Stored before the popup is told, so a reload at any later time agrees with what was sent. An
    // unknown id is added here without raising the "new" flag.
    fileJobItems[item->id()] = item;
    cardCache.erase(item->id());
    switch (item->fileState()) {
    case ProtocolFileState::started:
        // Nothing is sent for a start; the next reload builds the card from the stored job.
        return;
    case ProtocolFileState::inProgress:
        if (popupWindowController) {
            // Just the number is sent, so frequent progress reports need no new card and no
            // translation. The cache entry is gone already, and the next reload makes a card with
            // the progress of that time.
            popupWindowController->updateNotificationProgress(item->id(), item->progress());
        }
        return;
    case ProtocolFileState::completed:
        sendCard(item->id(), completedFileCard(viewerManager.lock(), *item));
        return;
    case ProtocolFileState::failed:
        sendCard(item->id(), failedFileCard(viewerManager.lock(), *item));
        return;
    }
}

void NotificationManager::setFileNotificationAsRemoved(const std::string& notificationId) {
    if (deferToMainThread(
            [notificationId](NotificationManager& self) { self.setFileNotificationAsRemoved(notificationId); })) {
        return;
    }
    const auto found = fileJobItems.find(notificationId);
    if (found == fileJobItems.end()) {
        LOG_ERROR(logger, "Job item is nil");
        return;
    }
    auto& job = *found->second;
    // The flag stays on the job, so cards built by later reloads also say that the file was
    // removed, not only the one sent below.
    job.setIsFileRemoved(true);
    cardCache.erase(notificationId);
    if (job.fileType() != ProtocolFileType::download) {
        LOG_WARNING(logger, "Job not download type. Ignoring notification update");
        return;
    }
    sendCard(notificationId, removedFileCard(viewerManager.lock(), job));
}

// Cards come grouped by kind, print jobs first, then files, then information, and not sorted by
// time. Unchanged print and file jobs are served from the cache, which spares their translations.
std::vector<NotificationCard> NotificationManager::getAllNotificationCards() const {
    const auto viewer = viewerManager.lock();
    // One lookup tells whether the language changed since the cards kept were made.
    if (const auto language = label(viewer, "NotificationFileDownload", "File download");
        language != cardCacheLanguage) {
        // Cached cards hold translated text. When this one label reads differently than last time,
        // every cached card is dropped and made again in the new language.
        cardCache.clear();
        cardCacheLanguage = language;
    }
    const auto cached = [this](const std::string& id, const auto& make) -> const NotificationCard& {
        // Print and file jobs share this cache by id alone, so their ids must differ; with a
        // common id one job would be shown with the other's card. `make` runs on a miss only, and
        // the caller copies the card into its list at once.
        auto found = cardCache.find(id);
        if (found == cardCache.end()) {
            found = cardCache.emplace(id, make()).first;
        }
        return found->second;
    };
    std::vector<NotificationCard> cards;
    cards.reserve(printJobItems.size() + fileJobItems.size() + infoJobItems.size());
    for (const auto& entry : printJobItems) {
        cards.push_back(cached(entry.first, [&] { return printJobCard(viewer, *entry.second); }));
    }
    for (const auto& entry : fileJobItems) {
        cards.push_back(cached(entry.first, [&] { return fileJobCard(viewer, *entry.second); }));
    }
    for (const auto& [id, job] : infoJobItems) {
        // Not cached: the title and message come ready from the job, so there is no translation to
        // save.
        cards.push_back(infoJobCard(*job));
    }
    return cards;
}

void NotificationManager::removeFileJob(const std::string& id) {
    if (deferToMainThread([id](NotificationManager& self) { self.removeFileJob(id); })) {
        return;
    }
    // Forgets the job and its card but does not tell the popup; a card view on display has to be
    // taken off separately.
    fileJobItems.erase(id);
    cardCache.erase(id);
}

void NotificationManager::removeInfoJob(const std::string& id) {
    if (deferToMainThread([id](NotificationManager& self) { self.removeInfoJob(id); })) {
        return;
    }
    infoJobItems.erase(id);
    LOG_INFO(logger, "Removed info job id {}.", id);
}

void NotificationManager::removeJob(const std::string& id) {
    if (deferToMainThread([id](NotificationManager& self) { self.removeJob(id); })) {
        return;
    }
    // The id's kind is not known here, so all the maps are tried; erasing an id that is absent
    // does nothing.
    printJobItems.erase(id);
    fileJobItems.erase(id);
    cardCache.erase(id);
    infoJobItems.erase(id);
}

void NotificationManager::clearAllNotifications() {
    if (deferToMainThread([](NotificationManager& self) { self.clearAllNotifications(); })) {
        return;
    }
    printJobItems.clear();
    fileJobItems.clear();
    infoJobItems.clear();
    cardCache.clear();
    // Closed after the jobs are cleared: if the dialog still answers, the check that printFile
    // gave it no longer finds the job, and nothing is printed.
    pdfPrinter->closeDialog();
    if (popupWindowController) {
        popupWindowController->removeAllNotifications();
    }
}

void NotificationManager::addPrintJob(const std::shared_ptr<PrintJobItem>& item) {
    if (deferToMainThread([item](NotificationManager& self) { self.addPrintJob(item); })) {
        return;
    }
    auto viewer = viewerManager.lock();
    if (!viewer) {
        LOG_ERROR(logger, "ViewerManager is nil. Cannot print the job.");
        return;
    }
    // Checked when the job arrives, so a user who may not print never sees its card.
    // printerForAction asks again when the user acts on it.
    if (!viewer->getPrinterPermissions()) {
        LOG_ERROR(logger, "Print is not allowed in the User config.");
        return;
    }
    printJobItems[item->id()] = item;
    cardCache.erase(item->id());
    LOG_INFO(logger, "Adding a new print job item with resource id as {}. Current number of pending print jobs are: {}",
             item->id(), printJobItems.size());
    onNotificationAdded();
}

std::shared_ptr<Printer> NotificationManager::printerForAction() {
    auto viewer = viewerManager.lock();
    // A viewer that is gone counts as having no printer, so past the next check both pointers are
    // known to be set.
    auto printer = viewer ? viewer->getPrinter() : nullptr;
    if (!printer) {
        LOG_ERROR(logger, "ViewerManager or Printer is nil. Cannot print the job.");
        return nullptr;
    }
    if (!viewer->getPrinterPermissions()) {
        LOG_ERROR(logger, "Print is not allowed in the User config.");
        return nullptr;
    }
    return printer;
}

void NotificationManager::runPrintTask(std::function<void(Printer&, const std::weak_ptr<NotificationManager>&)> task) {
    // Looked up on the main thread, before the worker starts. Without a printer or the permission
    // the task never runs, and the reason is already logged.
    auto printer = printerForAction();
    if (!printer) {
        return;
    }
    // The printer waits for the framework: not on a thread of the global pool, which the windows' painting needs.
    FrameworkCalls::start([printer = std::move(printer), weakSelf = weak_from_this(), task = std::move(task)] {
        // The task runs on the worker and gets the manager weakly: it must not touch the job maps
        // there, but go through onMainThread for that.
        task(*printer, weakSelf);
    });
}

namespace {

// The outcome of a fetch: none when it failed (logged), else the path the printer answered, which may be none (logged).
std::optional<std::optional<std::string>> fetchPrintFile(Printer& printer, const std::string& id,
                                                         const LoggerPtr& logger) {
    std::optional<std::string> path;
    try {
        path = printer.retrieveFile(id);
    } catch (const std::exception& error) {
        // A thrown error gives an empty outer value, which callers read as "try again later": the
        // job stays.
        LOG_ERROR(logger, "Download print cannot be completed due to error {}", errorText(error));
        return std::nullopt;
    }
    if (path) {
        LOG_INFO(logger, "Print file downloaded successfully {}", *path);
    } else {
        LOG_ERROR(logger, "Print operation failed to download file path");
    }
    // Wrapped in a second optional, so even a missing path comes back as an outcome. An answer
    // without a path is thereby told apart from a failed fetch.
    return path;
}

// Deletes the fetched print file once the last holder lets go: after the print has ended on the main thread, or on
// the worker whose hand-back the quit dropped, so that no print file is left behind either way.
std::shared_ptr<void> deletedWhenReleased(std::shared_ptr<IViewerUtility> viewerUtility, QUrl url) {
    // The pointer itself is null; only the deleter matters. A shared_ptr built with a deleter runs
    // it when the last copy goes, even for a null pointer.
    return {nullptr, [viewerUtility = std::move(viewerUtility), url = std::move(url)](void*) {
                viewerUtility->deleteFile(url);
            }};
}

// False when the quit has begun: the operation is dropped.
bool onMainThread(const std::weak_ptr<NotificationManager>& weakManager,
                  std::function<void(NotificationManager&)> operation) {
    // True means the operation was posted, not that it ran: if the manager is gone by then, it
    // does nothing.
    return performOnMainThread([weakManager, operation = std::move(operation)] {
        if (auto manager = weakManager.lock()) {
            operation(*manager);
        }
    });
}

} // namespace

void NotificationManager::downloadPrintFile(const std::string& id) {
    if (deferToMainThread([id](NotificationManager& self) { self.downloadPrintFile(id); })) {
        return;
    }
    runPrintTask([id, logger = logger](Printer& printer, const std::weak_ptr<NotificationManager>& weakSelf) {
        const auto fetched = fetchPrintFile(printer, id, logger);
        // Needs a fetch without error and a path as well. In either other case the job stays, so
        // the user can ask for the download again.
        if (fetched && *fetched) {
            onMainThread(weakSelf, [id](NotificationManager& self) { self.removePrintJob(id); });
        }
    });
}

// The job stays until it has been printed: a cancelled dialog leaves its card to print again, fetched anew. While it
// is fetched, the job is under way.
void NotificationManager::print(const std::string& id) {
    if (deferToMainThread([id](NotificationManager& self) { self.print(id); })) {
        return;
    }
    // The token is begun before the worker starts and copied into the hand-back below, so the job
    // counts as under way without a gap until the main thread has taken it over or the hand-back
    // is dropped.
    runPrintTask([id, logger = logger, utility = viewerUtility, job = PrintJobsUnderWay::begin()](
                     Printer& printer, const std::weak_ptr<NotificationManager>& weakSelf) {
        const auto fetched = fetchPrintFile(printer, id, logger);
        // The fetch failed, so the job and its card stay for another attempt.
        if (!fetched) {
            return;
        }
        if (const auto& path = *fetched) {
            const auto url = QUrl::fromLocalFile(QString::fromStdString(*path));
            // The file's holder travels inside the operation. If the operation is dropped, or
            // finds the manager gone, the holder is destroyed with it and the fetched file is
            // deleted.
            const bool handedBack =
                onMainThread(weakSelf, [id, url, job, file = deletedWhenReleased(utility, url)](
                                           NotificationManager& self) { self.printFile(id, url, file); });
            if (!handedBack) {
                LOG_WARNING(logger, "A print job was lost as the client quit: its file was fetched, never printed");
            }
            return;
        }
        // The printer answered without a path, so there is nothing to print and the job is taken
        // off the list.
        onMainThread(weakSelf, [id](NotificationManager& self) { self.removePrintJob(id); });
    });
}

void NotificationManager::discardPrintFile(const std::string& id) {
    if (deferToMainThread([id](NotificationManager& self) { self.discardPrintFile(id); })) {
        return;
    }
    runPrintTask([id, logger = logger](Printer& printer, const std::weak_ptr<NotificationManager>& weakSelf) {
        try {
            // The job is forgotten only after the printer has discarded it. An error leaves it in
            // place, so it can be discarded again.
            printer.discardFile(id);
        } catch (const std::exception& error) {
            LOG_ERROR(logger, "Discard print cannot be completed due to error {}", errorText(error));
            return;
        }
        onMainThread(weakSelf, [id](NotificationManager& self) { self.removePrintJob(id); });
    });
}

void NotificationManager::removePrintJob(const std::string& id) {
    if (deferToMainThread([id](NotificationManager& self) { self.removePrintJob(id); })) {
        return;
    }
    // Changes the manager's own records only. The popup is not told here; printFile does that
    // itself after a print.
    printJobItems.erase(id);
    cardCache.erase(id);
    LOG_INFO(logger, "Removed print job id {}. Remaining number of print jobs are: {}", id, printJobItems.size());
}

void NotificationManager::printFile(const std::string& id, const QUrl& url) {
    // Takes over the file: it is deleted after the print has ended, even when the user cancelled,
    // so the caller must not need it afterwards.
    printFile(id, url, deletedWhenReleased(viewerUtility, url));
}

void NotificationManager::printFile(const std::string& id, const QUrl& url, std::shared_ptr<void> deletedFile) {
    const auto path = url.toLocalFile();
    auto viewer = viewerManager.lock();
    // Without a viewer there is no window, and the printer gets null for it.
    QWidget* window = viewer ? viewer->getStreamingWindow() : nullptr;
    const std::weak_ptr<NotificationManager> weakSelf = weak_from_this();
    // The dialog answers later: the job is printed only if it is still there then, in this session.
    const auto stillWanted = [weakSelf, id] {
        // Asks the manager at the time of the answer. A job removed or cleared while the dialog
        // was open, or a manager that is gone, gives false.
        const auto self = weakSelf.lock();
        return self && self->printJobItems.count(id) > 0;
    };
    // The file goes as soon as the print has ended, though the dialog's answer that carries this callback may be
    // held for longer; a print that never ends lets it go with its last holder.
    auto heldFile = std::make_shared<std::shared_ptr<void>>(std::move(deletedFile));
    // The result callback may be copied, and its copies share one heldFile. Emptying that releases
    // the file for all of them, whereas a holder captured directly would live on in every other
    // copy.
    pdfPrinter->print(path, window, stillWanted,
                      [weakSelf, id, logger = logger, heldFile,
                       name = path.toStdString()](PdfFilePrinter::Result result) {
                          // Released before the result is looked at, so the file goes in every
                          // outcome. The log lines below use the name captured earlier.
                          heldFile->reset();
                          switch (result) {
                          case PdfFilePrinter::Result::printed:
                              LOG_INFO(logger, "Printed {}", name);
                              break;
                          case PdfFilePrinter::Result::cancelled:
                              LOG_INFO(logger, "Printing of {} was cancelled; its job stays to print later", name);
                              break;
                          case PdfFilePrinter::Result::withdrawn:
                              LOG_INFO(logger, "{} is not printed: its job is gone or another print is asked", name);
                              break;
                          case PdfFilePrinter::Result::notPdf:
                              LOG_ERROR(logger, "Print file {} is not a PDF document; it is not printed", name);
                              break;
                          case PdfFilePrinter::Result::failed:
                              LOG_ERROR(logger, "The printer could not be opened to print {}", name);
                              break;
                          case PdfFilePrinter::Result::pageNotRendered:
                              LOG_ERROR(logger, "A page of {} could not be rendered; the print failed", name);
                              break;
                          }
                          // A job that was not printed stays in the map with its card, and
                          // printing it again fetches the file anew.
                          if (result != PdfFilePrinter::Result::printed) {
                              return;
                          }
                          if (auto self = weakSelf.lock()) {
                              self->removePrintJob(id);
                              if (self->popupWindowController) {
                                  // removePrintJob leaves the popup alone, so the printed job's
                                  // card is taken off the display here.
                                  self->popupWindowController->removeNotification(id);
                              }
                          }
                      });
}

} // namespace skyloom
