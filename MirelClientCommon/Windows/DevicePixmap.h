#pragma once

#include <QObject>
#include <QPixmap>
#include <QSize>

#include <functional>

class QLabel;

namespace skyloom {

// Pictures the client makes for its widgets, made for the device pixel ratio of the screen they are shown on, so that
// on a scaled screen they are as sharp as the text beside them: `size` logical pixels drawn in size × ratio device
// pixels, the pixmap marked with the ratio. Main thread only.
class DevicePixmap : public QObject {
    Q_OBJECT

public:
    // Makes the picture for a device pixel ratio.
    using Maker = std::function<QPixmap(qreal ratio)>;

    // A picture file within `size`: an SVG drawn at that size, any other image scaled to it.
    static QPixmap fromFile(const QString& path, const QSize& size, qreal ratio,
                            Qt::AspectRatioMode mode = Qt::KeepAspectRatio);
    // A transparent pixmap to paint on in logical pixels.
    static QPixmap blank(const QSize& size, qreal ratio);

    // Shows the picture `make` makes for the label's ratio in the label, and makes it again when the label's ratio
    // changes: when the label moves to a screen of another ratio, or its screen's ratio changes (noticed before the
    // label is painted next). A later call replaces the picture and its maker.
    static void show(QLabel& label, Maker make);
    // Shows the picture file within `size` in the label in the same way.
    static void showFile(QLabel& label, const QString& path, const QSize& size,
                         Qt::AspectRatioMode mode = Qt::KeepAspectRatio);
    // Shows the picture file stretched over the whole label, drawn for the label's size and ratio when the label is
    // painted at a size or ratio it was not drawn for: a label resized many times between two paints, or hidden while
    // resized, draws it once.
    static void fillWithFile(QLabel& label, const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DevicePixmap(QLabel& label);
    // The label's keeper, made on its first use.
    static DevicePixmap& of(QLabel& label);
    bool isMadeForLabel() const;
    void makeForLabel();

    QLabel& fLabel;
    Maker fMake;
    qreal fRatio = 0;
    // The picture fills the label: it is made again for a new size too, once the label is painted.
    bool fFillsLabel = false;
    QSize fSize;
};

} // namespace skyloom
