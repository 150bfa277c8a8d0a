#pragma once

#include "Interfaces/INotificationManager.h"
#include "Logging/LogManager.h"
#include "Notifications/IViewerUtility.h"
#include "Notifications/NotificationCard.h"
#include "Notifications/PdfFilePrinter.h"
#include "Plugins/Printer.h"

#include <QUrl>

#include <functional>

namespace skyloom {

// Keeps the session's print, file and information jobs, builds their cards on demand, tells the popup about new
// and changed jobs, and keeps the flag behind the toolbar's notification badge. It also carries out the choices of
// a print card: fetch and print, fetch only, or drop the printed file.
//
// Threads: confined to the main thread. Operations called on another thread (transfer progress, the print tasks'
// results) move there first and return at once; the queries belong on the main thread. Fetching and dropping
// printed files runs on the shared thread pool and comes back to the main thread with its result.
class NotificationManager : public INotificationManager, public std::enable_shared_from_this<NotificationManager> {
public:
    NotificationManager();
    NotificationManager(std::shared_ptr<IViewerUtility> viewerUtility, std::shared_ptr<PdfFilePrinter> pdfPrinter);

    void configure(std::weak_ptr<IViewerManager> viewerManager,
                   std::shared_ptr<IPopupWindowController> popupWindowController) override;
    std::map<std::string, std::shared_ptr<PrintJobItem>> getPrintJobItems() const override;
    std::int64_t getPrintJobCount() const override;
    void addPrintJob(const std::shared_ptr<PrintJobItem>& item) override;
    void downloadPrintFile(const std::string& id) override;
    void discardPrintFile(const std::string& id) override;
    void print(const std::string& id) override;
    void clearAllNotifications() override;
    void addFileJob(const std::shared_ptr<FileJobItem>& item) override;
    void updateFileJob(const std::shared_ptr<FileJobItem>& item) override;
    void addInfoJob(const std::shared_ptr<const ViewerInfoJobItem>& item) override;
    void removeInfoJob(const std::string& id) override;
    std::vector<NotificationCard> getAllNotificationCards() const override;
    void removeFileJob(const std::string& id) override;
    void removeJob(const std::string& id) override;
    bool hasNotifications() const override;
    void onNotificationShown() override;
    void setFileNotificationAsRemoved(const std::string& notificationId) override;

    void onNotificationAdded();
    void removePrintJob(const std::string& id);
    // Prints a fetched print file of the job and deletes it once the print has ended, whether printed, cancelled,
    // refused as no PDF document or failed. Only a printed job leaves, with its card. The pages are rendered off the
    // main thread.
    void printFile(const std::string& id, const QUrl& url);

private:
    // True when the operation was handed to the main thread because the caller is elsewhere.
    bool deferToMainThread(std::function<void(NotificationManager&)> operation);
    // The printer when the viewer, its printer and the user's permission are there; null after the error log.
    std::shared_ptr<Printer> printerForAction();
    void runPrintTask(std::function<void(Printer&, const std::weak_ptr<NotificationManager>&)> task);
    // The same with the file's deletion held: it comes when the print's last holder lets go.
    void printFile(const std::string& id, const QUrl& url, std::shared_ptr<void> deletedFile);
    void sendCard(const std::string& id, const NotificationCard& card);
    void refreshToolbar();

    LoggerPtr logger = LogManager::defaultLogger();
    std::map<std::string, std::shared_ptr<PrintJobItem>> printJobItems;
    std::map<std::string, std::shared_ptr<FileJobItem>> fileJobItems;
    std::map<std::string, std::shared_ptr<const ViewerInfoJobItem>> infoJobItems;
    std::weak_ptr<IViewerManager> viewerManager;
    std::shared_ptr<IViewerUtility> viewerUtility;
    std::shared_ptr<PdfFilePrinter> pdfPrinter;
    std::shared_ptr<IPopupWindowController> popupWindowController;
    bool hasNewNotifications = false;
    // The file and print jobs' cards as last made, by id, and the language they were made in: a box that shows
    // a thousand cards asks for all of them at every job added. A job that changes drops its card.
    mutable std::map<std::string, NotificationCard> cardCache;
    mutable std::string cardCacheLanguage;
};

} // namespace skyloom
