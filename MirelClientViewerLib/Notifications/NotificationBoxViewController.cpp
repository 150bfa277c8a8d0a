/*
 * Shows the notification manager's cards as a scrolling list, newest on top, and carries out what
 * the user picks on them. Showing the box pulls the cards from the manager; single cards can then
 * be updated, advanced or removed by id. Two maps keyed by card id go together: subViews holds the
 * widget on screen and shownCards the data it was made from, which lets a reload skip unchanged
 * cards. Popup and manager are held weakly and arrive through configure; until then the texts are
 * the built-in defaults and no cards are loaded.
 */
#include "Notifications/NotificationBoxViewController.h"

#include "Notifications/NotificationCardView.h"
#include "Threading/MainThread.h"
#include "Windows/AddressNotice.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace skyloom {

NotificationBoxViewController::NotificationBoxViewController(std::shared_ptr<ICountdownTimerFactory> timerFactory,
                                                             std::shared_ptr<IViewerUtility> viewerUtility,
                                                             QWidget* parent)
    : QWidget(parent), fTimerFactory(std::move(timerFactory)), viewerUtility(std::move(viewerUtility)),
      fClearAllButton(new QPushButton(this)), fCloseButton(new QToolButton(this)), fScrollView(new QScrollArea(this)),
      fStack(new QWidget), fStackLayout(new QVBoxLayout(fStack)), fPlaceholder(new QLabel(fStack)),
      fTitle(new QLabel(this)) {
    // The style sheet selects the box by this object name, so the two must agree and child widgets
    // stay unaffected. A QWidget subclass paints a style sheet background only with
    // WA_StyledBackground.
    setObjectName("notificationBox");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#notificationBox { background-color: palette(window); "
                                 "border: 1px solid palette(mid); border-radius: %1px; }")
                      .arg(cornerRadius));

    QFont titleFont = fTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    fTitle->setFont(titleFont);
    fCloseButton->setText(QString(QChar(0x2715)));
    fCloseButton->setAutoRaise(true);
    // No popup is set yet, so this gives the default texts; configure and each show apply them
    // again.
    applyTexts();

    fPlaceholder->setAlignment(Qt::AlignCenter);
    fPlaceholder->setMinimumHeight(300);
    fPlaceholder->setForegroundRole(QPalette::PlaceholderText);
    fStackLayout->setContentsMargins(0, 0, 4, 0);
    fStackLayout->setSpacing(8);
    fStackLayout->addWidget(fPlaceholder);
    // The stretch stays last and takes up spare height, which keeps the cards packed at the top.
    fStackLayout->addStretch();
    // The scroll area takes ownership of fStack, which was made without a parent, and with it of
    // the cards inside.
    fScrollView->setWidget(fStack);
    fScrollView->setWidgetResizable(true);
    fScrollView->setFrameShape(QFrame::NoFrame);
    fScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* header = new QHBoxLayout;
    header->addWidget(fTitle, 1);
    header->addWidget(fClearAllButton);
    header->addWidget(fCloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 10, 12);
    layout->setSpacing(8);
    layout->addLayout(header);
    layout->addWidget(fScrollView, 1);

    connect(fClearAllButton, &QPushButton::clicked, this, [this] { onClearAllButtonClicked(); });
    connect(fCloseButton, &QToolButton::clicked, this, [this] { onCloseButtonClicked(); });
    LOG_DEBUG(logger, "Notification box view loaded successfully");
}

NotificationBoxViewController::~NotificationBoxViewController() = default;

// Applies the texts at once, because the popup is also the source of translations.
void NotificationBoxViewController::configure(std::weak_ptr<IPopupWindowController> popup,
                                              std::weak_ptr<INotificationManager> manager) {
    delegate = std::move(popup);
    notificationManager = std::move(manager);
    applyTexts();
}

std::string NotificationBoxViewController::translate(const std::string& key, const std::string& defaultText) const {
    const auto popup = delegate.lock();
    return popup ? popup->translate(key, defaultText) : defaultText;
}

// Returns true when at least one of the four texts changed, which showEvent takes as the sign that
// the cards need remaking too.
bool NotificationBoxViewController::applyTexts() {
    const QStringList before{fTitle->text(), fClearAllButton->text(), fCloseButton->toolTip(), fPlaceholder->text()};
    fTitle->setText(QString::fromStdString(translate("Notifications", "Notifications")));
    fClearAllButton->setText(QString::fromStdString(translate("NotificationsClearAll", "Clear all")));
    fCloseButton->setToolTip(QString::fromStdString(translate("Close", "Close")));
    fPlaceholder->setText(QString::fromStdString(translate("NotificationsNone", "No notifications")));
    return before !=
           QStringList{fTitle->text(), fClearAllButton->text(), fCloseButton->toolTip(), fPlaceholder->text()};
}

void NotificationBoxViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The viewer may get its translating delegate after the box was made, and the language may have changed: the
    // cards' own buttons are then made again in it.
    reloadNotificationCards(applyTexts());
    // Cards that the reload left alone would otherwise still show their age from an earlier time.
    for (const auto& [id, view] : subViews) {
        view->showTimeSince(shownCards[id].timestamp);
    }
}

// Makes the view and records its data, but leaves placing it in the layout and in subViews to the
// caller.
NotificationCardView* NotificationBoxViewController::makeCardView(const NotificationCard& card) {
    auto* view = new NotificationCardView(
        fTimerFactory, [this](const std::string& key, const std::string& text) { return translate(key, text); },
        fStack);
    view->configure(card);
    view->setDelegate(this);
    shownCards[card.id] = card;
    return view;
}

void NotificationBoxViewController::dropCardView(NotificationCardView* view) {
    // A dropped card must not count down on: its dismissal would hit whatever card then has its id.
    view->stopCountdown();
    // The view lives on until the event loop deletes it; without a delegate it can no longer
    // report actions to this box. Both maps are left to the caller.
    view->setDelegate(nullptr);
    view->hide();
    fStackLayout->removeWidget(view);
    // Later: the view may be the one reporting the action that drops it.
    view->deleteLater();
}

void NotificationBoxViewController::replaceCardView(NotificationCardView* old, NotificationCardView* replacement) {
    // Read the position before dropping: once the old view has left the layout its index is gone.
    const int index = fStackLayout->indexOf(old);
    dropCardView(old);
    fStackLayout->insertWidget(index, replacement);
    subViews[replacement->notificationId()] = replacement;
}

// Adds new cards and replaces changed ones in place; it does not remove views whose card the
// manager no longer lists. With replaceAll even equal cards are remade, except those of
// dynamicText.
void NotificationBoxViewController::reloadNotificationCards(bool replaceAll) {
    auto manager = notificationManager.lock();
    if (!manager) {
        return;
    }
    auto cards = manager->getAllNotificationCards();
    // Oldest first, because each new card is inserted at index 0: timestamps 10, 20, 30 end up as
    // 30, 20, 10 from the top.
    std::stable_sort(cards.begin(), cards.end(),
                     [](const NotificationCard& a, const NotificationCard& b) { return a.timestamp < b.timestamp; });
    for (const auto& card : cards) {
        const auto shown = subViews.find(card.id);
        if (shown != subViews.end() && card.category == NotificationCategory::dynamicText) {
            // Keep the running countdown; the cards after it are handled all the same.
            continue;
        }
        if (shown != subViews.end() && !replaceAll && shownCards[card.id] == card) {
            continue;
        }
        auto* view = makeCardView(card);
        if (shown != subViews.end()) {
            replaceCardView(shown->second, view);
            continue;
        }
        fStackLayout->insertWidget(0, view);
        subViews[card.id] = view;
    }
    updatePlaceholder();
    performOnMainThread([scroll = fScrollView] { scroll->verticalScrollBar()->setValue(0); });
}

// An id that is not shown is ignored. The card should carry the same id, since the replacement is
// filed under the id its view reports.
void NotificationBoxViewController::updateNotificationCard(const std::string& id, const NotificationCard& card) {
    const auto shown = subViews.find(id);
    if (shown == subViews.end()) {
        return;
    }
    replaceCardView(shown->second, makeCardView(card));
}

// Goes straight to the view, without remaking it or touching the copy in shownCards.
void NotificationBoxViewController::updateNotificationProgress(const std::string& id, double progress) {
    const auto shown = subViews.find(id);
    if (shown != subViews.end()) {
        shown->second->updateProgress(progress);
    }
}

void NotificationBoxViewController::removeNotificationCard(const std::string& id) {
    const auto shown = subViews.find(id);
    if (shown != subViews.end()) {
        dropCardView(shown->second);
        subViews.erase(shown);
        shownCards.erase(id);
    }
    // The job is removed even when no view was shown for it.
    if (auto manager = notificationManager.lock()) {
        manager->removeJob(id);
    }
    updatePlaceholder();
}

void NotificationBoxViewController::removeAllNotificationCards() {
    // Iterate over a copy: each removal erases from subViews, which would invalidate both the loop
    // and the id passed by reference.
    const auto shown = subViews;
    for (const auto& [id, view] : shown) {
        removeNotificationCard(id);
    }
}

void NotificationBoxViewController::onClearAllButtonClicked() {
    LOG_DEBUG(logger, "Cleared all notifications");
    removeAllNotificationCards();
}

void NotificationBoxViewController::onCloseButtonClicked() {
    LOG_DEBUG(logger, "Notification box close button selected");
    if (auto popup = delegate.lock()) {
        popup->close();
    }
}

// Opens the card's file, or with reveal shows it in the file manager.
void NotificationBoxViewController::openDownloadedFile(NotificationCardView* cardView, const std::string& id,
                                                       bool reveal) {
    const auto& path = cardView->localFilePath();
    if (path.empty()) {
        LOG_WARNING(logger, "No local file is known for notification {}", id);
        return;
    }
    const auto url = QUrl::fromLocalFile(QString::fromStdString(path));
    // Only an existing file is refused here. A file that is gone goes on to the utility, whose
    // "missing" answer marks the card as removed; an existing file outside the folders would get
    // the same answer and be marked wrongly.
    if (QFileInfo::exists(url.toLocalFile()) && !viewerUtility->isInOwnFolders(url)) {
        LOG_WARNING(logger, "Not opening {}: it is outside the download and temporary folders", path);
        return;
    }
    const auto result = reveal ? viewerUtility->openFolder(url) : viewerUtility->open(url);
    if (result == IViewerUtility::OpenResult::notTaken) {
        // No application is set up to open it: the user is told where the file is, to open it by hand.
        const auto shownPath = reveal ? QFileInfo(url.toLocalFile()).absolutePath() : url.toLocalFile();
        // The path is filled in after translation, so a translated text can place {0} where it
        // likes.
        AddressNotice::show(
            QString::fromStdString(translate("FileNotOpenedTitle", "No application opened")),
            QString::fromStdString(
                translate("FileNotOpenedMessage",
                          "No application on this computer could open it. You can find it here:\n\n{0}"))
                .replace(QStringLiteral("{0}"), shownPath));
        return;
    }
    if (result == IViewerUtility::OpenResult::missing) {
        if (auto manager = notificationManager.lock()) {
            manager->setFileNotificationAsRemoved(id);
        }
    }
}

// Cases that return keep the card; those that break fall through to its removal at the end.
void NotificationBoxViewController::onNotificationAction(NotificationCardView* cardView, const std::string& id,
                                                         NotificationActionType action) {
    auto manager = notificationManager.lock();
    switch (action) {
    case NotificationActionType::openFile:
        openDownloadedFile(cardView, id, false);
        return;
    case NotificationActionType::openInFolder:
        openDownloadedFile(cardView, id, true);
        return;
    case NotificationActionType::preview:
        return;
    case NotificationActionType::download:
        if (manager) {
            // Asked before the removal below, which also takes the job out of the manager.
            manager->downloadPrintFile(id);
        }
        break;
    case NotificationActionType::print:
        // The card stays until the job is printed: a cancelled print dialog leaves it to print again.
        if (manager) {
            manager->print(id);
        }
        return;
    case NotificationActionType::discard:
        if (manager) {
            manager->discardPrintFile(id);
        }
        break;
    case NotificationActionType::dismiss:
        break;
    }
    removeNotificationCard(id);
}

// Lists the cards from top to bottom. The cast skips the placeholder, and the stretch too, as its
// widget is null.
std::vector<NotificationCardView*> NotificationBoxViewController::cardViews() const {
    std::vector<NotificationCardView*> views;
    for (int index = 0; index < fStackLayout->count(); ++index) {
        if (auto* view = qobject_cast<NotificationCardView*>(fStackLayout->itemAt(index)->widget())) {
            views.push_back(view);
        }
    }
    return views;
}

// Needed after each change in the number of subViews; replacing a view in place leaves it
// unchanged.
void NotificationBoxViewController::updatePlaceholder() {
    fPlaceholder->setVisible(subViews.empty());
}

} // namespace skyloom
