#pragma once

#include "Models/ViewerLeaveSessionChoice.h"
#include "Models/ViewerLeaveSessionQuestion.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace skyloom {

class IViewerManager;
class INotificationManager;
// Declared with the notification box and cards.
class INotificationBoxViewControllerFactory;
struct NotificationCard;

// The notification popup over the streaming window, which also asks the
// user's confirmations. Main thread only.
class IPopupWindowController {
public:
    virtual ~IPopupWindowController() = default;

    // The viewer and the notification manager are held weakly: the viewer owns
    // all three.
    virtual void
    configure(std::weak_ptr<IViewerManager> delegate, std::weak_ptr<INotificationManager> notificationManager,
              std::shared_ptr<INotificationBoxViewControllerFactory> notificationViewControllerFactory) = 0;
    // The popup window. Owned by the controller.
    virtual QWidget* getWindow() const = 0;
    virtual void show() = 0;
    virtual void close() = 0;
    // The questions are window-modal over the streaming window and return at once; `answered` runs once, on the
    // main thread, when the user answers, when a later question takes the place of this one (a refusal), or when
    // closeQuestion() closes it.
    // A question showing only the message; true when the user said yes.
    virtual void showConfirmAlert(const std::string& title, const std::string& message,
                                  std::function<void(bool confirmed)> answered) = 0;
    // A question whether to end the running session, disconnect from it or stay; noSession only when closed by
    // closeQuestion().
    virtual void askLeaveSession(const ViewerLeaveSessionQuestion& question, const std::string& message,
                                 std::function<void(ViewerLeaveSessionChoice)> answered) = 0;
    // Closes the open question, if any, since its session ended: it hears no or noSession.
    virtual void closeQuestion() = 0;
    virtual void reloadNotifications() = 0;
    virtual void removeNotification(const std::string& id) = 0;
    virtual void removeAllNotifications() = 0;
    virtual void updateNotification(const std::string& id, const NotificationCard& card) = 0;
    virtual void updateNotificationProgress(const std::string& id, double progress) = 0;
    // A label of the popup and its notifications in the user's language, or the English default.
    virtual std::string translate(const std::string& key, const std::string& defaultText) const = 0;
};

} // namespace skyloom
