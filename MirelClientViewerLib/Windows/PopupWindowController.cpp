#include "Windows/PopupWindowController.h"

#include "Interfaces/INotificationManager.h"
#include "Interfaces/IViewerManager.h"
#include "Notifications/INotificationBoxViewControllerFactory.h"
#include "Notifications/NotificationBoxViewController.h"
#include "Viewer/ViewerTranslation.h"
#include "Windows/FloatingWindow.h"
#include "Windows/EscapeCloses.h"
#include "Windows/TransientParent.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace skyloom {

namespace {

// Wide enough for a card's texts and high enough for three cards under the heading.
const QSize kNotificationContentSize(650, 420);
constexpr int kPopupAlertMinimumWidth = 450;

} // namespace

PopupWindowController::PopupWindowController()
    : fWindow(new FloatingWindow(kNotificationContentSize, NotificationBoxViewController::cornerRadius)) {
    EscapeCloses::install(fWindow.data());
}

PopupWindowController::~PopupWindowController() {
    delete fWindow.data();
}

void PopupWindowController::configure(std::weak_ptr<IViewerManager> delegate,
                                      std::weak_ptr<INotificationManager> manager,
                                      std::shared_ptr<INotificationBoxViewControllerFactory> factory) {
    viewerManager = std::move(delegate);
    notificationManager = std::move(manager);
    notificationViewControllerFactory = std::move(factory);
    if (!notificationViewControllerFactory) {
        LOG_ERROR(logger, "Notification window cannot be shown since NotificationBoxViewControllerFactory is not set");
    }
}

QWidget* PopupWindowController::getWindow() const {
    return fWindow.data();
}

void PopupWindowController::show() {
    if (!fWindow) {
        LOG_ERROR(logger, "Popup window cannot be show since it is not initialized");
        return;
    }
    box();
    if (auto viewer = viewerManager.lock()) {
        if (auto* streamingWindow = viewer->getStreamingWindow()) {
            TransientParent::set(*fWindow, streamingWindow);
        }
        viewer->centerOnStreamingWindow(fWindow.data(), false);
    }
    if (auto manager = notificationManager.lock()) {
        manager->onNotificationShown();
    }
}

void PopupWindowController::close() {
    if (fWindow) {
        fWindow->close();
    }
}

// Made when first needed rather than with the viewer at start, where its widgets delayed the main window by a few
// milliseconds although many sessions never show a notification.
NotificationBoxViewController* PopupWindowController::box() {
    if (!fWindow) {
        return nullptr;
    }
    if (!fWindow->content() && notificationViewControllerFactory) {
        auto made = notificationViewControllerFactory->createViewController();
        made->configure(weak_from_this(), notificationManager);
        fWindow->setContent(made.release());
    }
    return qobject_cast<NotificationBoxViewController*>(fWindow->content());
}

void PopupWindowController::reloadNotifications() {
    if (auto* content = box()) {
        content->reloadNotificationCards();
    }
}

void PopupWindowController::removeNotification(const std::string& id) {
    if (auto* content = box()) {
        content->removeNotificationCard(id);
    }
}

// A box not made yet shows no card, so it is not made to remove none: every session's start clears the cards.
void PopupWindowController::removeAllNotifications() {
    if (auto* content = fWindow ? qobject_cast<NotificationBoxViewController*>(fWindow->content()) : nullptr) {
        content->removeAllNotificationCards();
    }
}

void PopupWindowController::updateNotification(const std::string& id, const NotificationCard& card) {
    if (auto* content = box()) {
        content->updateNotificationCard(id, card);
    }
}

void PopupWindowController::updateNotificationProgress(const std::string& id, double progress) {
    if (auto* content = box()) {
        content->updateNotificationProgress(id, progress);
    }
}

std::string PopupWindowController::translate(const std::string& key, const std::string& defaultText) const {
    return viewerTranslation(viewerManager.lock(), ViewerTranslateType::label, key, defaultText);
}

QMessageBox& PopupWindowController::freshQuestion(const std::string& message) {
    if (!fQuestion) {
        fQuestion = std::make_unique<WindowModalQuestion>(kPopupAlertMinimumWidth);
    }
    // An answer the user gave already stands, and runs on its own turn; only a question still open is refused.
    if (fQuestion->isOpen()) {
        LOG_INFO(logger, "A question was asked while another was open: the earlier one is refused");
        fQuestion->withdraw()({});
    }
    auto& question = fQuestion->box();
    // The text and the buttons follow every question, so a later question never shows an earlier one's text.
    question.setText(QString::fromStdString(message));
    question.setWindowTitle(QString());
    for (auto* button : question.buttons()) {
        question.removeButton(button);
        button->deleteLater();
    }
    return question;
}

// A dialog of the streaming window: the desktop keeps it above that window and gives it a dialog's frame, and the
// window-modal question blocks that window only.
QWidget* PopupWindowController::streamingWindow() const {
    const auto viewer = viewerManager.lock();
    return viewer ? viewer->getStreamingWindow() : nullptr;
}

void PopupWindowController::open(WindowModalQuestion::Answer answer) {
    fQuestion->open(streamingWindow(), std::move(answer));
}

void PopupWindowController::closeQuestion() {
    auto answer = fQuestion ? fQuestion->withdraw() : nullptr;
    if (!answer) {
        return;
    }
    LOG_INFO(logger, "The open question is closed: its session ended");
    answer({nullptr, true});
}

void PopupWindowController::showConfirmAlert(const std::string& /*title*/, const std::string& message,
                                             std::function<void(bool confirmed)> answered) {
    auto& question = freshQuestion(message);
    // The caution sign: the question asks about losing work, it reports no error.
    question.setIcon(QMessageBox::Warning);
    auto* yes = question.addButton(QString::fromStdString(translate(YesLabel, YesLabel)), QMessageBox::AcceptRole);
    question.addButton(QString::fromStdString(translate(CancelLabel, CancelLabel)), QMessageBox::RejectRole);
    question.setDefaultButton(yes);
    open(
        [answered = std::move(answered), yes](const WindowModalQuestion::Ending& end) { answered(end.chosen == yes); });
}

// Disconnecting is the default: it loses nothing, the session keeps running on the service.
void PopupWindowController::askLeaveSession(const ViewerLeaveSessionQuestion& texts, const std::string& message,
                                            std::function<void(ViewerLeaveSessionChoice)> answered) {
    auto& question = freshQuestion(message);
    question.setIcon(QMessageBox::Question);
    question.setWindowTitle(QString::fromStdString(texts.title));
    auto* end = question.addButton(QString::fromStdString(texts.endSessionLabel), QMessageBox::DestructiveRole);
    auto* disconnect = question.addButton(QString::fromStdString(texts.disconnectLabel), QMessageBox::AcceptRole);
    auto* cancel =
        question.addButton(QString::fromStdString(translate(CancelLabel, CancelLabel)), QMessageBox::RejectRole);
    question.setDefaultButton(disconnect);
    question.setEscapeButton(cancel);
    open([answered = std::move(answered), end, disconnect](const WindowModalQuestion::Ending& ended) {
        if (ended.subjectEnded) {
            answered(ViewerLeaveSessionChoice::noSession);
        } else if (ended.chosen && ended.chosen == end) {
            answered(ViewerLeaveSessionChoice::endSession);
        } else if (ended.chosen && ended.chosen == disconnect) {
            answered(ViewerLeaveSessionChoice::disconnect);
        } else {
            answered(ViewerLeaveSessionChoice::cancel);
        }
    });
}

} // namespace skyloom
