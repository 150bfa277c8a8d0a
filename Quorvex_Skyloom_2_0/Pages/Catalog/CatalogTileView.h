#pragma once

#include "Controls/CollectionViewItemBase.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPointer>

#include <functional>

namespace skyloom {

// The look shared by the catalog and application tiles: a rounded box with
// an image above a name of up to two lines. The box takes the selected-control
// colour and a drop shadow while the pointer is over the tile, and the colour
// alone while the tile has the keyboard focus. Main thread only.
class CatalogTileView : public CollectionViewItemBase {
    Q_OBJECT

public:
    static constexpr int imageSize = 64;
    static constexpr int imageCornerRadius = 10;

    explicit CatalogTileView(QWidget* parent = nullptr);

    QFrame* containerBox() const { return fContainerBox; }
    // The image, drawn with rounded corners for the device pixel ratio of the tile's screen.
    void setImage(const QImage& image);
    // A picture file of the client's own (an SVG), drawn in the same way for the tile's screen.
    void setImageFile(const QString& path);
    // The name; a name too long for two lines ends in an ellipsis and shows
    // in full as the tile's tool tip.
    void setName(const QString& name);
    const QString& name() const { return fName; }
    // Drawn in the selected-control colour: under the pointer or with the focus.
    bool isHighlighted() const { return fHighlighted || hasFocus(); }

protected:
    QLabel* imageView() const { return fImageView; }
    QLabel* nameField() const { return fNameField; }

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The box draws the tile; the margin around it holds the shadow.
    void paintEvent(QPaintEvent* event) override;

private:
    void showImage(const std::function<QImage(qreal ratio)>& image);
    void applyFill();

    QPointer<QFrame> fContainerBox;
    QPointer<QLabel> fImageView;
    QPointer<QLabel> fNameField;
    QString fName;
    bool fHighlighted = false;
};

} // namespace skyloom
