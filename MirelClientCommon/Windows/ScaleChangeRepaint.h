#pragma once

#include <QObject>

namespace skyloom {

// A window whose device pixel ratio changes after it was painted is painted again whole, at the new ratio. On
// Wayland the toolkit maps a window at the largest output scale it knows and learns the ratio of the output it is
// on only once the compositor says the window entered it; it then takes a new, blank buffer, paints only what was
// marked dirty, and a question that opened over a window on a lower-scale output showed black but for the button
// that took the keyboard. The change is seen on the window's next expose or paint, which the toolkit sends once the
// new buffer is in place, and marking the whole window dirty there lets that same pass paint it.
// One for the application, made on the main thread.
class ScaleChangeRepaint : public QObject {
public:
    ScaleChangeRepaint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace skyloom
