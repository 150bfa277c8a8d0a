/*
 * Builds the alert box and runs its countdown. The text is composed into sessionAlertText, and
 * showText then copies it to the label, so a change of the string shows only after that call. With
 * a timer, each tick composes the text anew from the stored title, message and seconds. Both the
 * close button and a countdown at zero end in finish, which stops the timer and asks the window
 * controller to close.
 */
#include "Notifications/SessionAlertBoxViewController.h"

#include "Notifications/CountdownText.h"
#include "Notifications/NotificationResources.h"
#include "Utilities/StringExtensions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace skyloom {

namespace {

constexpr int kAlertIconSize = 32;

// A blank title adds no line break, which is how showText tells a text without a title.
std::string composed(const std::string& title, const std::string& text) {
    return isBlank(title) ? text : title + "\r\n" + text;
}

} // namespace

SessionAlertBoxViewController::SessionAlertBoxViewController(std::shared_ptr<ICountdownTimerFactory> timerFactory,
                                                             QWidget* parent)
    : QWidget(parent), fTimerFactory(std::move(timerFactory)), fMessageImage(new QLabel(this)),
      fMessageTextField(new QLabel(this)), fCloseButton(new QToolButton(this)) {
    setObjectName("sessionAlertBox");
    // A QWidget subclass does not paint its style sheet's background and border without this
    // attribute. The selector names the object, so the border does not spread to the labels
    // inside.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#sessionAlertBox { background-color: %1; border: 1px solid %2; "
                                 "border-radius: %3px; }")
                      .arg(NotificationResources::namedColor("AlertWarningBgColor")->name(),
                           NotificationResources::namedColor("AlertWarningBorderColor")->name(),
                           QString::number(cornerRadius)));
    NotificationResources::show(*fMessageImage, "WarningNotificationIcon", kAlertIconSize);
    fMessageImage->setFixedSize(kAlertIconSize, kAlertIconSize);
    fMessageTextField->setWordWrap(true);
    fMessageTextField->setTextFormat(Qt::RichText);
    fMessageTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fMessageTextField->setStyleSheet(QStringLiteral("color: black;"));
    fCloseButton->setText(QString(QChar(0x2715)));
    fCloseButton->setAutoRaise(true);
    fCloseButton->setToolTip(QStringLiteral("Close"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 10, 12);
    layout->setSpacing(12);
    layout->addWidget(fMessageImage, 0, Qt::AlignVCenter);
    layout->addWidget(fMessageTextField, 1);
    layout->addWidget(fCloseButton, 0, Qt::AlignTop);

    connect(fCloseButton, &QToolButton::clicked, this, [this] { onCloseButtonClicked(); });
    LOG_DEBUG(logger, "SessionAlert box view loaded successfully");
}

SessionAlertBoxViewController::~SessionAlertBoxViewController() = default;

void SessionAlertBoxViewController::setDelegate(std::weak_ptr<ISessionAlertWindowController> windowController) {
    delegate = std::move(windowController);
}

// The label is set to rich text, so title and message are escaped here and any markup in them
// appears as plain characters.
void SessionAlertBoxViewController::showText() {
    // The title, when there is one, stands on the first line, before the "\r\n".
    const auto text = QString::fromStdString(sessionAlertText);
    const auto lineBreak = text.indexOf(QStringLiteral("\r\n"));
    if (lineBreak < 0) {
        fMessageTextField->setText(text.toHtmlEscaped());
    } else {
        // "Idle\r\nEnding soon" breaks at 4, and mid(6) skips both break characters. Both values
        // go into one arg call, so a "%2" inside the title is not taken for a marker.
        fMessageTextField->setText(
            QStringLiteral("<b>%1</b><br>%2")
                .arg(text.left(lineBreak).toHtmlEscaped(), text.mid(lineBreak + 2).toHtmlEscaped()));
    }
    // The accessible name takes the unescaped text, without tags; replace works in place, hence
    // the copy.
    fMessageTextField->setAccessibleName(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void SessionAlertBoxViewController::setSessionAlertText(const std::string& title, const std::string& message) {
    sessionAlertText = composed(title, message);
    showText();
}

// Only composes the string; callers follow it with showText.
void SessionAlertBoxViewController::updateSessionAlertText() {
    const auto left = countdownText(timerSeconds);
    if (!left) {
        LOG_INFO(logger,
                 "timerSeconds: {} cannot be converted to a TimeInterval. Presenting an empty sessionAlert box.",
                 timerSeconds);
        // sessionAlertText keeps its former value here, which is empty in a box that has shown
        // nothing yet.
        return;
    }
    sessionAlertText = composed(sessionAlertTitle, sessionAlertMessage + " " + *left);
}

void SessionAlertBoxViewController::setSessionAlertTextWithTimer(const std::string& title, const std::string& message,
                                                                 std::int64_t seconds) {
    LOG_DEBUG(logger, "Setting up sessionAlert text with timer");
    // This comes before the fields are overwritten, because the log line still names the old
    // message.
    if (timer && seconds >= 1) {
        LOG_INFO(logger,
                 "The previous sessionAlert with timer: {} was overridden with {} left to show, invalidating the "
                 "timer.",
                 sessionAlertMessage, seconds);
        stopCountdown();
    }
    timerSeconds = seconds;
    sessionAlertTitle = title;
    sessionAlertMessage = message;
    // The first text appears at once instead of after the first tick.
    updateSessionAlertText();
    showText();
    timer = fTimerFactory->startRepeating([this] { setSessionAlertTextDynamically(); });
}

// Shows the current value first and lowers it afterwards. Started with 3, the ticks show 3, 2, 1
// and 0, and the fourth one closes the box.
void SessionAlertBoxViewController::setSessionAlertTextDynamically() {
    updateSessionAlertText();
    showText();
    if (timerSeconds == 0) {
        LOG_DEBUG(logger, "Session end was reached and sessionAlert view about to be closed.");
        finish();
        // Returning here keeps timerSeconds from dropping below zero.
        return;
    }
    --timerSeconds;
}

void SessionAlertBoxViewController::onCloseButtonClicked() {
    LOG_DEBUG(logger, "SessionAlert box close button selected");
    finish();
}

// At zero this runs inside the timer's own callback, so an ICountdownTimer has to stand being
// stopped and destroyed there. The label keeps its last text, since only the string is cleared. If
// the window controller is gone, nothing is closed.
void SessionAlertBoxViewController::finish() {
    stopCountdown();
    sessionAlertText.clear();
    if (auto windowController = delegate.lock()) {
        windowController->close();
    }
}

// May be called repeatedly: resetting the pointer makes later calls do nothing and turns
// isCountingDown false.
void SessionAlertBoxViewController::stopCountdown() {
    if (timer) {
        timer->stop();
        timer.reset();
    }
}

} // namespace skyloom
