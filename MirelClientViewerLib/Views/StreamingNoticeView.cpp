/*
 * Shows one line of text over a window's picture, with a busy indicator while work is under way
 * and a timer that hides it otherwise. The notice is a child of the window and is found again
 * through that parentage, so callers share one per window. It watches the picture's events and
 * places itself anew when the picture moves or changes size.
 */
#include "Views/StreamingNoticeView.h"

#include "Views/SpinningProgressIndicator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>

#include <algorithm>

namespace skyloom {

namespace {

constexpr int kMargin = 12;
constexpr int kIndicatorSize = 18;

} // namespace

StreamingNoticeView* StreamingNoticeView::of(QWidget& window) {
    if (auto* notice = window.findChild<StreamingNoticeView*>(QString(), Qt::FindDirectChildrenOnly)) {
        return notice;
    }
    return new StreamingNoticeView(window);
}

StreamingNoticeView::StreamingNoticeView(QWidget& window) : QFrame(&window), fWindow(window) {
    setObjectName(QStringLiteral("StreamingNotice"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("#StreamingNotice { background: rgba(32, 36, 44, 225); border-radius: 6px; }"
                                 "#StreamingNotice QLabel { color: white; }"));
    fIndicator = new SpinningProgressIndicator(this);
    fIndicator->setFixedSize(kIndicatorSize, kIndicatorSize);
    // The spokes take the text colour, light on the dark box.
    auto palette = fIndicator->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    fIndicator->setPalette(palette);
    fText = new QLabel(this);
    fText->setTextFormat(Qt::PlainText);
    auto font = fText->font();
    font.setPointSizeF(font.pointSizeF() * 1.15);
    fText->setFont(font);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 18, 10);
    layout->setSpacing(10);
    layout->addWidget(fIndicator);
    layout->addWidget(fText);
    fHideTimer.setSingleShot(true);
    connect(&fHideTimer, &QTimer::timeout, this, &QWidget::hide);
    // The picture is laid out after its window has changed size, and moves when the toolbar comes or goes.
    auto* mainWindow = qobject_cast<QMainWindow*>(&window);
    fPicture = mainWindow && mainWindow->centralWidget() ? mainWindow->centralWidget() : &window;
    fPicture->installEventFilter(this);
    // A child that is not hidden explicitly would show together with its window, before there is
    // any text.
    hide();
}

void StreamingNoticeView::showNotice(const QString& text, bool underWay) {
    fText->setText(text);
    fIndicator->setVisible(underWay);
    if (underWay) {
        fIndicator->startAnimation();
        // A timer left running by an earlier notice would hide this one while its work goes on.
        fHideTimer.stop();
    } else {
        fIndicator->stopAnimation();
        fHideTimer.start(kShownMilliseconds);
    }
    show();
    place();
    raise();
}

void StreamingNoticeView::hideNotice(const QString& text) {
    // Tests isHidden and not isVisible: a notice shown in a window that is not on screen yet
    // counts as showing and can still be withdrawn.
    if (isHidden() || fText->text() != text) {
        return;
    }
    fHideTimer.stop();
    fIndicator->stopAnimation();
    hide();
}

QString StreamingNoticeView::text() const {
    return isHidden() ? QString() : fText->text();
}

bool StreamingNoticeView::isUnderWay() const {
    return !isHidden() && fIndicator->isAnimating();
}

bool StreamingNoticeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fPicture && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && !isHidden()) {
        place();
    }
    return QFrame::eventFilter(watched, event);
}

// Centred at the top of the picture, below the menu bar and toolbar of the window.
void StreamingNoticeView::place() {
    // The picture's geometry is in the window's coordinates, as the notice's is. The window's own
    // geometry would be relative to the screen, hence its rect.
    const QRect area = fPicture && fPicture != &fWindow ? fPicture->geometry() : fWindow.rect();
    adjustSize();
    // A picture 200 wide leaves at most 176 for the notice; one narrower than both margins gives 0
    // rather than a negative width.
    const int width = std::min(sizeHint().width(), std::max(0, area.width() - 2 * kMargin));
    setGeometry(area.center().x() - width / 2, area.top() + kMargin, width, sizeHint().height());
}

} // namespace skyloom
