/*
 * Mocks the popup window so that tests can check what would be shown and play the user's answer,
 * without opening a window. Questions take a callback that the mock does not run by itself.
 */
#pragma once

#include "Interfaces/IPopupWindowController.h"
#include "Notifications/NotificationCard.h"

#include <gmock/gmock.h>

namespace skyloom {

class MockPopupWindowController : public IPopupWindowController {
public:
    // Without an expectation a label keeps its English default.
    MockPopupWindowController() {
        // Without this the default would be an empty string. translate("key", "Cancel") now
        // returns "Cancel", and an action that a test sets later takes precedence.
        ON_CALL(*this, translate).WillByDefault([](const std::string&, const std::string& text) { return text; });
    }

    MOCK_METHOD(void, configure,
                (std::weak_ptr<IViewerManager>, std::weak_ptr<INotificationManager>,
                 std::shared_ptr<INotificationBoxViewControllerFactory>),
                (override));
    MOCK_METHOD(QWidget*, getWindow, (), (const, override));
    MOCK_METHOD(void, show, (), (override));
    MOCK_METHOD(void, close, (), (override));
    // To simulate an answer, a test gives an action that calls the passed function with true or
    // false; otherwise the caller goes on waiting.
    MOCK_METHOD(void, showConfirmAlert, (const std::string&, const std::string&, std::function<void(bool)>),
                (override));
    // The choice likewise arrives through the callback, and closeQuestion does not trigger it.
    MOCK_METHOD(void, askLeaveSession,
                (const ViewerLeaveSessionQuestion&, const std::string&, std::function<void(ViewerLeaveSessionChoice)>),
                (override));
    MOCK_METHOD(void, closeQuestion, (), (override));
    MOCK_METHOD(void, reloadNotifications, (), (override));
    MOCK_METHOD(void, removeNotification, (const std::string&), (override));
    MOCK_METHOD(void, removeAllNotifications, (), (override));
    MOCK_METHOD(void, updateNotification, (const std::string&, const NotificationCard&), (override));
    MOCK_METHOD(void, updateNotificationProgress, (const std::string&, double), (override));
    MOCK_METHOD(std::string, translate, (const std::string&, const std::string&), (const, override));
};

} // namespace skyloom
