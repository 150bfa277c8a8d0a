#pragma once

#include "Interfaces/INotificationManager.h"
#include "Interfaces/IPopupWindowController.h"
#include "Logging/LogManager.h"
#include "Notifications/ICountdownTimerFactory.h"
#include "Notifications/IViewerUtility.h"
#include "Notifications/NotificationCard.h"
#include "Notifications/NotificationCardViewDelegate.h"

#include <QWidget>

#include <map>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace skyloom {

class NotificationCardView;

// The panel of the notification popup: a scrolling stack of cards, newest new card on top, with "Clear all" and a
// close button. It asks the manager for the cards, keeps one card view per notification id, and carries out what
// the user picks on a card through the manager and the file utility. A downloaded file is opened where the
// transfer wrote it, and only inside the client's own folders. Main thread only.
class NotificationBoxViewController : public QWidget, public NotificationCardViewDelegate {
    Q_OBJECT

public:
    // The radius of the box's rounded corners; its window takes the same shape.
    static constexpr int cornerRadius = 10;

    NotificationBoxViewController(std::shared_ptr<ICountdownTimerFactory> timerFactory,
                                  std::shared_ptr<IViewerUtility> viewerUtility, QWidget* parent = nullptr);
    ~NotificationBoxViewController() override;

    // Both are held weakly: the viewer owns the popup, the manager and, through the popup, this box.
    void configure(std::weak_ptr<IPopupWindowController> delegate,
                   std::weak_ptr<INotificationManager> notificationManager);
    void updateNotificationCard(const std::string& id, const NotificationCard& card);
    // Shows the manager's cards: adds the new ones and replaces those that changed, or all of them when told to.
    void reloadNotificationCards(bool replaceAll = false);
    void removeAllNotificationCards();
    void updateNotificationProgress(const std::string& id, double progress);
    void onNotificationAction(NotificationCardView* cardView, const std::string& id,
                              NotificationActionType action) override;
    void removeNotificationCard(const std::string& id);

    // The card views from the top of the stack down.
    std::vector<NotificationCardView*> cardViews() const;
    QPushButton* clearAllButton() const { return fClearAllButton; }
    QToolButton* closeButton() const { return fCloseButton; }
    QScrollArea* scrollView() const { return fScrollView; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    NotificationCardView* makeCardView(const NotificationCard& card);
    void replaceCardView(NotificationCardView* old, NotificationCardView* replacement);
    void dropCardView(NotificationCardView* view);
    void openDownloadedFile(NotificationCardView* cardView, const std::string& id, bool reveal);
    void onClearAllButtonClicked();
    void onCloseButtonClicked();
    void updatePlaceholder();
    // A label in the user's language, through the popup; the English default without one.
    std::string translate(const std::string& key, const std::string& defaultText) const;
    // Whether any text changed, as it does when the language changed.
    bool applyTexts();

    LoggerPtr logger = LogManager::defaultLogger();
    std::shared_ptr<ICountdownTimerFactory> fTimerFactory;
    std::shared_ptr<IViewerUtility> viewerUtility;
    std::weak_ptr<IPopupWindowController> delegate;
    std::weak_ptr<INotificationManager> notificationManager;
    std::map<std::string, NotificationCardView*> subViews;
    // What each card view shows, by id: a reload replaces only the views whose card changed.
    std::map<std::string, NotificationCard> shownCards;
    QPushButton* fClearAllButton;
    QToolButton* fCloseButton;
    QScrollArea* fScrollView;
    QWidget* fStack;
    QVBoxLayout* fStackLayout;
    QLabel* fPlaceholder;
    QLabel* fTitle;
};

} // namespace skyloom
