#pragma once

#include <QWidget>

namespace skyloom {

// A small borderless tool window above the streaming window that the user can drag by its background. It shows
// one content widget with rounded corners, and the window takes the content's rounded shape: outside the corners
// the desktop shows through, with or without a compositing manager (a translucent window without one shows
// black where it is transparent). It stands over the streaming window as a transient (TransientParent), never as its
// child: the streaming window may be destroyed (full screen on several monitors and back, a reconnect's new window)
// while this window lives on. Main thread only.
class FloatingWindow : public QWidget {
    Q_OBJECT

public:
    FloatingWindow(const QSize& contentSize, int cornerRadius);

    // Replaces the content; the window takes ownership and the previous content is deleted later.
    void setContent(QWidget* content);
    QWidget* content() const { return fContent; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void shapeToRoundedCorners();

    int fCornerRadius = 0;
    QWidget* fContent = nullptr;
    QPoint fDragOffset;
};

} // namespace skyloom
