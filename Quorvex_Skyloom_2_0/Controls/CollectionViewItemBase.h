#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace skyloom {

// The base of the catalog's and the application list's tiles: a widget with
// rounded corners that reports a single click, or Return, Enter or Space while
// it has the keyboard focus, to its click handler and can
// give a view of the tile a soft drop shadow (tiles show it while the pointer
// is over them: enterEvent and leaveEvent are theirs to extend). Main thread only.
class CollectionViewItemBase : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 8.0;

    explicit CollectionViewItemBase(QWidget* parent = nullptr);

    // Called for the first click of a click sequence, after the widget's own
    // handling, and for Return, Enter or Space (not held down) with the focus.
    std::function<void()> clickActionHandler;

    // Gives the view a drop shadow in the tile shadow colour, offset 5 right
    // and 5 down with a radius of 6, in place of any shadow shown before.
    // Nothing happens without a view.
    void addShadowLayer(QWidget* view);
    // Switches the shadow off on the view that shows it; the view keeps the
    // effect, switched off, for the next time.
    void removeShadowLayer();
    // The view that carries the shadow, if any.
    QWidget* shadowView() const { return fShadowView; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> fShadowView;
    std::optional<quint64> fLastPressTime;
};

} // namespace skyloom
