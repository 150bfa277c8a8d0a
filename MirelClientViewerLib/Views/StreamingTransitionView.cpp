#include "Views/StreamingTransitionView.h"

#include "Views/SpinningProgressIndicator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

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
      fTxtTransitionStatus(new QLabel(fTransitionStatusBox)) {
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

    auto* statusLayout = new QVBoxLayout(fTransitionStatusBox);
    statusLayout->setContentsMargins(32, 24, 32, 24);
    statusLayout->setSpacing(16);
    statusLayout->addWidget(fProgressIndicator, 0, Qt::AlignHCenter);
    statusLayout->addWidget(fTxtTransitionStatus);
    fTransitionStatusBox->setMinimumWidth(320);
    fTransitionStatusBox->setMaximumWidth(560);

    auto* contentLayout = new QHBoxLayout(fContentBox);
    contentLayout->addStretch();
    contentLayout->addWidget(fTransitionStatusBox, 0, Qt::AlignVCenter);
    contentLayout->addStretch();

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
    fProgressIndicator->setVisible(showProgress && !isHidden());
}

} // namespace skyloom
