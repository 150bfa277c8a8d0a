/*
 * Shows a status text with an optional busy indicator and keeps it clear of other windows of the
 * application that stand over this one. While the view is shown, a filter on the application hears
 * windows come, go, move and change size; a timer gathers these events, text changes and the
 * view's own resizes into one placement. Placement measures the covered rectangle, picks the
 * largest free strip that can hold the status box and turns it into margins of the content layout.
 */
#include "Views/StreamingTransitionView.h"

#include "Views/SpinningProgressIndicator.h"
#include "Windows/SideWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMargins>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <array>

namespace skyloom {

namespace {

void fill(QFrame* box, const QColor& color) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, color);
    box->setPalette(palette);
    box->setAutoFillBackground(true);
}

} // namespace

StreamingTransitionView::StreamingTransitionView(QWidget* parent)
    : QWidget(parent), fContentBox(new QFrame(this)), fTransitionStatusBox(new QFrame(fContentBox)),
      fProgressIndicator(new SpinningProgressIndicator(fTransitionStatusBox)),
      fTxtTransitionStatus(new QLabel(fTransitionStatusBox)), fStatusLayout(new QVBoxLayout(fTransitionStatusBox)),
      fContentLayout(new QHBoxLayout(fContentBox)) {
    fContentBox->setObjectName("contentBox");
    fTransitionStatusBox->setObjectName("transitionStatusBox");
    fProgressIndicator->setObjectName("progressIndicator");
    fTxtTransitionStatus->setObjectName("txtTransitionStatus");

    // The status may name the user the portal handed over: shown as it is, never as markup.
    fTxtTransitionStatus->setTextFormat(Qt::PlainText);
    fTxtTransitionStatus->setWordWrap(true);
    fTxtTransitionStatus->setAlignment(Qt::AlignCenter);
    QFont font = fTxtTransitionStatus->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    fTxtTransitionStatus->setFont(font);

    fStatusLayout->addWidget(fProgressIndicator);
    fStatusLayout->addWidget(fTxtTransitionStatus);
    fTransitionStatusBox->setMaximumWidth(560);
    useCompactForm(false);

    fContentLayout->setContentsMargins(0, 0, 0, 0);
    fContentLayout->addStretch();
    fContentLayout->addWidget(fTransitionStatusBox, 0, Qt::AlignVCenter);
    fContentLayout->addStretch();

    fPlaceTimer.setSingleShot(true);
    // Zero lets the event loop deliver what is pending first. Starting the timer again before it
    // fires does not add a second shot, so a burst of events costs one placement.
    fPlaceTimer.setInterval(0);
    connect(&fPlaceTimer, &QTimer::timeout, this, &StreamingTransitionView::placeStatusBox);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fContentBox);
}

void StreamingTransitionView::updateBackground(bool isTransparent) {
    const QColor controlBackground = palette().color(QPalette::Base);
    if (!isTransparent) {
        fill(fContentBox, controlBackground);
        fill(fTransitionStatusBox, controlBackground);
        return;
    }
    QColor faint = controlBackground;
    faint.setAlphaF(0.05);
    fill(fContentBox, Qt::transparent);
    fill(fTransitionStatusBox, faint);
}

void StreamingTransitionView::updateTransitionText(const QString& text, bool showProgress) {
    fTxtTransitionStatus->setText(text);
    // While the view is hidden the indicator is hidden too, whatever is asked for; an update after
    // the show brings it up.
    fProgressIndicator->setVisible(showProgress && !isHidden());
    // Another text may need another height, which a part beside the windows over this one may not have.
    fPlaceTimer.start();
}

void StreamingTransitionView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Any window of the client may come over this one, or go, while the status is shown: the application's filter
    // sees them all.
    qApp->installEventFilter(this);
    // Placed at once and not through the timer, so that the box is in position before the first
    // painting. This also takes in the windows that came or went while the filter was off.
    placeStatusBox();
}

void StreamingTransitionView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    qApp->removeEventFilter(this);
    // A pending placement can be dropped, because the next show places the box anyway.
    fPlaceTimer.stop();
}

void StreamingTransitionView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fPlaceTimer.start();
}

bool StreamingTransitionView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        // Only windows count. Placement itself moves and resizes child widgets, and their events
        // would otherwise start the timer again.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            fPlaceTimer.start();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool StreamingTransitionView::standsOverThisWindow(const QWidget& other) const {
    // A menu or a tool tip passes by; the status is read after it.
    if (other.windowType() == Qt::Popup || other.windowType() == Qt::ToolTip) {
        return false;
    }
    if (SideWindow::is(other)) {
        return true;
    }
    const QWindow* own = window()->windowHandle();
    // Climbs the chain of owners, so a dialog opened from a dialog of this window counts as well.
    // A window without a native handle has no chain to climb and does not count.
    for (const QWindow* over = other.windowHandle() ? other.windowHandle()->transientParent() : nullptr; over;
         over = over->transientParent()) {
        if (over == own) {
            return true;
        }
    }
    return false;
}

QRect StreamingTransitionView::coveredPart() const {
    // Wayland does not tell a client where its windows stand on the screen, so an overlap cannot
    // be measured there and nothing counts as covered.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return {};
    }
    const QRect own(mapToGlobal(QPoint(0, 0)), size());
    QRect covered;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window() && other->isVisible() && !other->isMinimized() && standsOverThisWindow(*other)) {
            // The union is a bounding rectangle: two small windows in opposite corners cover all
            // that lies between them too. Windows that miss the view add nothing.
            covered |= other->frameGeometry() & own;
        }
    }
    return covered.translated(-own.topLeft());
}

void StreamingTransitionView::useCompactForm(bool compact) {
    fStatusLayout->setDirection(compact ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    fStatusLayout->setContentsMargins(compact ? QMargins(16, 8, 16, 8) : QMargins(32, 24, 32, 24));
    fStatusLayout->setSpacing(compact ? 12 : 16);
    fStatusLayout->setAlignment(fProgressIndicator, compact ? Qt::AlignVCenter : Qt::AlignHCenter);
    // Without a minimum width, the compact box can go into a strip narrower than 320.
    fTransitionStatusBox->setMinimumWidth(compact ? 0 : 320);
}

void StreamingTransitionView::placeStatusBox() {
    const QRect covered = coveredPart();
    QRect room = rect();
    if (!covered.isEmpty()) {
        // Set before measuring, because the size hints read below depend on the form.
        useCompactForm(true);
        const auto* box = fTransitionStatusBox;
        const auto fits = [&](const QRect& part) {
            const int width = std::min({part.width(), box->maximumWidth(), box->sizeHint().width()});
            // The text wraps, so a narrower strip needs more height: the height is asked for at
            // the width the box would get there.
            const int height = box->hasHeightForWidth() ? box->heightForWidth(width) : box->sizeHint().height();
            return width >= box->minimumSizeHint().width() && part.height() >= height;
        };
        // Above, below, left and right of the windows over this one.
        const std::array parts{QRect(QPoint(0, 0), QPoint(width() - 1, covered.top() - 1)),
                               QRect(QPoint(0, covered.bottom() + 1), QPoint(width() - 1, height() - 1)),
                               QRect(QPoint(0, 0), QPoint(covered.left() - 1, height() - 1)),
                               QRect(QPoint(covered.right() + 1, 0), QPoint(width() - 1, height() - 1))};
        qint64 largest = 0;
        for (const auto& part : parts) {
            const qint64 area = qint64(part.width()) * part.height();
            // In a view of 800 by 600 covered from (300, 100) to (799, 399), the strips measure
            // 80000 above, 160000 below, 180000 left and 0 right. Left wins if the box fits,
            // otherwise below. An empty strip is never taken, and on a tie the earlier one stays.
            if (fits(part) && area > largest) {
                room = part;
                largest = area;
            }
        }
    }
    // Where nothing fits beside the windows over this view, the box stands as it does when nothing covers it.
    useCompactForm(room != rect());
    // A QRect's right and bottom are the last pixels inside it, hence the 1: a room from (0, 0) to
    // (299, 599) in that view gives a right margin of 500 and a bottom margin of 0.
    fContentLayout->setContentsMargins(room.left(), room.top(), width() - 1 - room.right(),
                                       height() - 1 - room.bottom());
}

} // namespace skyloom
