#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

#include <array>
#include <utility>

class QVariantAnimation;

namespace skyloom {

// A push or toggle button that draws itself: a rounded background and border
// whose colours change between an off and an on state, a tinted icon with an
// optional alternate icon that cross-fades with it, a title, and an optional
// glow around icon and title. Colour changes run as animations of the given
// durations. Every look property is a Qt property, so a form can set it.
//
// It tracks presses itself: a momentary button shows the on colours while
// pressed and sends `clicked` on release; a non-momentary one toggles on each
// press and keeps its state; dragging out of the button undoes the press and
// sends nothing. A disabled button is drawn at half opacity and lets clicks
// through to the widget beneath. Main thread only.
class FlatButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool momentary READ momentary WRITE setMomentary)
    Q_PROPERTY(double onAnimationDuration READ onAnimationDuration WRITE setOnAnimationDuration)
    Q_PROPERTY(double offAnimationDuration READ offAnimationDuration WRITE setOffAnimationDuration)
    Q_PROPERTY(double glowRadius READ glowRadius WRITE setGlowRadius)
    Q_PROPERTY(double glowOpacity READ glowOpacity WRITE setGlowOpacity)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor activeBorderColor READ activeBorderColor WRITE setActiveBorderColor)
    Q_PROPERTY(QColor buttonColor READ buttonColor WRITE setButtonColor)
    Q_PROPERTY(QColor activeButtonColor READ activeButtonColor WRITE setActiveButtonColor)
    Q_PROPERTY(QColor iconColor READ iconColor WRITE setIconColor)
    Q_PROPERTY(QColor activeIconColor READ activeIconColor WRITE setActiveIconColor)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor activeTextColor READ activeTextColor WRITE setActiveTextColor)
    Q_PROPERTY(QPixmap image READ image WRITE setImage)
    Q_PROPERTY(QPixmap alternateImage READ alternateImage WRITE setAlternateImage)
    Q_PROPERTY(ImagePosition imagePosition READ imagePosition WRITE setImagePosition)

public:
    enum class ImagePosition { noImage, imageOnly, imageLeft, imageRight, imageBelow, imageAbove, imageOverlaps };
    Q_ENUM(ImagePosition)

    // The drawn parts whose colour animates.
    enum class Channel { background, border, icon, alternateIcon, glow };

    explicit FlatButton(QWidget* parent = nullptr);
    explicit FlatButton(const QString& title, QWidget* parent = nullptr);

    bool momentary() const { return fMomentary; }
    void setMomentary(bool momentary);
    double onAnimationDuration() const { return fOnAnimationDuration; }
    void setOnAnimationDuration(double seconds) { fOnAnimationDuration = seconds; }
    double offAnimationDuration() const { return fOffAnimationDuration; }
    void setOffAnimationDuration(double seconds) { fOffAnimationDuration = seconds; }
    double glowRadius() const { return fGlowRadius; }
    void setGlowRadius(double radius);
    double glowOpacity() const { return fGlowOpacity; }
    void setGlowOpacity(double opacity);
    double cornerRadius() const { return fCornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return fBorderWidth; }
    void setBorderWidth(double width);

    QColor borderColor() const { return fBorderColor; }
    void setBorderColor(const QColor& color);
    QColor activeBorderColor() const { return fActiveBorderColor; }
    void setActiveBorderColor(const QColor& color);
    QColor buttonColor() const { return fButtonColor; }
    void setButtonColor(const QColor& color);
    QColor activeButtonColor() const { return fActiveButtonColor; }
    void setActiveButtonColor(const QColor& color);
    QColor iconColor() const { return fIconColor; }
    void setIconColor(const QColor& color);
    QColor activeIconColor() const { return fActiveIconColor; }
    void setActiveIconColor(const QColor& color);
    QColor textColor() const { return fTextColor; }
    void setTextColor(const QColor& color);
    QColor activeTextColor() const { return fActiveTextColor; }
    void setActiveTextColor(const QColor& color);

    QPixmap image() const { return fImage; }
    void setImage(const QPixmap& image);
    QPixmap alternateImage() const { return fAlternateImage; }
    void setAlternateImage(const QPixmap& image);
    ImagePosition imagePosition() const { return fImagePosition; }
    void setImagePosition(ImagePosition position);

    // The on/off state.
    bool isOn() const { return fOn; }
    void setOnState(bool on);

    // The colour a part shows now (mid-animation: the animated value) and the
    // colour it is moving to; the animation that runs for it, if any.
    QColor shownColor(Channel channel) const;
    QColor targetColor(Channel channel) const;
    const QVariantAnimation* runningAnimation(Channel channel) const;
    QColor titleColor() const { return fTitleColor; }

    // Where the icon and the title are drawn, in the button's coordinates.
    QRect iconRect() const { return layoutTitleAndIcon().first; }
    QRect titleRect() const { return layoutTitleAndIcon().second; }

    void removeAllAnimations();
    void animateColors(bool on);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct AnimatedColor {
        QColor shown;
        QColor target;
        QVariantAnimation* animation = nullptr;
    };

    std::pair<QRect, QRect> layoutTitleAndIcon() const;
    void reapplyColors();
    void animate(Channel channel, const QColor& to, double seconds);
    void flipAndAnimate();
    AnimatedColor& color(Channel channel) { return fColors[static_cast<std::size_t>(channel)]; }
    const AnimatedColor& color(Channel channel) const { return fColors[static_cast<std::size_t>(channel)]; }
    void drawTintedIcon(QPainter& painter, const QPixmap& image, const QColor& tint) const;

    bool fMouseDown = false;
    bool fMouseInside = false;
    bool fMomentary = true;
    bool fOn = false;
    double fOnAnimationDuration = 0;
    double fOffAnimationDuration = 0.1;
    double fGlowRadius = 0;
    double fGlowOpacity = 0;
    double fCornerRadius = 4.0;
    double fBorderWidth = 1.0;
    QColor fBorderColor = Qt::darkGray;
    QColor fActiveBorderColor = Qt::white;
    QColor fButtonColor = Qt::white;
    QColor fActiveButtonColor = Qt::white;
    QColor fIconColor = Qt::gray;
    QColor fActiveIconColor = Qt::black;
    QColor fTextColor = Qt::gray;
    QColor fActiveTextColor = Qt::gray;
    QColor fTitleColor;
    QPixmap fImage;
    QPixmap fAlternateImage;
    ImagePosition fImagePosition = ImagePosition::noImage;
    std::array<AnimatedColor, 5> fColors;
};

} // namespace skyloom
