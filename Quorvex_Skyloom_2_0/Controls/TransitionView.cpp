/*
 * Builds the waiting box, counts its progress and blocks the page beneath while the box is shown.
 * startProgress resets the count and schedules a repeating timer; each tick runs incrementProgress
 * until the elapsed seconds reach the span, and then onProgressTimeout switches the bar to busy.
 * Starting and hiding both pass through stopTimer, which also drops the span and tick handler, so
 * followProgress has to come after startProgress. The bar looks busy only when fIndeterminate and
 * fAnimating are both set, which applyIndicatorRange evaluates. Whether the box is hidden decides
 * the dimming, the mouse handling and the focus.
 */
#include "Controls/TransitionView.h"

#include "Utilities/ApplicationResources.h"
#include "Utilities/StringExtensions.h"
#include "Windows/DevicePixmap.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace skyloom {

namespace {

// The width is an upper limit and the height excludes the Cancel button; placeOverlayBox adapts
// both.
constexpr int kBoxWidth = 380;
constexpr int kBoxHeight = 130;
// Has to equal the step that incrementProgress adds, or the elapsed time no longer counts seconds.
constexpr double kTickSeconds = 1.0;

constexpr auto kBackgroundImage = ":/icons/loading-background.svg";
constexpr auto kBlueImage = ":/icons/loading-blue.svg";
constexpr auto kLogoImage = ":/icons/skyloom-logo.svg";

// The image stretched over its place, drawn for the size and ratio it is painted at: resizing the window, hidden or
// shown, draws no picture nobody sees.
QLabel* makeImage(QWidget* parent, const char* resource) {
    auto* image = new QLabel(parent);
    // Hidden explicitly, so that showing the parent does not show the image; showLoadingImages
    // turns it on.
    image->hide();
    DevicePixmap::fillWithFile(*image, QString::fromLatin1(resource));
    return image;
}

} // namespace

TransitionView::TransitionView(std::shared_ptr<ISkyloomTimerFactory> timerFactory, QWidget* parent)
    : QWidget(parent), logger(LogManager::defaultLogger()), fTimerFactory(std::move(timerFactory)) {
    ApplicationResources::initialize();
    fLoadingBackgroundImage = makeImage(this, kBackgroundImage);
    fLoadingBlueImage = makeImage(this, kBlueImage);
    fSkyloomLogo = makeImage(this, kLogoImage);

    fOverlayBox = new QFrame(this);
    fOverlayBox->setObjectName(QStringLiteral("overlayBox"));
    // The selector names this one frame because QLabel is a QFrame too: a plain QFrame rule would
    // put a border around the labels inside.
    fOverlayBox->setStyleSheet(QStringLiteral("#overlayBox { background: white; border: 1px solid #c8ccd2; "
                                              "border-radius: 8px; }"));
    fTxtProgressTitle = new QLabel(fOverlayBox);
    // Plain text, so that a title containing markup characters appears as written.
    fTxtProgressTitle->setTextFormat(Qt::PlainText);
    fTxtProgressTitle->setWordWrap(true);
    fTxtProgressTitle->setAlignment(Qt::AlignCenter);
    auto titleFont = fTxtProgressTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    fTxtProgressTitle->setFont(titleFont);
    fProgressIndicator = new QProgressBar(fOverlayBox);
    fProgressIndicator->setTextVisible(false);
    fProgressIndicator->setFixedHeight(8);
    fProgressPercentage = new QLabel(fOverlayBox);
    fProgressPercentage->setTextFormat(Qt::PlainText);
    // Reserves room for the widest text, so the bar beside it keeps its length as the percentage
    // gains digits.
    fProgressPercentage->setMinimumWidth(fProgressPercentage->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
    fProgressPercentage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(fProgressIndicator, 1);
    progressRow->addWidget(fProgressPercentage);
    fCancelButton = new QPushButton(fOverlayBox);
    fCancelButton->setObjectName(QStringLiteral("overlayCancelButton"));
    fCancelButton->hide();
    connect(fCancelButton, &QPushButton::clicked, this, [this] {
        // The handler may hide the overlay, which drops it: run a copy.
        if (auto onCancel = fOnCancel) {
            onCancel();
        }
    });
    // Escape cancels the wait wherever the window's focus is; the shortcut
    // belongs to the button, so it acts only while the button is shown.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), fCancelButton);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, fCancelButton, &QPushButton::click);
    auto* boxLayout = new QVBoxLayout(fOverlayBox);
    boxLayout->setContentsMargins(24, 18, 24, 18);
    boxLayout->setSpacing(14);
    boxLayout->addWidget(fTxtProgressTitle, 1);
    boxLayout->addLayout(progressRow);
    boxLayout->addWidget(fCancelButton, 0, Qt::AlignCenter);

    configureProgressIndicator(false);
    if (parent != nullptr) {
        // Taken over once; this class does not follow later size changes of the parent.
        setGeometry(parent->rect());
    }
    // Comes last because it touches the widgets created above; it also makes the new view let the
    // mouse through.
    hideOverlay();
}

TransitionView::~TransitionView() {
    // The timer's callback holds a bare pointer to this view, so it has to be invalidated before
    // the view goes.
    stopTimer();
}

// Asks for the box's own hidden flag rather than isVisible, so the answer stays true while the
// page around it is off screen.
bool TransitionView::isOverlayShown() const {
    return !fOverlayBox->isHidden();
}

void TransitionView::hideOverlay() {
    stopTimer();
    hideCancelButton();
    fOverlayBox->hide();
    stopAnimation();
    fProgressIndicator->setValue(0);
    fProgressIndicator->hide();
    fProgressPercentage->hide();
    fProgressPercentage->setText(QStringLiteral("0%"));
    fTxtProgressTitle->clear();
    fProgressWarningText.clear();
    // Reads the box's state, so it has to follow the hide above; the repaint after it removes the
    // dimming.
    updateMouseTransparency();
    update();
}

void TransitionView::startProgress(bool showProgressPercentage, const std::string& progressTimeoutWarningText) {
    // A count still running from an earlier start ends here; the new one starts at 0.
    stopTimer();
    hideCancelButton();
    fProgressWarningText = progressTimeoutWarningText;
    fOverlayBox->show();
    updateMouseTransparency();
    // Without a percentage the bar is busy from the start and no timer is scheduled, so no tick
    // ever brings up the warning text.
    configureProgressIndicator(!showProgressPercentage);
    fProgressIndicator->show();
    startAnimation();
    if (!showProgressPercentage) {
        fProgressPercentage->clear();
        fProgressPercentage->hide();
        return;
    }
    fProgressPercentage->setText(QStringLiteral("0%"));
    fProgressPercentage->show();
    timer = fTimerFactory->scheduledTimer("loadingProgress", kTickSeconds, true,
                                          [this](ISkyloomTimer&) { incrementProgress(); });
}

void TransitionView::followProgress(double spanSeconds, std::function<void()> onTick) {
    // Seconds already counted stay counted: a span of 30 set after 10 ticks leaves 20 more steps.
    // A negative span becomes 0, which makes the next tick the run-out.
    fSpan = std::max(0.0, spanSeconds);
    fOnTick = std::move(onTick);
    applyIndicatorRange();
}

void TransitionView::setTitle(const std::string& title) {
    fTxtProgressTitle->setText(QString::fromStdString(title));
}

void TransitionView::showCancelButton(const std::string& title, std::function<void()> onCancel) {
    fOnCancel = std::move(onCancel);
    fCancelButton->setText(QString::fromStdString(title));
    fCancelButton->show();
    // Placed after the button is shown, since the box's height depends on the button's hidden
    // flag.
    placeOverlayBox();
}

void TransitionView::hideCancelButton() {
    fOnCancel = nullptr;
    if (!fCancelButton->isHidden()) {
        fCancelButton->hide();
        placeOverlayBox();
    }
}

void TransitionView::showProgress(bool show) {
    // A hidden view takes the branch below and hides the bar and percentage, even when asked to
    // show them.
    if (show && isViewVisible()) {
        fProgressIndicator->show();
        fProgressPercentage->show();
        fProgressPercentage->setText(QStringLiteral("0%"));
        startAnimation();
        return;
    }
    stopAnimation();
    fProgressIndicator->hide();
    fProgressPercentage->hide();
}

void TransitionView::setProgressValue(double value) {
    if (!isViewVisible()) {
        fProgressIndicator->hide();
        return;
    }
    // The value is in the bar's units, seconds of the span rather than percent, and loses its
    // fraction: 41.9 becomes 41. QProgressBar ignores a value outside a non-empty range.
    fProgressIndicator->setValue(static_cast<int>(value));
}

void TransitionView::showLoadingImages(bool show) {
    fLoadingBlueImage->setVisible(show);
    fLoadingBackgroundImage->setVisible(show);
    fSkyloomLogo->setVisible(show);
    // Images and box exclude each other, so passing false shows the box; hideOverlay is the call
    // that removes it.
    fOverlayBox->setVisible(!show);
    updateMouseTransparency();
    if (!show) {
        fOverlayBox->setGeometry(rect());
    }
    // Null means no real resize happened: only the placing of the children runs, without the base
    // handler.
    resizeEvent(nullptr);
}

void TransitionView::configureProgressIndicator(bool indeterminate) {
    // This flag alone does not make the bar busy; startAnimation has to have been called as well.
    fIndeterminate = indeterminate;
    fProgressIndicator->setValue(0);
    applyIndicatorRange();
}

void TransitionView::onProgressTimeout() {
    // A full percentage beside a busy bar would say the wait is over while it goes on.
    fProgressPercentage->hide();
    configureProgressIndicator(true);
    startAnimation();
    if (!isBlank(fProgressWarningText)) {
        setTitle(fProgressWarningText);
    }
}

void TransitionView::incrementProgress() {
    // The run-out comes one tick after the full percentage. With a span of 2, the ticks give 50%,
    // then 100%, and the third finds 2 <= 2 and ends the count. The handler is taken out first
    // because stopTimer clears it.
    if (fSpan <= fElapsedTime) {
        // The page's handler hears of the run-out too, once the title shows the warning.
        auto onTick = std::exchange(fOnTick, nullptr);
        stopTimer();
        onProgressTimeout();
        if (onTick) {
            onTick();
        }
        return;
    }
    fElapsedTime += 1.0;
    fProgressIndicator->setValue(static_cast<int>(fElapsedTime));
    fProgressPercentage->setText(fSpan > 0 ? QString::asprintf("%.f%%", fElapsedTime * 100 / fSpan) : QString());
    // Runs a copy, because the handler may hide the overlay or call followProgress, either of
    // which replaces fOnTick during the call.
    if (auto onTick = fOnTick) {
        onTick();
    }
}

bool TransitionView::event(QEvent* event) {
    // Reached only while the box is shown (otherwise the view lets the mouse
    // through): no click reaches the page beneath.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // Accepting the event keeps Qt from offering it to the parent widget, which is the page.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Tab moves between the overlay and its Cancel button; no other key goes on to the page.
        const auto key = static_cast<QKeyEvent*>(event)->key();
        if (event->type() == QEvent::KeyPress && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
            // The base class turns Tab into a call to focusNextPrevChild, which keeps the focus
            // inside the overlay.
            return QWidget::event(event);
        }
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

// Alternates the focus between the view and a visible Cancel button; without the button it stays
// on the view. QWidget passes the request up to the parent, so Tab pressed in the button arrives
// here too. Returning true ends the search before it reaches the page.
bool TransitionView::focusNextPrevChild(bool next) {
    if (!isOverlayShown()) {
        return QWidget::focusNextPrevChild(next);
    }
    if (fCancelButton->isVisible() && !fCancelButton->hasFocus()) {
        fCancelButton->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    } else {
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
    return true;
}

void TransitionView::resizeEvent(QResizeEvent* event) {
    if (event != nullptr) {
        QWidget::resizeEvent(event);
    }
    const auto area = rect();
    fLoadingBackgroundImage->setGeometry(area);
    const QSize logo(160, 160);
    fSkyloomLogo->setGeometry(
        QRect(QPoint(area.center().x() - logo.width() / 2, area.height() / 3 - logo.height() / 2), logo));
    // In an 800 by 600 view this strip is 400 wide at y 400, and the logo's top is at 200 - 80 =
    // 120.
    const QSize blue(area.width() / 2, 6);
    fLoadingBlueImage->setGeometry(QRect(QPoint(area.center().x() - blue.width() / 2, area.height() * 2 / 3), blue));
    placeOverlayBox();
}

// Centred; taller than usual when the box holds its Cancel button.
void TransitionView::placeOverlayBox() {
    const auto area = rect();
    const int width = std::min(kBoxWidth, area.width());
    int height = kBoxHeight;
    if (!fCancelButton->isHidden()) {
        // A button 30 high with the spacing of 14 gives 130 + 30 + 14 = 174; a smaller view still
        // caps the box at its own size.
        height += fCancelButton->sizeHint().height() + fOverlayBox->layout()->spacing();
    }
    const QSize box(width, std::min(height, area.height()));
    fOverlayBox->setGeometry(QRect(area.center() - QPoint(box.width() / 2, box.height() / 2), box));
}

void TransitionView::paintEvent(QPaintEvent* event) {
    if (!isOverlayShown()) {
        return;
    }
    // Dims the page beneath while the box is up, so the page reads as busy.
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(20, 24, 31, 90));
}

void TransitionView::startAnimation() {
    fAnimating = true;
    applyIndicatorRange();
}

void TransitionView::stopAnimation() {
    fAnimating = false;
    applyIndicatorRange();
}

// A Qt bar animates as busy when its range is empty.
void TransitionView::applyIndicatorRange() {
    // Read before the range changes, because setRange resets a bar whose value falls outside the
    // new range, leaving it below the minimum. The clamp at the end turns such a value into 0.
    const auto value = fProgressIndicator->value();
    if (fIndeterminate && fAnimating) {
        fProgressIndicator->setRange(0, 0);
        return;
    }
    // A span under one second truncates to an empty range, so the bar looks busy then too.
    fProgressIndicator->setRange(0, static_cast<int>(fSpan));
    fProgressIndicator->setValue(std::max(value, 0));
}

void TransitionView::stopTimer() {
    if (timer) {
        timer->invalidate();
        timer.reset();
    }
    // Reset even when no timer ran, so that a span or handler from an earlier wait cannot carry
    // over into the next.
    fElapsedTime = 0;
    fSpan = totalTime;
    fOnTick = nullptr;
}

// Has to be called after each change of the box's visibility, as nothing else keeps these settings
// in step with it.
void TransitionView::updateMouseTransparency() {
    const bool shown = isOverlayShown();
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    setFocusPolicy(shown ? Qt::StrongFocus : Qt::NoFocus);
    if (shown) {
        // Takes the keyboard away from whichever page widget had it, so typing stops reaching the
        // page.
        setFocus(Qt::OtherFocusReason);
    } else if (hasFocus() || isAncestorOf(QApplication::focusWidget())) {
        clearFocus();
    }
}

} // namespace skyloom
