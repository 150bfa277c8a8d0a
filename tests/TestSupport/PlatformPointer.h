#pragma once

#include <QPointF>
#include <QWindow>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include <cmath>

// The pointer as the platform reports it to a window: on a device pixel, given in the window's device pixels (the
// toolkit divides them by the ratio itself), and handled at once, as the application's loop would handle it.
namespace skyloom::test {

class PlatformPointer {
public:
    explicit PlatformPointer(QWindow* window) : fWindow(window) {}

    // `device` relative to the window.
    void move(QPointF device) { send(device, QEvent::MouseMove, Qt::NoButton); }
    void press(QPointF device, Qt::MouseButton button = Qt::LeftButton) {
        fButtons |= button;
        send(device, QEvent::MouseButtonPress, button);
    }
    void release(QPointF device, Qt::MouseButton button = Qt::LeftButton) {
        fButtons &= ~Qt::MouseButtons(button);
        send(device, QEvent::MouseButtonRelease, button);
    }
    void click(QPointF device, Qt::MouseButton button = Qt::LeftButton) {
        move(device);
        press(device, button);
        release(device, button);
    }
    void wheel(QPointF device, int angle) {
        QWindowSystemInterface::handleWheelEvent(fWindow, device, global(device), QPoint(), QPoint(0, angle),
                                                 fModifiers);
        QWindowSystemInterface::flushWindowSystemEvents();
    }
    void setModifiers(Qt::KeyboardModifiers modifiers) { fModifiers = modifiers; }

private:
    QPointF global(QPointF device) const { return device + QPointF(fWindow->handle()->geometry().topLeft()); }

    void send(QPointF device, QEvent::Type type, Qt::MouseButton button) {
        QWindowSystemInterface::handleMouseEvent(fWindow, device, global(device), fButtons, button, type, fModifiers);
        QWindowSystemInterface::flushWindowSystemEvents();
    }

    QWindow* fWindow;
    Qt::MouseButtons fButtons;
    Qt::KeyboardModifiers fModifiers;
};

} // namespace skyloom::test
