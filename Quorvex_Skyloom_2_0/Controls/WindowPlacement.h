#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

#include <string>

class QWidget;

namespace skyloom {

// A frame as log lines show it: "{{x, y}, {width, height}}".
std::string describeFrame(const QRect& frame);

// Centres a top-level window on the primary screen's available area, inside it. Where the window system places the
// windows itself, the screen is the one the window is on, or will open on while hidden: there a move shows nothing,
// but the toolkit takes the screen under the window's position for the window's own, and sizes it for that one.
void centerOnScreen(QWidget* window);

// Lets the user move a frameless or fixed window by dragging any empty area
// of it: installed on the window, it moves the window with the left button.
// Main thread only.
class BackgroundDragFilter : public QObject {
public:
    explicit BackgroundDragFilter(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* fWindow;
    QPoint fDragOffset;
};

} // namespace skyloom
