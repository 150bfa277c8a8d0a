/*
 * Lets tests check what is sent to the notification manager and decide what it reports back. Added
 * jobs are not kept, so the queries for jobs, counts and cards answer with empty or zero values
 * until a test sets them.
 */
#pragma once

#include "Interfaces/INotificationManager.h"
#include "Notifications/NotificationCard.h"

#include <gmock/gmock.h>

namespace skyloom {

class MockNotificationManager : public INotificationManager {
public:
    using PrintJobs = std::map<std::string, std::shared_ptr<PrintJobItem>>;

    MOCK_METHOD(void, configure, (std::weak_ptr<IViewerManager>, std::shared_ptr<IPopupWindowController>), (override));
    // The return type goes through an alias because the comma in std::map would otherwise split
    // the macro's arguments.
    MOCK_METHOD(PrintJobs, getPrintJobItems, (), (const, override));
    // Not derived from getPrintJobItems; set both when a test needs them to agree.
    MOCK_METHOD(std::int64_t, getPrintJobCount, (), (const, override));
    MOCK_METHOD(void, addPrintJob, (const std::shared_ptr<PrintJobItem>&), (override));
    MOCK_METHOD(void, downloadPrintFile, (const std::string&), (override));
    MOCK_METHOD(void, discardPrintFile, (const std::string&), (override));
    MOCK_METHOD(void, print, (const std::string&), (override));
    MOCK_METHOD(void, clearAllNotifications, (), (override));
    MOCK_METHOD(void, addFileJob, (const std::shared_ptr<FileJobItem>&), (override));
    MOCK_METHOD(void, updateFileJob, (const std::shared_ptr<FileJobItem>&), (override));
    MOCK_METHOD(void, addInfoJob, (const std::shared_ptr<const ViewerInfoJobItem>&), (override));
    MOCK_METHOD(void, removeInfoJob, (const std::string&), (override));
    MOCK_METHOD(std::vector<NotificationCard>, getAllNotificationCards, (), (const, override));
    // Distinct from removeJob and removeInfoJob, although they all take one string, so the
    // expectation must name the exact method.
    MOCK_METHOD(void, removeFileJob, (const std::string&), (override));
    MOCK_METHOD(void, removeJob, (const std::string&), (override));
    MOCK_METHOD(bool, hasNotifications, (), (const, override));
    MOCK_METHOD(void, onNotificationShown, (), (override));
    MOCK_METHOD(void, setFileNotificationAsRemoved, (const std::string&), (override));
};

} // namespace skyloom
