#pragma once

#include "Interfaces/IPopupWindowController.h"
#include "Logging/LogManager.h"

#include <QPointer>
#include <QSize>

#include <memory>

class QMessageBox;

namespace skyloom {

class FloatingWindow;
class NotificationBoxViewController;

// The notification popup over the streaming window, hosting the notification box, the question before the
// session is ended and the one before a running session is left. Main thread only, except the end-session
// question, which any thread may ask (it runs on the main thread and the caller waits).
class PopupWindowController : public IPopupWindowController,
                              public std::enable_shared_from_this<PopupWindowController> {
public:
    static constexpr const char* YesLabel = "Yes";
    static constexpr const char* CancelLabel = "Cancel";

    PopupWindowController();
    ~PopupWindowController() override;

    void configure(std::weak_ptr<IViewerManager> delegate, std::weak_ptr<INotificationManager> notificationManager,
                   std::shared_ptr<INotificationBoxViewControllerFactory> notificationViewControllerFactory) override;
    QWidget* getWindow() const override;
    void show() override;
    void close() override;
    bool showConfirmAlert(const std::string& title, const std::string& message) override;
    ViewerLeaveSessionChoice askLeaveSession(const ViewerLeaveSessionQuestion& question,
                                             const std::string& message) override;
    void reloadNotifications() override;
    void removeNotification(const std::string& id) override;
    void removeAllNotifications() override;
    void updateNotification(const std::string& id, const NotificationCard& card) override;
    void updateNotificationProgress(const std::string& id, double progress) override;
    std::string translate(const std::string& key, const std::string& defaultText) const override;

    // The kept question, for tests that answer it; null before the first question.
    QMessageBox* confirmAlert() const { return fConfirmAlert.get(); }

private:
    // The box, made on the first call; null without a box factory.
    NotificationBoxViewController* box();
    bool askConfirmation(const std::string& message);
    // The kept question with the message and no buttons, over the session's streaming window.
    QMessageBox& freshQuestion(const std::string& message);

    LoggerPtr logger = LogManager::defaultLogger();
    std::weak_ptr<IViewerManager> viewerManager;
    std::weak_ptr<INotificationManager> notificationManager;
    std::shared_ptr<INotificationBoxViewControllerFactory> notificationViewControllerFactory;
    std::unique_ptr<QMessageBox> fConfirmAlert;
    // Also deleted with the streaming window once attached to it.
    QPointer<FloatingWindow> fWindow;
};

} // namespace skyloom
