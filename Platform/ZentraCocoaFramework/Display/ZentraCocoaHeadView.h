#pragma once

#include "Display/ZentraCocoaHeadFrame.h"
#include "Display/ZentraCocoaViewContext.h"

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

namespace zentra {

// Shows one head in a widget that the display was given: watches the widget's events, paints the head's picture in
// place of the widget's own painting, repainting only what a frame changed (its children still paint on top), fitted to
// the widget (a head in device pixels) or one picture pixel to a logical pixel (a head in logical pixels, smoothly
// scaled to the screen's ratio) as the display's image scaling says, and sends the widget's keyboard and mouse input
// to the instance in the head's pixels: the picture pixel under the pointer's device pixel. The widget paints every
// pixel of what it repaints (black around the picture), so what lies below it is not painted first. A key combination
// that the keyboard keeps for the local user runs its handler instead and never reaches the instance, and neither does
// one that a shortcut of the client's own window takes: a modifier's press is held back until a key the session gets,
// or a click, shows that it belongs to the session. When the widget loses the keyboard focus, every key whose press
// went to the session is released there, since the real releases go to another window. A Control-click goes as a right
// click when the pointer says so. While mapped, the widget tracks the mouse and is the keyboard focus of its window: it
// takes the focus when it is mapped or shown and on a click, so that typing reaches the session whenever its window is
// active. A changed region is painted at once, in the same turn of the main loop that learnt of it, rather than in a
// turn of its own.
//
// Threads: lives on the widget's thread (the main thread), as a child of the widget, and is only touched there.
class ZentraCocoaHeadView : public QObject {
    Q_OBJECT
public:
    ZentraCocoaHeadView(QWidget* widget, quint32 headIndex, std::shared_ptr<ZentraCocoaHeadFrame> frame,
                        std::shared_ptr<ZentraCocoaViewContext> context);

    // Gives the widget back as it was found: no more painting or input, focus policy, tracking and opacity restored.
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
    QPoint headPosition(const QPointF& position) const;
    bool onKey(QKeyEvent* event, bool pressed);
    // Whether the press of a modifier was held back, or, for its release, dealt with.
    bool onModifierKey(QKeyEvent* event, bool pressed);
    void sendKey(int key, const QString& text, bool pressed, Qt::KeyboardModifiers modifiers);
    // Sends the presses held back, in the order they came: what follows belongs to the session.
    void sendHeldModifiers();
    // Releases in the session every key pressed there, latest first, and forgets the keys held back or kept.
    void releaseKeys();
    // `position` in the widget's coordinates.
    bool onMouse(QMouseEvent* event, const QPointF& position);
    bool onWheel(QWheelEvent* event, const QPointF& position);
    bool onWindowPointer(QEvent* event);
    void send(QJsonObject message) const;

    QPointer<QWidget> fWidget;
    // The widget's window, when it is not the widget itself, and whether the window has the pointer's buttons since a
    // press it got on the view's last device pixels.
    QPointer<QWidget> fWindow;
    bool fWindowGrab = false;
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
    QSet<int> fLocalKeys;
    // The keys whose press went to the session and whose release has not yet, in the order pressed.
    QList<int> fSentKeys;
    struct HeldModifier {
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    // Modifier presses not sent yet, and whether a key came with them that the client kept: then they are kept too;
    // else a modifier pressed and released alone goes to the session as both.
    QList<HeldModifier> fHeldModifiers;
    bool fHeldModifiersKept = false;
};

} // namespace zentra
