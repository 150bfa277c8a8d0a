/*
 * Abstract contract for keeping a session's print, file and information jobs and showing them as
 * notification cards. configure() links it to the viewer and the popup that displays the cards.
 * Jobs enter as shared items, while later steps such as printing, discarding or removing name a
 * job by its string id alone.
 */
#pragma once

#include "Jobs/FileJobItem.h"
#include "Jobs/PrintJobItem.h"
#include "Models/ViewerInfoJobItem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace skyloom {

class IViewerManager;
class IPopupWindowController;
// Declared with the notification cards.
struct NotificationCard;

// The session's notifications: print, file and information jobs and their cards.
class INotificationManager {
public:
    virtual ~INotificationManager() = default;

    // The viewer is held weakly: it owns the manager and the popup.
    virtual void configure(std::weak_ptr<IViewerManager> viewerManager,
                           std::shared_ptr<IPopupWindowController> popupWindowController) = 0;
    // The map is returned by value, so adding or erasing entries in it leaves the manager's own
    // collection unchanged.
    virtual std::map<std::string, std::shared_ptr<PrintJobItem>> getPrintJobItems() const = 0;
    virtual std::int64_t getPrintJobCount() const = 0;
    virtual void addPrintJob(const std::shared_ptr<PrintJobItem>& item) = 0;
    virtual void downloadPrintFile(const std::string& id) = 0;
    virtual void discardPrintFile(const std::string& id) = 0;
    virtual void print(const std::string& id) = 0;
    virtual void clearAllNotifications() = 0;
    virtual void addFileJob(const std::shared_ptr<FileJobItem>& item) = 0;
    virtual void updateFileJob(const std::shared_ptr<FileJobItem>& item) = 0;
    virtual void addInfoJob(const std::shared_ptr<const ViewerInfoJobItem>& item) = 0;
    virtual void removeInfoJob(const std::string& id) = 0;
    // NotificationCard is only forward-declared here, which is enough to declare this return type;
    // code that calls or implements it needs the full struct.
    virtual std::vector<NotificationCard> getAllNotificationCards() const = 0;
    virtual void removeFileJob(const std::string& id) = 0;
    virtual void removeJob(const std::string& id) = 0;
    virtual bool hasNotifications() const = 0;
    virtual void onNotificationShown() = 0;
    virtual void setFileNotificationAsRemoved(const std::string& notificationId) = 0;
};

} // namespace skyloom
