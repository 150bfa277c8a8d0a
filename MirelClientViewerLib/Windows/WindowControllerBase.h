#pragma once

#include "Logging/LogManager.h"
#include "Models/ViewerRect.h"
#include "Screens/ScreenEntity.h"
#include "Screens/ScreenProvider.h"
#include "Screens/ScreenRotation.h"
#include "Windows/FramedFit.h"

#include <QMainWindow>
#include <QMargins>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class QResizeEvent;
class QScreen;

namespace skyloom {

// The base of the viewer's streaming windows: answers the window-state
// questions of WindowController for the window it owns and turns the window's
// events into six overridable hooks.
//
// Qt reports no "will/did enter full screen" and no "end of live resize", so
// they are derived from the window's events, watched through an event filter:
// - A WindowStateChange that flips the full-screen state is the "will enter"
//   (or "will exit"): isTogglingFullscreen is set at once. A move or resize
//   that ended full screen without one counts as "will exit" too. The window manager
//   then moves and resizes the window; the transition counts as done
//   ("did enter"/"did exit") once no resize has arrived for
//   kFullscreenSettleMs, and only then does the enter or exit hook run, after
//   which the flag drops.
// - A resize of the shown window outside a full-screen transition starts a
//   live resize; it ends when no further resize has arrived for
//   kLiveResizeSettleMs, which raises onWindowResize(). The first resize of a
//   newly shown window and the size changes the controller makes itself
//   (inside a GeometryChange) raise nothing. A resize of the window's content
//   alone (a bar above it shown or hidden, in a window or in full screen)
//   counts as a resize of the window.
// - WindowActivate is "became main"; a QCloseEvent not caused by close() is a
//   user's close that windowShouldClose() may refuse; the QWindow's
//   screenChanged signal is the change of screen, and so is a change of its
//   screen's scale (the user picked another scale for the monitor).
// - The window system frames a window only once it is shown, so a window
//   fitted into a screen's free area before then reaches past it by its
//   title bar and borders. Whenever the shown window's frame margins change,
//   it is fitted again, frame included; when that changes its content's size,
//   onWindowResize() runs as for a live resize. So it is when the window changes screens: on Wayland the compositor
//   picks the screen a window opens on.
// - Where Qt draws the window's frame itself (Wayland without the compositor's decorations), that frame keeps the
//   pointer from the content's edge pixels: the window keeps its content clear of them (its contents margins).
// While isTogglingFullscreen is set, a screen change or the end of a live
// resize reaches no hook. A hook may release the last reference to its
// controller (closing does): nothing here touches the controller after a hook.
//
// Positions and frames of the WindowController interface are in the
// ScreenEntity system (origin at the lower left of the primary screen, y up),
// converted by the screen provider. Main thread only.
class WindowControllerBase : public QObject {
    Q_OBJECT

public:
    static constexpr int kLiveResizeSettleMs = 250;
    static constexpr int kFullscreenSettleMs = 150;

    // Without a provider the application's screens are used.
    explicit WindowControllerBase(std::shared_ptr<const ScreenProvider> screenProvider = nullptr);
    ~WindowControllerBase() override;

    bool isTogglingFullscreen() const { return fIsTogglingFullscreen; }
    bool isLiveResizing() const { return fIsLiveResizing; }

    // What WindowController asks; subclasses implementing it forward here.
    bool isVisible() const;
    bool isMiniaturized() const;
    bool isFullscreen() const;
    double scaleFactor() const;
    ScreenRotation rotation() const;
    std::shared_ptr<const ScreenEntity> currentScreen() const;
    ViewerRect displayFrame() const;
    void show();
    void close();
    // Centres the window on its screen's free area; a full-screen window stays as it is.
    void center();
    void bringToFront();
    QMainWindow* window() const { return fWindow.data(); }

    // The window's event translations; each runs its hook as described above.
    void windowDidBecomeMain();
    void windowWillClose();
    void windowWillStartLiveResize();
    void windowDidEndLiveResize();
    void windowDidChangeScreen();
    void windowDidChangeScreenScale();
    void windowWillEnterFullScreen();
    void windowDidEnterFullScreen();
    void windowWillExitFullScreen();
    void windowDidExitFullScreen();
    // Asked before a user's close; false keeps the window open.
    virtual bool windowShouldClose() { return true; }

protected:
    // Size changes the controller makes itself; they raise no resize hook.
    class GeometryChange {
    public:
        explicit GeometryChange(WindowControllerBase& owner) : fOwner(owner) { ++fOwner.fGeometryChanges; }
        ~GeometryChange() { --fOwner.fGeometryChanges; }
        GeometryChange(const GeometryChange&) = delete;
        GeometryChange& operator=(const GeometryChange&) = delete;

    private:
        WindowControllerBase& fOwner;
    };

    virtual void onWindowActivated();
    virtual void onWindowClosing();
    virtual void onWindowResize();
    virtual void onWindowChangeScreen();
    virtual void onWindowEnterFullscreen();
    virtual void onWindowExitFullscreen();

    // Takes ownership of the window. Its events reach the hooks only after watchWindow().
    void setWindow(QMainWindow* window);
    // Makes this controller the window's delegate: from now on its events reach the hooks.
    void watchWindow();
    // The window's content: the central widget; null without one.
    QWidget* contentView() const;
    const std::shared_ptr<const ScreenProvider>& screenProvider() const { return fScreenProvider; }
    // The window's frame, decorations included, in the ScreenEntity system; the zero rectangle without a window.
    ViewerRect frameInScreenSpace() const;
    // Moves the window so that the lower-left corner of its frame is at the point (ScreenEntity system). A
    // full-screen window is neither moved nor resized: either would end its full screen behind the viewer's back.
    void moveFrameOrigin(const QPointF& origin);
    // Resizes the window so that its content gets that size; nothing for a full-screen window.
    void setContentSize(const QSizeF& size);
    // Moves the window, shrinking it where it must, into the free area of a screen; nothing in full screen.
    void keepOnScreen();
    // The free areas of the screens in windowing-system coordinates, the primary screen's first.
    std::vector<QRect> freeScreenAreas() const;
    // The frame of the window's screen in the ScreenEntity system; none without a window or screen.
    std::optional<ViewerRect> windowScreenFrame() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    const LoggerPtr logger = LogManager::defaultLogger();

private:
    void onWindowStateChanged();
    // A resize of the window or of its content: a live resize, or a full-screen transition not yet settled.
    void followResize(const QResizeEvent& resize);
    // A move or resize that ended full screen behind the window's back counts as the end of full screen.
    void followFullscreenEndedByGeometry();
    // Fits the shown window again, frame included, once the window system has framed it (FramedFit).
    void fitOnceFramed();
    // Keeps the content clear of the edges that a frame Qt draws itself takes from it (contents margins).
    void keepContentClearOfTheFrame(const QMargins& frame);
    // Fits the window into its screen's free area; when that changes its content's size, onWindowResize() runs.
    void fitToScreen();
    // Follows the scale of the screen the window is on now.
    void watchScreenScale();

    std::shared_ptr<const ScreenProvider> fScreenProvider;
    QPointer<QMainWindow> fWindow;
    bool fIsTogglingFullscreen = false;
    bool fIsLiveResizing = false;
    bool fWasFullscreen = false;
    bool fClosingByCall = false;
    bool fScreenWatched = false;
    QPointer<QScreen> fScaledScreen;
    int fGeometryChanges = 0;
    FramedFit fFramedFit;
    QTimer fLiveResizeTimer;
    QTimer fFullscreenTimer;
};

} // namespace skyloom
