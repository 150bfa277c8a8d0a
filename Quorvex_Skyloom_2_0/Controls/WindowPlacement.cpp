/*
 * Places top-level windows and lets the user drag them by their background. Centring picks a
 * screen, moves the window there and then corrects a window too large for it, while the filter
 * works from the mouse events of the window it is installed on.
 */
#include "Controls/WindowPlacement.h"

#include "Windows/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <fmt/format.h>

namespace skyloom {

std::string describeFrame(const QRect& frame) {
    // Doubled braces print as single ones, so a frame at 10, 20 sized 300 by 200 gives "{{10, 20},
    // {300, 200}}".
    return fmt::format("{{{{{}, {}}}, {{{}, {}}}}}", frame.x(), frame.y(), frame.width(), frame.height());
}

void centerOnScreen(QWidget* window) {
    const auto* screen = !ScreenFit::windowSystemPlacesWindows() ? QGuiApplication::primaryScreen()
                         : window->isVisible()                    ? window->screen()
                                                                  : ScreenFit::screenInUse();
    if (!screen) {
        return;
    }
    auto frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
    // A window taller or wider than the free area would have its title bar centred off the screen.
    ScreenFit::keepOnScreen(window);
}

BackgroundDragFilter::BackgroundDragFilter(QWidget* window) : QObject(window), fWindow(window) {
    window->installEventFilter(this);
}

bool BackgroundDragFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != fWindow) {
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // The grab point relative to the window: a press at (500, 400) on a window at (300, 250)
        // stores (200, 150), and a drag to (510, 400) then moves the window to (310, 250).
        fDragOffset = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - fWindow->pos();
    } else if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (move->buttons() & Qt::LeftButton) {
            fWindow->move(move->globalPosition().toPoint() - fDragOffset);
        }
    }
    // The events are observed, not consumed, so the window still handles them.
    return false;
}

} // namespace skyloom
