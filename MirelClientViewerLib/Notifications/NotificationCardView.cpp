/*
 * Builds the widgets of one notification card and fills them from a NotificationCard. configure()
 * sets the texts and icon, shows the parts that belong to the card's category and, for a card with
 * seconds to count, starts a repeating timer owned by the view. The close button, the drop-down
 * and the end of the countdown all meet in report(), which passes the action and the card's id to
 * the delegate. The delegate may drop the view in answer, so nothing touches the view after a
 * report.
 */
#include "Notifications/NotificationCardView.h"

#include "Notifications/CountdownText.h"
#include "Notifications/NotificationResources.h"
#include "Notifications/RelativeTimeText.h"
#include "Utilities/StringExtensions.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace skyloom {

namespace {

constexpr int kCardIconSize = 28;
// The bar counts tenths of a percent so that fractions show.
constexpr int kProgressSteps = 1000;
// The translation key of each action's title; the action's raw value is its English default.
const std::map<NotificationActionType, std::string> kNotificationActionTranslationKeys{
    {NotificationActionType::openFile, "NotificationActionOpenFile"},
    {NotificationActionType::openInFolder, "NotificationActionOpenInFolder"},
    {NotificationActionType::dismiss, "NotificationActionDismiss"},
    {NotificationActionType::download, "NotificationActionDownload"},
    {NotificationActionType::preview, "NotificationActionPreview"},
    {NotificationActionType::print, "NotificationActionPrint"},
    {NotificationActionType::discard, "NotificationActionDiscard"},
};

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QString percentText(double value) {
    // Whole percent without decimals: 42.7 gives "43%".
    return QString::asprintf("%.f%%", value);
}

// A label draws its text no higher than the font's ascent, but the accents on capitals rise above it in small sizes of
// common fonts: "À l'instant" showed as "A l'instant". The label keeps room above the text for them.
void makeRoomForAccents(QLabel* label) {
    const QFontMetrics metrics(label->font());
    // tightBoundingRect measures from the baseline, so its top is negative above it. With a top of
    // -14 and an ascent of 12 the accents rise 2 pixels too high, and the label gets a top margin
    // of 2; a font with enough ascent gets 0.
    const int rise = -metrics.tightBoundingRect(QStringLiteral("ÀÂÉÈÊÎÔÛ")).top() - metrics.ascent();
    label->setContentsMargins(0, std::max(0, rise), 0, 0);
}

} // namespace

// Members are initialised in the order the class declares them, so fCardBox must stay declared
// before the widgets that take it as their parent.
NotificationCardView::NotificationCardView(std::shared_ptr<ICountdownTimerFactory> timerFactory,
                                           ViewerLabelLookup lookup, QWidget* parent)
    : QFrame(parent), fTranslate(std::move(lookup)), fTimerFactory(std::move(timerFactory)), fCardBox(new QFrame(this)),
      fImageLabel(new QLabel(fCardBox)), fTitleLabel(new QLabel(fCardBox)), fTimestampLabel(new QLabel(fCardBox)),
      fCloseButton(new QToolButton(fCardBox)), fMessageLabel(new QLabel(fCardBox)),
      fLocationLabel(new QLabel(fCardBox)), fProgressBar(new QProgressBar(fCardBox)),
      fProgressLabel(new QLabel(fCardBox)), fActionDropdown(new QComboBox(fCardBox)) {
    fCardBox->setObjectName("cardBox");
    fCardBox->setAttribute(Qt::WA_StyledBackground);
    setBoxColors(palette().color(QPalette::Base), palette().color(QPalette::Mid));

    fImageLabel->setFixedSize(kCardIconSize, kCardIconSize);
    // Titles and messages carry remote file and folder names: shown as plain text.
    fTitleLabel->setTextFormat(Qt::PlainText);
    fMessageLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = fTitleLabel->font();
    titleFont.setBold(true);
    fTitleLabel->setFont(titleFont);
    fTitleLabel->setWordWrap(true);
    QFont smallFont = fTimestampLabel->font();
    smallFont.setPointSizeF(smallFont.pointSizeF() * 0.85);
    fTimestampLabel->setFont(smallFont);
    fTimestampLabel->setForegroundRole(QPalette::PlaceholderText);
    // These measure the label's current font, so they must come after the bold and the smaller
    // font are set.
    makeRoomForAccents(fTitleLabel);
    makeRoomForAccents(fTimestampLabel);
    fCloseButton->setText(QString(QChar(0x2715)));
    fCloseButton->setAutoRaise(true);
    fCloseButton->setToolTip(qt(translate("NotificationDismiss", "Dismiss")));
    fMessageLabel->setWordWrap(true);
    fMessageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A local path: plain, wrapped anywhere and selectable so that it can be copied.
    fLocationLabel->setTextFormat(Qt::PlainText);
    fLocationLabel->setWordWrap(true);
    fLocationLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fLocationLabel->setForegroundRole(QPalette::PlaceholderText);
    fLocationLabel->hide();
    fProgressBar->setRange(0, kProgressSteps);
    fProgressBar->setTextVisible(false);
    fProgressBar->setFixedHeight(8);
    fProgressLabel->setMinimumWidth(fProgressLabel->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
    fProgressLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The prompt at index 0 carries no item data; onActionChosen tells it from a real action by
    // that.
    fActionDropdown->addItem(qt(translate("NotificationChooseAction", "Choose an action")));
    fActionDropdown->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* heading = new QHBoxLayout;
    heading->addWidget(fTitleLabel, 1);
    heading->addWidget(fTimestampLabel, 0, Qt::AlignTop);
    heading->addWidget(fCloseButton, 0, Qt::AlignTop);
    auto* progress = new QHBoxLayout;
    progress->addWidget(fProgressBar, 1);
    progress->addWidget(fProgressLabel);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addLayout(heading);
    text->addWidget(fMessageLabel);
    text->addWidget(fLocationLabel);
    text->addLayout(progress);
    text->addWidget(fActionDropdown, 0, Qt::AlignLeft);
    auto* box = new QHBoxLayout(fCardBox);
    box->setContentsMargins(12, 10, 8, 10);
    box->setSpacing(10);
    box->addWidget(fImageLabel, 0, Qt::AlignTop);
    box->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fCardBox);

    connect(fCloseButton, &QToolButton::clicked, this, [this] { closeButtonClicked(); });
    // activated fires for a user's choice and not for setCurrentIndex, so onActionChosen can go
    // back to the prompt without calling itself.
    connect(fActionDropdown, &QComboBox::activated, this, [this](int index) { onActionChosen(index); });
}

NotificationCardView::~NotificationCardView() = default;

std::string NotificationCardView::translate(const std::string& key, const std::string& defaultText) const {
    // Without a lookup the card shows its English defaults.
    return fTranslate ? fTranslate(key, defaultText) : defaultText;
}

std::string NotificationCardView::actionTitle(NotificationActionType action) const {
    const std::string text(rawValue(action));
    const auto key = kNotificationActionTranslationKeys.find(action);
    return key == kNotificationActionTranslationKeys.end() ? text : translate(key->second, text);
}

void NotificationCardView::setBoxColors(const QColor& fill, const QColor& border) {
    // The selector names the box because QLabel is a QFrame too: a plain "QFrame" rule would draw
    // the border and fill around the labels inside as well.
    fCardBox->setStyleSheet(QStringLiteral("QFrame#cardBox { background-color: %1; border: 1px solid %2; "
                                           "border-radius: 8px; }")
                                .arg(fill.name(), border.name()));
}

void NotificationCardView::showTimeSince(JobItem::Timestamp timestamp) {
    // The text is worked out once, against the clock at this moment, and does not age by itself;
    // call again to bring it up to date.
    fTimestampLabel->setText(qt(relativeTimeText(timestamp, std::chrono::system_clock::now(), QLocale(), fTranslate)));
}

// Expects a freshly made view: the actions are appended to the drop-down after the prompt, so
// filling the same view twice would list them twice.
void NotificationCardView::configure(const NotificationCard& card) {
    fTitleLabel->setText(qt(card.title));
    fMessageLabel->setText(qt(card.message));
    showTimeSince(card.timestamp);
    NotificationResources::show(*fImageLabel, iconName(card.type), kCardIconSize);
    // The optional parts are hidden first, so a category has to show just what it needs; alert and
    // dynamicText cards show none of them.
    fProgressBar->hide();
    fProgressLabel->hide();
    fActionDropdown->hide();
    switch (card.category) {
    case NotificationCategory::progress:
        fProgressBar->show();
        fProgressLabel->show();
        updateProgress(card.progressValue);
        break;
    case NotificationCategory::flashbar:
        fActionDropdown->show();
        for (const auto action : card.actions) {
            // The action travels as an int in the item data, and onActionChosen casts it back. The
            // visible title is translated, so it could not identify the action.
            fActionDropdown->addItem(qt(actionTitle(action)), static_cast<int>(action));
        }
        break;
    case NotificationCategory::alert:
    case NotificationCategory::dynamicText:
        break;
    }
    if (card.timerSeconds >= 1) {
        // Keeps the bare message, to which each tick appends the time left. Appending to the
        // label's own text would pile up one time after another.
        fNotificationText = card.message;
        fTimerSeconds = card.timerSeconds;
        fMessageLabel->setText(qt(fNotificationText + " " + std::to_string(fTimerSeconds)));
        setNotificationTextWithTimer(card.title, card.message, card.timerSeconds);
    }
    if (!isBlank(card.fileName)) {
        // Keeps what follows the last slash: "reports/june.pdf" gives "june.pdf", and a name
        // without a slash is taken whole.
        const auto slash = card.fileName.find_last_of('/');
        fFileName = slash == std::string::npos ? card.fileName : card.fileName.substr(slash + 1);
    }
    fLocalFilePath = card.localFilePath;
    showLocation(card);
    // Other categories keep the palette colours set by the constructor. A colour name that cannot
    // be resolved falls back to a white fill or a black border.
    if (card.category == NotificationCategory::alert) {
        setBoxColors(NotificationResources::namedColor(backgroundColorName(card.type)).value_or(Qt::white),
                     NotificationResources::namedColor(borderColorName(card.type)).value_or(Qt::black));
    }
    fNotificationId = card.id;
}

// A download that can be opened says where it went, so that it can be found without the card.
void NotificationCardView::showLocation(const NotificationCard& card) {
    // The manager offers openFile for a completed download and leaves it out once the file was
    // removed, so a removed file's card names no folder.
    const bool offersFile =
        std::find(card.actions.begin(), card.actions.end(), NotificationActionType::openFile) != card.actions.end();
    if (!offersFile || isBlank(card.localFilePath)) {
        fLocationLabel->hide();
        return;
    }
    // absolutePath drops the file name: "/home/me/Downloads/a.pdf" gives "/home/me/Downloads". On
    // Windows the slashes then become backslashes.
    const auto folder = QDir::toNativeSeparators(QFileInfo(qt(card.localFilePath)).absolutePath());
    fLocationLabel->setText(
        qt(translate("NotificationFileSavedIn", "Saved in {0}")).replace(QStringLiteral("{0}"), folder));
    fLocationLabel->show();
}

void NotificationCardView::updateProgress(double value) {
    fProgressValue = value;
    // Scales percent to the bar's steps: 42.5 gives 425 of 1000. The clamp matters because
    // QProgressBar ignores a value outside its range and would stay at the earlier one.
    fProgressBar->setValue(static_cast<int>(std::lround(std::clamp(value, 0.0, 100.0) * kProgressSteps / 100)));
    fProgressLabel->setText(percentText(value));
}

// Ticks build their text from fNotificationText, not from the message passed here, so configure()
// stores that field before it calls this.
void NotificationCardView::setNotificationTextWithTimer(const std::string& title, const std::string& message,
                                                        std::int64_t timerSeconds) {
    LOG_DEBUG(logger, "Setting up notification text with timer");
    // A countdown still running is stopped before the next one starts, so that two timers never
    // count the same seconds down.
    if (fTimer && timerSeconds >= 1) {
        LOG_INFO(logger,
                 "The previous notification with timer: {} was overridden with {} left to show, "
                 "invalidating the timer",
                 fMessageLabel->text().toStdString(), timerSeconds);
        stopCountdown();
    }
    fTimerSeconds = timerSeconds;
    fTitleLabel->setText(qt(title));
    fMessageLabel->setText(qt(message));
    // The callback holds a bare `this`. The timer belongs to the view through fTimer and is
    // destroyed with it.
    fTimer = fTimerFactory->startRepeating([this] { setNotificationTextDynamically(); });
}

void NotificationCardView::setNotificationTextDynamically() {
    // Starting from 3, three ticks show the text for 3, 2 and 1, and the fourth finds 0 and
    // dismisses the card. The report comes last because the delegate may drop this view.
    if (fTimerSeconds < 1) {
        LOG_DEBUG(logger, "Session end was reached and notification view about to be closed.");
        stopCountdown();
        fNotificationText.clear();
        fMessageLabel->clear();
        report(NotificationActionType::dismiss);
        return;
    }
    const auto left = countdownText(fTimerSeconds);
    if (!left) {
        LOG_INFO(logger,
                 "timerSeconds: {} cannot be converted to a TimeInterval. Presenting an empty sessionAlert box.",
                 fTimerSeconds);
        return;
    }
    fMessageLabel->setText(qt(fNotificationText + " " + *left));
    --fTimerSeconds;
}

void NotificationCardView::stopCountdown() {
    // Does nothing when no countdown runs, so callers need not ask first. Resetting the pointer
    // also turns isCountingDown() false.
    if (fTimer) {
        fTimer->stop();
        fTimer.reset();
    }
}

void NotificationCardView::closeButtonClicked() {
    // Stopped before the report, so that no later tick can dismiss the card a second time.
    stopCountdown();
    report(NotificationActionType::dismiss);
}

void NotificationCardView::onActionChosen(int index) {
    const QVariant data = fActionDropdown->itemData(index);
    // Going back to the prompt lets the same action be picked again. It happens before the report,
    // after which the view may be gone.
    fActionDropdown->setCurrentIndex(0);
    if (!fDelegate || !data.isValid()) {
        return;
    }
    report(static_cast<NotificationActionType>(data.toInt()));
}

void NotificationCardView::report(NotificationActionType action) {
    // Without a delegate the choice is dropped silently.
    if (fDelegate) {
        fDelegate->onNotificationAction(this, fNotificationId, action);
    }
}

} // namespace skyloom
