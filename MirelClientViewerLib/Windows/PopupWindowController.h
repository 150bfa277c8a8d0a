#pragma once

#include "Interfaces/IPopupWindowController.h"
#include "Logging/LogManager.h"
#include "Windows/WindowModalQuestion.h"

#include <QPointer>
#include <QSize>

#include <functional>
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
    void showConfirmAlert(const std::string& title, const std::string& message,
                          std::function<void(bool confirmed)> answered) override;
    void askLeaveSession(const ViewerLeaveSessionQuestion& question, const std::string& message,
                         std::function<void(ViewerLeaveSessionChoice)> answered) override;
    void closeQuestion() override;
    void reloadNotifications() override;
    void removeNotification(const std::string& id) override;
    void removeAllNotifications() override;
    void updateNotification(const std::string& id, const NotificationCard& card) override;
    void updateNotificationProgress(const std::string& id, double progress) override;
    std::string translate(const std::string& key, const std::string& defaultText) const override;

    // The kept question, for tests that answer it; null before the first question.
    QMessageBox* confirmAlert() const { return fQuestion ? &fQuestion->box() : nullptr; }

private:
    // The box, made on the first call; null without a box factory.
    NotificationBoxViewController* box();
    // The kept question with the message and no buttons, over the session's streaming window; a question still open
    // is refused first.
    QMessageBox& freshQuestion(const std::string& message);
    // Over the session's streaming window, if there is one. A question refused since a later one took its place
    // hears no button chosen; one closed since its session ended hears that.
    void open(WindowModalQuestion::Answer answer);
    QWidget* streamingWindow() const;

    LoggerPtr logger = LogManager::defaultLogger();
    std::weak_ptr<IViewerManager> viewerManager;
    std::weak_ptr<INotificationManager> notificationManager;
    std::shared_ptr<INotificationBoxViewControllerFactory> notificationViewControllerFactory;
    std::unique_ptr<WindowModalQuestion> fQuestion;
    // Also deleted with the streaming window once attached to it.
    QPointer<FloatingWindow> fWindow;
};

} // namespace skyloom
