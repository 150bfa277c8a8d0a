#pragma once

#include "Interfaces/ISessionAlertWindowController.h"
#include "Logging/LogManager.h"
#include "Notifications/ICountdownTimerFactory.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace skyloom {

// The content of the session-alert window: the title and message, optionally followed by the time left, which
// counts down once a second and closes the window at zero. One box per alert. Main thread only.
class SessionAlertBoxViewController : public QWidget {
    Q_OBJECT

public:
    // The radius of the box's rounded corners; its window takes the same shape.
    static constexpr int cornerRadius = 10;

    explicit SessionAlertBoxViewController(std::shared_ptr<ICountdownTimerFactory> timerFactory,
                                           QWidget* parent = nullptr);
    ~SessionAlertBoxViewController() override;

    // The window controller that shows this box; held weakly, it owns the window that owns the box.
    void setDelegate(std::weak_ptr<ISessionAlertWindowController> delegate);
    const std::string& getSessionAlertText() const { return sessionAlertText; }
    void setSessionAlertText(const std::string& title, const std::string& message);
    void setSessionAlertTextWithTimer(const std::string& title, const std::string& message, std::int64_t timerSeconds);
    // One second of the countdown.
    void setSessionAlertTextDynamically();
    void updateSessionAlertText();
    void onCloseButtonClicked();
    void stopCountdown();
    bool isCountingDown() const { return timer != nullptr; }

    QLabel* messageTextField() const { return fMessageTextField; }
    QLabel* messageImage() const { return fMessageImage; }
    QToolButton* closeButton() const { return fCloseButton; }

private:
    void showText();
    void finish();

    LoggerPtr logger = LogManager::defaultLogger();
    std::shared_ptr<ICountdownTimerFactory> fTimerFactory;
    std::weak_ptr<ISessionAlertWindowController> delegate;
    std::string sessionAlertText;
    std::unique_ptr<ICountdownTimer> timer;
    std::int64_t timerSeconds = 0;
    std::string sessionAlertTitle;
    std::string sessionAlertMessage;
    QLabel* fMessageImage;
    QLabel* fMessageTextField;
    QToolButton* fCloseButton;
};

} // namespace skyloom
