#pragma once

#include <QObject>

namespace skyloom {

// Tells whether the turn of the event loop under way delivers an input event
// (a key, a click, a wheel turn, a shortcut, a window's close): whatever runs
// in such a turn may run inside the widget the event is for, so a page change
// or a window close asked for then waits for the next turn. The turn ends when
// the loop comes back to the posted events. Main thread only.
class InputEventTurns : public QObject {
    Q_OBJECT

public:
    // Starts watching the application's events; the watcher goes with the application.
    static void watch();
    static bool isInputTurn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    static InputEventTurns* instance();

    bool fInputTurn = false;
};

} // namespace skyloom
