#pragma once

#include <QObject>

class QWindow;

namespace skyloom {

// While a modal dialog is open, the keyboard that goes to a window it blocks goes on to the dialog, as a click on
// such a window does. The toolkit means to do this itself, but on X11 it hands the keyboard to the blocked window
// that the dialog stands over instead: when a window that depends on that one (the notification panel over a
// streaming window) loses the keyboard to a print dialog opening, the keyboard ended on the streaming window, where
// no key reached anything until a click. One for the application, made on the main thread; it acts on the next turn
// of the loop, once the toolkit has settled which window has the keyboard. On Wayland the dialog's activation is a
// request the compositor may refuse (it grants it only through xdg-activation); the keyboard then stays where the
// compositor put it, and a click on the dialog takes it there.
class ModalKeyboardRelay : public QObject {
public:
    ModalKeyboardRelay();

    // The open modal window that takes the keyboard for `window`: the last one of a chain of modal windows each
    // blocking the one before; none when `window` is not blocked.
    static QWindow* blockerOf(QWindow* window);

private:
    void onFocusWindowChanged(QWindow* window);
};

} // namespace skyloom
