#pragma once

#include <QWidget>

namespace skyloom {

// A small borderless tool window above the streaming window that the user can drag by its background. It shows
// one content widget and keeps its transparency around it. Main thread only.
class FloatingWindow : public QWidget {
    Q_OBJECT

public:
    explicit FloatingWindow(const QSize& contentSize);

    // Replaces the content; the window takes ownership and the previous content is deleted later.
    void setContent(QWidget* content);
    QWidget* content() const { return fContent; }
    // Keeps this window one level above the given one, or above nothing.
    void attachTo(QWidget* parentWindow);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QWidget* fContent = nullptr;
    QPoint fDragOffset;
};

} // namespace skyloom
