#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

namespace skyloom {

// Which window a window of the client stands over (its transient parent): the window manager keeps it above that
// window, and a window-modal one blocks that window. Qt tells the window system only when it maps a window, and keeps
// naming a parent after it was destroyed; here the toolkit and the window system hear of a change at once, while the
// window stays shown where it stands: mapping it again would end the loop of a dialog that runs one, put it where the
// window manager places new windows, and move it up or down among the others.
// - A parent that the window manager does not hold yet (it has not been mapped so far) is named again once it is
//   mapped, and raised then, so that the windows over it come above it.
// - Once the native window of a window that others stand over goes, they stand over none: no window names a window
//   that is gone, and on Wayland the toolkit would close them with it. A hand-over from that window's widget still
//   takes them along.
// On Wayland only the toolkit hears of a change (QWindow::setTransientParent): Qt names the parent to the compositor
// (xdg_toplevel.set_parent) when it maps the window, the stacking order cannot be read (no side window is found
// above another) and a raise does nothing, as the compositor alone stacks windows. There a parent that comes back
// (hidden, then shown) has the open windows over it, modal ones aside, mapped anew once it is mapped, so that they
// come above it again; a parent mapped for the first time does not, and the open windows over it and the side
// windows beside it are known to be beneath it until each is mapped anew or activated.
// Main thread only.
class TransientParent {
public:
    TransientParent() = delete;

    // `window` stands over `over`'s window from now on; none: over no window.
    static void set(QWidget& window, QWidget* over);
    // Every window that stands over `from`'s window, or did until its native window went, stands over `to`'s instead
    // (none: over no window); the windows kept above come above `to`'s window once it shows, in their order.
    static void handOver(QWidget* from, QWidget* to, std::vector<QPointer<QWidget>> keptAbove = {});
    // The side windows (SideWindow) shown above the window in the window manager's order, lowest first: a window that
    // takes its place keeps them above it.
    static std::vector<QPointer<QWidget>> sideWindowsAbove(const QWidget& window);
    // Shows the window in front of the window it stands over, as a window that the user asks for from a toolbar or a
    // menu: brought back if the client minimised it, raised and activated. Where the compositor stacks the windows a
    // window that stayed shown while a newer window of the client was mapped over it for the first time (a
    // reconnect's streaming window, which the windows over the one it replaced are handed to) stays beneath it, as a
    // raise does nothing there: such a window is mapped anew, where and as it is, so that it comes above the window it
    // stands over. One that a modal window stands over is not: the question would stay beneath it. A shown window that
    // nothing newer covers stays where it stands.
    // A window that the client shows by itself, while the user works elsewhere (one that shows without activating,
    // Qt::WA_ShowWithoutActivating: a session's alert), is shown where it stands and raised, never mapped anew nor
    // activated: the keyboard stays where the user left it.
    static void showInFront(QWidget& window);
};

} // namespace skyloom
