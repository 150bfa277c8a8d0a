#include "Pages/Catalog/CatalogTileView.h"

#include "Windows/DevicePixmap.h"
#include "Windows/PlainTextToolTip.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>

namespace skyloom {

namespace {

constexpr int kNameLines = 2;
// Room between the tile's edge and its box for the hover shadow.
constexpr int kShadowMargin = 5;

QPixmap roundedPixmap(const QImage& image, int size, int radius, qreal ratio) {
    auto pixmap = DevicePixmap::blank(QSize(size, size), ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), radius, radius);
    painter.setClipPath(clip);
    auto scaled = image.scaled(QSize(size, size) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    const auto shown = scaled.deviceIndependentSize();
    painter.drawImage(QPointF((size - shown.width()) / 2, (size - shown.height()) / 2), scaled);
    return pixmap;
}

// The longest part of a name a tool tip shows.
constexpr int kMaximumToolTipName = 1000;

// How many characters of `text` fit in `width`: the widths of longer beginnings never shrink, so a halving search
// finds it in a few measures.
int fittingLength(const QString& text, const QFontMetrics& metrics, int width) {
    int fits = 0;
    int tooLong = static_cast<int>(text.size()) + 1;
    while (tooLong - fits > 1) {
        const int middle = fits + (tooLong - fits) / 2;
        (metrics.horizontalAdvance(text.left(middle)) <= width ? fits : tooLong) = middle;
    }
    return fits;
}

// The text broken into at most `lines` lines of `width`; the last one elided. No character is narrower than a
// pixel, so only the first lines × width characters (and one to show that more follow) can be shown: a name of any
// length costs as much as one of that length.
QString wrappedName(const QString& text, const QFontMetrics& metrics, int width, int lines) {
    QStringList result;
    QString rest = text.left(static_cast<qsizetype>(lines) * width + 1).simplified();
    while (!rest.isEmpty() && result.size() < lines - 1) {
        if (metrics.horizontalAdvance(rest) <= width) {
            break;
        }
        int cut = std::max(1, fittingLength(rest, metrics, width));
        const int space = rest.left(cut + 1).lastIndexOf(QLatin1Char(' '));
        if (space > 0) {
            cut = space;
        }
        result << rest.left(cut).trimmed();
        rest = rest.mid(cut).trimmed();
    }
    result << metrics.elidedText(rest, Qt::ElideRight, width);
    return result.join(QLatin1Char('\n'));
}

} // namespace

CatalogTileView::CatalogTileView(QWidget* parent) : CollectionViewItemBase(parent) {
    fContainerBox = new QFrame(this);
    fContainerBox->setObjectName(QStringLiteral("containerBox"));
    fContainerBox->setAttribute(Qt::WA_Hover);
    fImageView = new QLabel(fContainerBox);
    fImageView->setFixedSize(imageSize, imageSize);
    fImageView->setAlignment(Qt::AlignCenter);
    // Names come from the portal's catalog: shown as plain text.
    fNameField = new QLabel(fContainerBox);
    fNameField->setTextFormat(Qt::PlainText);
    fNameField->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    fNameField->setStyleSheet(QStringLiteral("background: transparent;"));

    auto* layout = new QVBoxLayout(fContainerBox);
    layout->setContentsMargins(8, 12, 8, 6);
    layout->setSpacing(6);
    layout->addWidget(fImageView, 0, Qt::AlignHCenter);
    layout->addWidget(fNameField, 1);
    applyFill();
}

void CatalogTileView::setImage(const QImage& image) {
    showImage([image](qreal) { return image; });
}

void CatalogTileView::setImageFile(const QString& path) {
    showImage(
        [path](qreal ratio) { return DevicePixmap::fromFile(path, QSize(imageSize, imageSize), ratio).toImage(); });
}

void CatalogTileView::showImage(const std::function<QImage(qreal ratio)>& image) {
    DevicePixmap::show(
        *fImageView, [image](qreal ratio) { return roundedPixmap(image(ratio), imageSize, imageCornerRadius, ratio); });
}

void CatalogTileView::setName(const QString& name) {
    fName = name;
    const int width = std::max(1, fContainerBox->width() - 16);
    const auto shown = wrappedName(name, fNameField->fontMetrics(), width, kNameLines);
    fNameField->setText(shown);
    const auto toolTipName = name.size() > kMaximumToolTipName ? name.left(kMaximumToolTipName) + QChar(0x2026) : name;
    setToolTip(shown.contains(QChar(0x2026)) ? plainTextToolTip(toolTipName) : QString());
}

void CatalogTileView::enterEvent(QEnterEvent* event) {
    CollectionViewItemBase::enterEvent(event);
    addShadowLayer(fContainerBox);
    fHighlighted = true;
    applyFill();
}

void CatalogTileView::leaveEvent(QEvent* event) {
    CollectionViewItemBase::leaveEvent(event);
    removeShadowLayer();
    fHighlighted = false;
    applyFill();
}

void CatalogTileView::focusInEvent(QFocusEvent* event) {
    CollectionViewItemBase::focusInEvent(event);
    applyFill();
}

void CatalogTileView::focusOutEvent(QFocusEvent* event) {
    CollectionViewItemBase::focusOutEvent(event);
    applyFill();
}

void CatalogTileView::resizeEvent(QResizeEvent* event) {
    CollectionViewItemBase::resizeEvent(event);
    fContainerBox->setGeometry(rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin));
    setName(fName);
}

void CatalogTileView::paintEvent(QPaintEvent*) {}

// The control background normally; the selected-control colour under the
// pointer or with the keyboard focus.
void CatalogTileView::applyFill() {
    const auto& colors = palette();
    const auto fill = isHighlighted() ? colors.color(QPalette::Highlight).lighter(180) : colors.color(QPalette::Base);
    const auto border = colors.color(QPalette::Mid);
    fContainerBox->setStyleSheet(QStringLiteral("QFrame#containerBox { background: %1; border: 1px solid %2; "
                                                "border-radius: %3px; }")
                                     .arg(fill.name(), border.name())
                                     .arg(static_cast<int>(cornerRadius)));
}

} // namespace skyloom
