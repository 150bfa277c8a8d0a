#pragma once

#include "Display/ZentraCocoaHeadFrame.h"
#include "Display/ZentraCocoaViewContext.h"

#include <QEvent>
#include <QJsonObject>
#include <QObject>
#include <QRegion>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QWidget>

#include <memory>

class QKeyEvent;
class QMouseEvent;
class QScreen;
class QWheelEvent;
class QWindow;

namespace zentra {

// Shows one head in a widget that the display was given: watches the widget's events, paints the head's picture in
// place of the widget's own painting, repainting only what a frame changed (its children still paint on top), fitted to
// the widget (a head in device pixels) or one picture pixel to a logical pixel (a head in logical pixels, smoothly
// scaled to the screen's ratio) as the display's image scaling says, and sends the widget's keyboard and mouse input
// to the instance in the head's pixels. The widget paints every pixel of what it repaints (black around the picture),
// so what lies below it is not painted first. A key combination that the keyboard keeps for the local user runs its
// handler instead and never reaches the instance, and neither does one that a shortcut of the client's own window
// takes: a modifier's press is held back until a key the session gets, or a click, shows that it belongs to the
// session, and only while that key or click still carries the modifier: a modifier whose release the window manager
// took with a desktop's shortcut (its grab leaves the focus here) is never sent, or, already sent, is released there at
// the next key or click that comes without it. Modifiers released with no key between go to the session together, in
// the order pressed (Alt+Shift switches a session's input language), unless a key came between whose press the
// desktop took (its release comes alone): that combination was the desktop's. A modifier key is known by what it is,
// not by the name the modifiers held give it. A key held down reaches the session as repeated presses and one release:
// while the widget has the keyboard, the X server is asked to repeat a key as presses alone.
// When the widget loses the keyboard focus, every key whose press went to the session is released there, since the
// real releases go to another window. A Control-click goes as a right click when the pointer says so. While mapped, the
// widget is the keyboard focus of its window: it takes the focus when it is mapped or shown and on a click, so that
// typing reaches the session whenever its window is active. A changed region is painted at once, in the same
// turn of the main loop that learnt of it, rather than in a turn of its own. A release of a key or button that finds
// the connection ended is owed to the session and reaches it first on its next connection, where the instance still
// holds the key or button; the real release that follows stays local.
//
// The pointer is read from the events of the widget's top-level window, where its position is still exactly the one
// the windowing system gave: the widget's own events have it rounded to whole logical pixels, and the toolkit picks the
// widget that gets them by that rounded position. The device pixels of the widget's visible part (clipped by its
// parents, without what its children and the widgets stacked over it cover) are the session's, each as the picture
// pixel drawn under it. A press there, and everything that follows it until its buttons are released, goes to the
// session and to nothing else of the window, wherever the pointer goes meanwhile (clamped to the picture); a press that
// began elsewhere, and its moves and release, never does. Moves with no button held reach the session over the visible
// part, and the window's widgets see them too, for their hovering. When the widget loses the pointer with buttons held
// (a modal window, its window deactivated, hidden or switched to or from full screen, a popup taking the keyboard, the
// widget hidden or released), the session gets their releases. The pointer is on the device pixel that contains it.
// Buttons the wire has no name for (back, forward) stay local.
//
// Threads: lives on the widget's thread (the main thread), as a child of the widget, and is only touched there.
class ZentraCocoaHeadView : public QObject {
    Q_OBJECT
public:
    ZentraCocoaHeadView(QWidget* widget, quint32 headIndex, std::shared_ptr<ZentraCocoaHeadFrame> frame,
                        std::shared_ptr<ZentraCocoaViewContext> context);

    // Gives the widget back as it was found: no more painting or input, focus policy, tracking and opacity restored;
    // the session gets the releases of the keys and buttons it holds, on its next connection when this one has ended.
    void release();
    // The region of the head's picture that changed (head pixels): only what it covers in the widget is repainted.
    void headChanged(const QRegion& region);
    QWidget* widget() const { return fWidget; }
    quint32 headIndex() const { return fHeadIndex; }
    QSize pictureSize() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paint(const QRegion& region);
    QRectF pictureRect() const;
    void takeKeyboard();
    // Reads the widget's pixel ratio again and follows the ratio of the screen it is on now.
    void watchScreen();
    // Watches the pointer on the widget's top-level window, which a new top-level replaces.
    void watchWindow();
    // A key of the keyboard: which one it is, the same at its press and its release (the keyboard's own number for
    // it where the window system gives one, else the toolkit's key), and the toolkit's key it is named by towards the
    // session, a modifier key by what it is. The name a key went out with at its press is the name of its release,
    // whatever the modifiers held make of the key meanwhile (1 and !, a letter and its dead key under AltGr).
    struct Key {
        qint64 id;
        int name;
    };
    static Key keyOf(const QKeyEvent* event);
    struct HeldModifier {
        Key key;
        Qt::KeyboardModifiers modifiers;
    };
    QList<Key>::iterator sentKey(qint64 id);
    QList<HeldModifier>::iterator heldModifier(qint64 id);
    // The modifiers held as the key's event happens, the key itself held while it is down and not at its release:
    // the toolkit counts the modifier of the name the key has, not of what it is (Meta for the Alt key under Shift).
    static Qt::KeyboardModifiers modifiersOf(const QKeyEvent* event, const Key& key, bool pressed);
    bool onKey(QKeyEvent* event, bool pressed);
    bool onKeyRelease(QKeyEvent* event, const Key& key, Qt::KeyboardModifiers modifiers);
    // Whether the press of the key with the modifiers held runs a combination the keyboard keeps for the local user.
    bool runsLocalCombination(const Key& key, Qt::KeyboardModifiers modifiers) const;
    static QJsonObject keyEvent(int key, const QString& text, bool pressed, Qt::KeyboardModifiers modifiers);
    // Sends the presses held back, in the order they came: what follows belongs to the session.
    void sendHeldModifiers();
    // Forgets the modifiers that an event comes without, but the key it is of: a press held back is never sent, and
    // a press the session heard is released there. Their releases went to whoever had grabbed the keyboard meanwhile
    // (the window manager, for a desktop's shortcut).
    void forgetReleasedModifiers(Qt::KeyboardModifiers held, qint64 eventKey = 0);
    // Releases in the session every key pressed there, latest first, and forgets the keys held back or kept.
    void releaseKeys();
    bool onWindowEvent(QEvent* event);
    // The device pixel under the pointer, relative to the window.
    QPoint devicePixel(const QPointF& windowPosition) const;
    // The widget's visible part, in its window's device pixels, as the toolkit paints it.
    QRegion visibleDevicePixels() const;
    // The picture pixel drawn under the device pixel of the window, or the nearest of the picture's pixels.
    QPoint headPosition(const QPoint& devicePixel) const;
    bool onPress(QMouseEvent* event);
    bool onRelease(QMouseEvent* event);
    bool onMove(QMouseEvent* event);
    bool onWheel(QWheelEvent* event);
    // Releases in the session every button pressed there.
    void releaseButtons();
    // True when the event was handed to a standing connection.
    bool sendPointer(QEvent::Type type, Qt::MouseButton button, const QPoint& head);
    bool send(QJsonObject message) const;
    // The release of a key or button the session heard pressed, which would stay held there whatever becomes of the
    // connection: owed to the session when the connection has ended, and sent first on its next one.
    bool sendRelease(QJsonObject message) const;

    QPointer<QWidget> fWidget;
    // The top-level window whose events carry the pointer.
    QPointer<QWindow> fPointerWindow;
    // The buttons whose press went to the session (as sent: a Control-click's left button as the right one) and whose
    // release has not, and where the session last heard the pointer. Buttons the wire has no name for stay local.
    Qt::MouseButtons fSessionButtons;
    QPoint fLastHeadPosition;
    // The widget's pixel ratio, read when the widget is shown, moves to another screen or its screen's ratio changes:
    // asking the widget costs more than painting a small change.
    qreal fDevicePixelRatio = 1;
    QPointer<QScreen> fScreen;
    const quint32 fHeadIndex;
    std::shared_ptr<ZentraCocoaViewContext> fContext;
    std::shared_ptr<ZentraCocoaHeadFrame> fFrame;
    const Qt::FocusPolicy fFocusPolicy;
    const bool fMouseTracking;
    const bool fOpaquePaint;
    // Whether the instance has drawn into the head since the view came, and whether that picture has been painted.
    bool fPictureArrived = false;
    bool fPicturePainted = false;
    bool fRightFromControl = false;
    // The keys whose press ran a local combination, until their release.
    QSet<qint64> fLocalKeys;
    // The keys whose press went to the session and whose release has not yet, in the order pressed.
    QList<Key> fSentKeys;
    // Modifier presses not sent yet, and whether the combination they began was the client's or the desktop's (a key
    // came with them that the client kept, or whose press the desktop took): then they are kept too. Released with no
    // key between, they were a combination of modifiers alone, which reaches the session as it was pressed.
    QList<HeldModifier> fHeldModifiers;
    bool fHeldModifiersKept = false;
};

} // namespace zentra
