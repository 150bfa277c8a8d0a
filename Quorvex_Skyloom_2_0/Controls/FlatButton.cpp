/*
 * Draws a two-state button whose background, border, icon and glow colours fade when its state
 * changes. Mouse events and setOnState change fOn, animateColors picks the colour each channel
 * should end at, and animate moves the channel's shown colour there, asking for a repaint at each
 * step. paintEvent reads only the shown colours, so it needs no knowledge of the state. The colour
 * setters go through the same path by way of reapplyColors. The title has no channel: its colour
 * switches at once.
 */
#include "Controls/FlatButton.h"

#include "Windows/DevicePixmap.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace skyloom {

namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int nearest(double value) {
    return static_cast<int>(std::lround(value));
}

constexpr double kDisabledOpacity = 0.5;

} // namespace

FlatButton::FlatButton(QWidget* parent) : FlatButton(QString(), parent) {}

FlatButton::FlatButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAttribute(Qt::WA_Hover);
    // Moves therefore arrive without a pressed button too, which is why mouseMoveEvent checks
    // fMouseDown.
    setMouseTracking(true);
    fTitleColor = fTextColor;
    // animate compares a new colour with the channel's target, so each channel needs a defined
    // starting value.
    for (auto channel : {Channel::background, Channel::border, Channel::icon, Channel::alternateIcon, Channel::glow}) {
        color(channel).shown = color(channel).target = Qt::transparent;
    }
    // Sets the off colours as targets; the next call jumps straight to them, so a new button
    // appears finished instead of fading in.
    animateColors(false);
    removeAllAnimations();
}

void FlatButton::setMomentary(bool momentary) {
    fMomentary = momentary;
    reapplyColors();
}

void FlatButton::setGlowRadius(double radius) {
    fGlowRadius = radius;
    reapplyColors();
}

void FlatButton::setGlowOpacity(double opacity) {
    fGlowOpacity = opacity;
    reapplyColors();
}

void FlatButton::setCornerRadius(double radius) {
    fCornerRadius = radius;
    update();
}

void FlatButton::setBorderWidth(double width) {
    fBorderWidth = width;
    update();
}

// Setting a colour of the state not shown leaves the targets as they are and starts no fade, but
// reapplyColors still brings running fades to their end.
#define SKYLOOM_FLAT_BUTTON_COLOR_SETTER(setter, field)                                                                \
    void FlatButton::setter(const QColor& value) {                                                                     \
        field = value;                                                                                                 \
        reapplyColors();                                                                                               \
    }
SKYLOOM_FLAT_BUTTON_COLOR_SETTER(setBorderColor, fBorderColor)
SKYLOOM_FLAT_BUTTON_COLOR_SETTER(setActiveBorderColor, fActiveBorderColor)
SKYLOOM_FLAT_BUTTON_COLOR_SETTER(setButtonColor, fButtonColor)
SKYLOOM_FLAT_BUTTON_COLOR_SETTER(setActiveButtonColor, fActiveButtonColor)
SKYLOOM_FLAT_BUTTON_COLOR_SETTER(setIconColor, fIconColor)
SKYLOOM_FLAT_BUTTON_COLOR_SETTER(setActiveIconColor, fActiveIconColor)
SKYLOOM_FLAT_BUTTON_COLOR_SETTER(setTextColor, fTextColor)
SKYLOOM_FLAT_BUTTON_COLOR_SETTER(setActiveTextColor, fActiveTextColor)
#undef SKYLOOM_FLAT_BUTTON_COLOR_SETTER

void FlatButton::setImage(const QPixmap& image) {
    fImage = image;
    // sizeHint depends on the image, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void FlatButton::setAlternateImage(const QPixmap& image) {
    fAlternateImage = image;
    update();
}

void FlatButton::setImagePosition(ImagePosition position) {
    fImagePosition = position;
    update();
}

void FlatButton::setOnState(bool on) {
    // Without this check, setting the same state again would cut a running fade short. No clicked
    // signal is sent from here; only a mouse release in this class sends it.
    if (on == fOn) {
        return;
    }
    fOn = on;
    animateColors(on);
}

QColor FlatButton::shownColor(Channel channel) const {
    return color(channel).shown;
}

QColor FlatButton::targetColor(Channel channel) const {
    return color(channel).target;
}

const QVariantAnimation* FlatButton::runningAnimation(Channel channel) const {
    const auto* animation = color(channel).animation;
    return animation != nullptr && animation->state() == QAbstractAnimation::Running ? animation : nullptr;
}

void FlatButton::removeAllAnimations() {
    for (auto& animated : fColors) {
        if (animated.animation != nullptr) {
            animated.animation->stop();
        }
        // Stopping leaves the colour wherever the fade stood, so it is moved to its end here. The
        // animation objects stay for reuse.
        animated.shown = animated.target;
    }
    update();
}

void FlatButton::animateColors(bool on) {
    // Running fades finish at once, so shown equals target in every channel before new ones start.
    // A button switched off halfway through its on fade jumps to the full on colour and fades back
    // from there.
    removeAllAnimations();
    const auto duration = on ? fOnAnimationDuration : fOffAnimationDuration;
    animate(Channel::background, on ? fActiveButtonColor : fButtonColor, duration);
    animate(Channel::border, on ? fActiveBorderColor : fBorderColor, duration);
    fTitleColor = on ? fActiveTextColor : fTextColor;
    // With a second image the two cross-fade, one turning transparent while the other takes the
    // active colour. With one image, that image is just recoloured.
    if (!fAlternateImage.isNull()) {
        animate(Channel::icon, on ? QColor(Qt::transparent) : fIconColor, duration);
        animate(Channel::alternateIcon, on ? fActiveIconColor : QColor(Qt::transparent), duration);
    } else {
        animate(Channel::icon, on ? fActiveIconColor : fIconColor, duration);
    }
    // Without a radius and an opacity the glow channel keeps its old target; paintEvent makes the
    // same test and draws no halo then.
    if (fGlowRadius > 0 && fGlowOpacity > 0) {
        animate(Channel::glow, on ? fActiveIconColor : QColor(Qt::transparent), duration);
    }
    update();
}

void FlatButton::reapplyColors() {
    animateColors(fOn);
}

void FlatButton::animate(Channel channel, const QColor& to, double seconds) {
    auto& animated = color(channel);
    // animateColors has already settled the channel, so an equal target means that nothing is left
    // to change.
    if (animated.target == to) {
        return;
    }
    const auto from = animated.shown;
    animated.target = to;
    const auto milliseconds = nearest(seconds * 1000.0);
    // A duration that rounds to zero, such as 0.0004 seconds, sets the colour without an
    // animation; the caller's update repaints it.
    if (milliseconds <= 0) {
        animated.shown = to;
        return;
    }
    // Made on the channel's first fade and connected once, then reused. The button is its parent
    // and deletes it.
    if (animated.animation == nullptr) {
        animated.animation = new QVariantAnimation(this);
        connect(animated.animation, &QVariantAnimation::valueChanged, this, [this, channel](const QVariant& value) {
            color(channel).shown = value.value<QColor>();
            update();
        });
    }
    animated.animation->stop();
    animated.animation->setDuration(milliseconds);
    animated.animation->setStartValue(from);
    animated.animation->setEndValue(to);
    animated.animation->start();
}

void FlatButton::flipAndAnimate() {
    fOn = !fOn;
    animateColors(fOn);
}

// The title's and the icon's places for the image position, from the
// button's size, the title's size in the button's font and the icon's size.
std::pair<QRect, QRect> FlatButton::layoutTitleAndIcon() const {
    const int w = width();
    const int h = height();
    const auto title = fontMetrics().size(Qt::TextSingleLine, text());
    const int tw = title.width();
    const int th = title.height();
    // Measured in device-independent units: a pixmap 32 pixels wide with a ratio of 2 counts as
    // 16.
    const auto icon = fImage.isNull() ? QSize() : fImage.deviceIndependentSize().toSize();
    const int iw = icon.width();
    const int ih = icon.height();
    // A third of the free width. With a width of 100, a title of 40 and an icon of 16 it is 44 /
    // 3, rounded to 15; imageLeft then puts the icon at 15 and the title at 100 - 40 - 6 = 54.
    const int hSpace = nearest((w - (tw + iw)) / 3.0);
    const int vSpace = nearest((h - (th + ih)) / 3.0);
    QPoint iconAt;
    QPoint titleAt;
    switch (fImagePosition) {
    case ImagePosition::imageLeft:
        iconAt = {hSpace, nearest((h - ih) / 2.0)};
        titleAt = {w - tw - 6, nearest((h - th) / 2.0)};
        break;
    case ImagePosition::imageRight:
        iconAt = {w - iw - hSpace, nearest((h - ih) / 2.0)};
        titleAt = {2, nearest((h - th) / 2.0)};
        break;
    case ImagePosition::imageBelow:
        iconAt = {nearest((w - iw) / 2.0), h - vSpace - ih};
        titleAt = {nearest((w - tw) / 2.0), 2};
        break;
    case ImagePosition::imageAbove:
        iconAt = {nearest((w - iw) / 2.0), vSpace};
        titleAt = {nearest((w - tw) / 2.0), h - th - 2};
        break;
    default:
        // Both are centred and would overlap, but for noImage and imageOnly paintEvent draws just
        // one of them.
        iconAt = {nearest((w - iw) / 2.0), nearest((h - ih) / 2.0)};
        titleAt = {nearest((w - tw) / 2.0), nearest((h - th) / 2.0)};
        break;
    }
    return {QRect(iconAt, icon), QRect(titleAt, title)};
}

QSize FlatButton::sizeHint() const {
    const auto title = fontMetrics().size(Qt::TextSingleLine, text());
    const auto icon = fImage.isNull() ? QSize() : fImage.deviceIndependentSize().toSize();
    // Title and icon widths are added whatever the image position: a 40 by 14 title with a 16 by
    // 16 icon gives 80 by 28.
    return {title.width() + icon.width() + 24, std::max(title.height(), icon.height()) + 12};
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(kDisabledOpacity);
    }
    const auto [iconRect, titleRect] = layoutTitleAndIcon();
    // The pen is centred on the outline, so half its width would fall outside the widget: a border
    // of 2 moves the frame in by 1.
    const auto inset = fBorderWidth / 2.0;
    const auto frame = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // A Qt pen of width 0 still draws a thin line, hence no pen at all for a button without a
    // border.
    painter.setPen(fBorderWidth > 0 ? QPen(shownColor(Channel::border), fBorderWidth) : QPen(Qt::NoPen));
    painter.setBrush(shownColor(Channel::background));
    painter.drawRoundedRect(frame, fCornerRadius, fCornerRadius);

    const auto glow = shownColor(Channel::glow);
    if (fGlowRadius > 0 && fGlowOpacity > 0 && glow.alpha() > 0) {
        // A soft halo: rings that fade out over the glow radius.
        const auto content = (fImage.isNull() || fImagePosition == ImagePosition::noImage)
                                 ? QRectF(titleRect)
                                 : QRectF(iconRect | titleRect);
        // At least one ring, since the count divides the opacity below and a radius under 0.5
        // rounds to 0.
        const int rings = std::max(1, nearest(fGlowRadius));
        painter.setPen(Qt::NoPen);
        for (int ring = rings; ring >= 1; --ring) {
            auto halo = glow;
            // The rings overlap and add up towards the content. With a radius of 3, an opacity of
            // 0.6 and an opaque glow, each has 0.2: the outer edge shows one layer, the middle
            // three.
            halo.setAlphaF(static_cast<float>(glow.alphaF() * fGlowOpacity / rings));
            painter.setBrush(halo);
            painter.drawRoundedRect(content.adjusted(-ring, -ring, ring, ring), ring, ring);
        }
    }

    if (!fImage.isNull() && fImagePosition != ImagePosition::noImage) {
        drawTintedIcon(painter, fImage, shownColor(Channel::icon));
        if (!fAlternateImage.isNull()) {
            drawTintedIcon(painter, fAlternateImage, shownColor(Channel::alternateIcon));
        }
    }
    if (fImagePosition != ImagePosition::imageOnly) {
        painter.setPen(fTitleColor);
        painter.setFont(font());
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
}

// The image serves as a mask: its shape is filled with the tint.
void FlatButton::drawTintedIcon(QPainter& painter, const QPixmap& image, const QColor& tint) const {
    // Spares the offscreen picture for the half of a cross-fade that is not visible.
    if (tint.alpha() == 0) {
        return;
    }
    const auto target = layoutTitleAndIcon().first;
    // The device's ratio rather than the widget's: the button may be drawn into a picture of another ratio.
    auto tinted = DevicePixmap::blank(target.size(), painter.device()->devicePixelRatioF());
    QPainter mask(&tinted);
    mask.setRenderHint(QPainter::SmoothPixmapTransform);
    mask.drawPixmap(QRect(QPoint(0, 0), target.size()), image);
    // SourceIn keeps the tint only where the image is opaque, in proportion to its alpha, so the
    // image's own colours do not matter.
    mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
    mask.fillRect(QRect(QPoint(0, 0), target.size()), tint);
    // Painting on the pixmap has to end before it is drawn elsewhere.
    mask.end();
    painter.drawPixmap(target.topLeft(), tinted);
}

void FlatButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A disabled button is not hit: clicks reach the widget beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
        update();
    }
}

// The base handler is not called, so this class keeps its own press state and sends clicked
// itself. The state flips on the press already, so the button shows the change before the release.
void FlatButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        return;
    }
    fMouseDown = true;
    fMouseInside = true;
    flipAndAnimate();
}

void FlatButton::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const bool inside = rect().contains(event->position().toPoint());
    // Only the first move out of the button during a press gets past this test, as leaving clears
    // fMouseDown.
    if (!fMouseDown || inside == fMouseInside) {
        return;
    }
    fMouseInside = inside;
    flipAndAnimate();
    if (!inside) {
        // Leaving undoes the press; coming back does not resume it.
        fMouseDown = false;
    }
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A press that left the button has cleared fMouseDown, so its release sends no click.
    if (!fMouseDown || event->button() != Qt::LeftButton) {
        return;
    }
    fMouseDown = false;
    // A momentary button flips back before the signal: starting from off, it sends clicked(false),
    // while one that keeps its state sends clicked(true).
    if (fMomentary) {
        flipAndAnimate();
    }
    emit clicked(fOn);
}

} // namespace skyloom
