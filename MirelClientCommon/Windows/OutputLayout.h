#pragma once

#include <QObject>

namespace skyloom {

// How a Wayland compositor lays its outputs out, where the toolkit cannot tell. GNOME's compositor lays them out in
// device pixels unless fractional scaling is turned on: an output of 1400x950 pixels at scale 2 then spans 1400x950
// in the compositor's space, and the toolkit takes that for the screen's size in logical pixels, while a window drawn
// at scale 2 takes two of the output's pixels for each of its own: the output holds a window of 700x475 only. The
// compositor says which layout it uses on the session bus; its answer comes a moment after the first question, and a
// new one whenever its monitors change: changed() then. Elsewhere (X11, other compositors) the screens are laid out
// in logical pixels. Main thread only.
class OutputLayout : public QObject {
    Q_OBJECT

public:
    // Made with its first use, on Wayland asking the compositor at once; it goes with the application.
    static OutputLayout& shared();

    // Whether the compositor lays its outputs out in device pixels, so that a screen's geometry is its size in them.
    bool inDevicePixels() const { return fInDevicePixels; }

signals:
    void changed();

private:
    OutputLayout();

    Q_SLOT void ask();
    void answered(bool inDevicePixels);

    bool fInDevicePixels = false;
};

} // namespace skyloom
