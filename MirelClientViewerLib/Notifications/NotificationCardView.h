#pragma once

#include "Logging/LogManager.h"
#include "Notifications/ICountdownTimerFactory.h"
#include "Notifications/NotificationCard.h"
#include "Notifications/NotificationCardViewDelegate.h"
#include "Viewer/ViewerTranslation.h"

#include <QFrame>

class QComboBox;
class QLabel;
class QProgressBar;
class QToolButton;

namespace skyloom {

// Draws one notification card: icon, title, message, how long ago, and by category a progress bar, a drop-down of
// actions or the alert colours. A card with a countdown shows the time left after its message and dismisses
// itself at the end. Every choice goes to the delegate as an action on the card's id; the view does no file or job
// work. Its countdown stops when the card is closed or dropped, so a replaced card never dismisses a newer one.
// Main thread only.
class NotificationCardView : public QFrame {
    Q_OBJECT

public:
    // `lookup` gives the card's own labels (actions, how long ago) in the user's language.
    explicit NotificationCardView(std::shared_ptr<ICountdownTimerFactory> timerFactory, ViewerLabelLookup lookup = {},
                                  QWidget* parent = nullptr);
    ~NotificationCardView() override;

    void configure(const NotificationCard& card);
    // Says how long ago the card's time was, as of now.
    void showTimeSince(JobItem::Timestamp timestamp);
    // Shows the percentage on the bar and, rounded to whole percent, on the label.
    void updateProgress(double value);
    void setNotificationTextWithTimer(const std::string& title, const std::string& message, std::int64_t timerSeconds);
    // One second of the countdown.
    void setNotificationTextDynamically();
    void stopCountdown();

    // The card's delegate; the notification box, which owns its card views and so outlives them.
    void setDelegate(NotificationCardViewDelegate* delegate) { fDelegate = delegate; }
    const std::string& notificationId() const { return fNotificationId; }
    // The last part of the card's file name.
    const std::string& fileName() const { return fFileName; }
    // Where the downloaded file was written locally; empty when unknown.
    const std::string& localFilePath() const { return fLocalFilePath; }
    bool isCountingDown() const { return fTimer != nullptr; }
    double progressValue() const { return fProgressValue; }

    QLabel* titleLabel() const { return fTitleLabel; }
    QLabel* messageLabel() const { return fMessageLabel; }
    // Where a finished download went; hidden on other cards.
    QLabel* locationLabel() const { return fLocationLabel; }
    QLabel* timestampLabel() const { return fTimestampLabel; }
    QLabel* imageLabel() const { return fImageLabel; }
    QComboBox* actionDropdown() const { return fActionDropdown; }
    QToolButton* closeButton() const { return fCloseButton; }
    QFrame* cardBox() const { return fCardBox; }
    QProgressBar* progressBar() const { return fProgressBar; }
    QLabel* progressLabel() const { return fProgressLabel; }

private:
    std::string translate(const std::string& key, const std::string& defaultText) const;
    std::string actionTitle(NotificationActionType action) const;
    void closeButtonClicked();
    void onActionChosen(int index);
    void report(NotificationActionType action);
    void setBoxColors(const QColor& fill, const QColor& border);
    void showLocation(const NotificationCard& card);

    LoggerPtr logger = LogManager::defaultLogger();
    ViewerLabelLookup fTranslate;
    std::shared_ptr<ICountdownTimerFactory> fTimerFactory;
    QFrame* fCardBox;
    QLabel* fImageLabel;
    QLabel* fTitleLabel;
    QLabel* fTimestampLabel;
    QToolButton* fCloseButton;
    QLabel* fMessageLabel;
    QLabel* fLocationLabel;
    QProgressBar* fProgressBar;
    QLabel* fProgressLabel;
    QComboBox* fActionDropdown;
    std::string fNotificationText;
    std::unique_ptr<ICountdownTimer> fTimer;
    std::int64_t fTimerSeconds = 0;
    std::string fNotificationId;
    std::string fFileName;
    std::string fLocalFilePath;
    double fProgressValue = 0;
    NotificationCardViewDelegate* fDelegate = nullptr;
};

} // namespace skyloom
