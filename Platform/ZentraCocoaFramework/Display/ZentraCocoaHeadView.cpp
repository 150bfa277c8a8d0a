#include "Display/ZentraCocoaHeadView.h"

#include "Display/ZentraCocoaInputNames.h"
#include "Display/ZentraCocoaKeyRepeat.h"
#include "Session/ZentraCocoaOutbox.h"
#include "Session/ZentraCocoaWireProtocol.h"
#include "ZentraCocoa.h"
#include "ZentraCocoaDisplay.h"
#include "ZentraCocoaKeyboard.h"
#include "ZentraCocoaPointer.h"

#include <QJsonArray>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>
#include <QTransform>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zentra {

ZentraCocoaHeadView::ZentraCocoaHeadView(QWidget* widget, quint32 headIndex,
                                         std::shared_ptr<ZentraCocoaHeadFrame> frame,
                                         std::shared_ptr<ZentraCocoaViewContext> context)
    : QObject(widget), fWidget(widget), fHeadIndex(headIndex), fContext(std::move(context)), fFrame(std::move(frame)),
      fFocusPolicy(widget->focusPolicy()), fMouseTracking(widget->hasMouseTracking()),
      fOpaquePaint(widget->testAttribute(Qt::WA_OpaquePaintEvent)) {
    fFrame->addView(this);
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    watchWindow();
    watchScreen();
    takeKeyboard();
    // A widget that had the keyboard already (mapped again on a new connection) gets no focus event for it.
    if (widget->hasFocus()) {
        ZentraCocoaKeyRepeat::setPressesOnly(true);
    }
    widget->update();
}

void ZentraCocoaHeadView::release() {
    fFrame->removeView(this);
    if (!fWidget) {
        return;
    }
    if (fWidget->hasFocus()) {
        ZentraCocoaKeyRepeat::setPressesOnly(false);
    }
    releaseKeys();
    releaseButtons();
    fWidget->removeEventFilter(this);
    if (fPointerWindow) {
        fPointerWindow->removeEventFilter(this);
    }
    if (fScreen) {
        fScreen->disconnect(this);
    }
    fWidget->setFocusPolicy(fFocusPolicy);
    fWidget->setMouseTracking(fMouseTracking);
    fWidget->setAttribute(Qt::WA_OpaquePaintEvent, fOpaquePaint);
    fWidget->update();
}

bool ZentraCocoaHeadView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fPointerWindow && fPointerWindow) {
        return onWindowEvent(event);
    }
    if (watched != fWidget) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Paint:
        paint(static_cast<QPaintEvent*>(event)->region());
        return true;
    case QEvent::Show:
        watchWindow();
        watchScreen();
        takeKeyboard();
        return false;
    case QEvent::Hide:
        releaseButtons();
        return false;
    case QEvent::ScreenChangeInternal:
        watchScreen();
        return false;
    case QEvent::ShortcutOverride:
        // Sent before every press: a press that a shortcut of the window takes never comes here afterwards, so the
        // modifiers held back with it are the client's.
        if (!fHeldModifiers.isEmpty() &&
            !ZentraCocoaInputNames::isModifierKey(keyOf(static_cast<QKeyEvent*>(event)).name)) {
            fHeldModifiersKept = true;
        }
        return false;
    case QEvent::FocusIn:
        ZentraCocoaKeyRepeat::setPressesOnly(true);
        return false;
    case QEvent::FocusOut:
        ZentraCocoaKeyRepeat::setPressesOnly(false);
        releaseKeys();
        releaseButtons();
        return false;
    case QEvent::KeyPress:
        return onKey(static_cast<QKeyEvent*>(event), true);
    case QEvent::KeyRelease:
        return onKey(static_cast<QKeyEvent*>(event), false);
    // The window's events had the pointer: the toolkit hands the widget what it finds there at a rounded position.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

void ZentraCocoaHeadView::watchWindow() {
    if (!fWidget) {
        return;
    }
    auto* window = fWidget->window()->windowHandle();
    if (window == fPointerWindow) {
        return;
    }
    if (fPointerWindow) {
        releaseButtons();
        fPointerWindow->removeEventFilter(this);
    }
    fPointerWindow = window;
    if (window) {
        window->installEventFilter(this);
    }
}

// Events the session takes are kept from the window's widgets, but for moves with no button held, which the widgets
// see too, so that what the pointer leaves stops showing it hovered.
bool ZentraCocoaHeadView::onWindowEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        forgetReleasedModifiers(static_cast<QInputEvent*>(event)->modifiers());
        break;
    default:
        break;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return onPress(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return onRelease(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        return onMove(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick:
        // The press before it, marked as making it, went to the session as the double click.
        return fSessionButtons.testAnyFlags(static_cast<QMouseEvent*>(event)->button());
    case QEvent::Wheel:
        return onWheel(static_cast<QWheelEvent*>(event));
    case QEvent::WindowStateChange:
        if (static_cast<QWindowStateChangeEvent*>(event)->oldState() == fPointerWindow->windowStates()) {
            return false;
        }
        [[fallthrough]];
    case QEvent::WindowBlocked:
    case QEvent::FocusOut:
    case QEvent::Hide:
        // The pointer's buttons are released where the session never hears it: in a modal window, another window,
        // or nowhere the window still is.
        releaseButtons();
        return false;
    default:
        return false;
    }
}

// The windowing system gives the pointer's position divided by the ratio: the device pixel meant is the one that
// contains the position, which lies anywhere in it on Wayland (a fraction of a logical pixel) and from tablets and
// touch screens. A position at a device pixel's corner (a mouse on X11) may come back from the division a hair short
// of it (512 at 1.5 as 511.99...): a tolerance far below any fraction a device gives takes it back to its own pixel.
QPoint ZentraCocoaHeadView::devicePixel(const QPointF& windowPosition) const {
    constexpr qreal kDivisionError = 1e-6;
    const auto ratio = fPointerWindow->devicePixelRatio();
    const auto pixel = [ratio](qreal logical) {
        return static_cast<int>(std::floor(logical * ratio + kDivisionError));
    };
    return QPoint(pixel(windowPosition.x()), pixel(windowPosition.y()));
}

// A widget paints the device pixels of its logical rectangle scaled by the ratio with its edges rounded to the nearest
// device pixel, as the toolkit's scaling of a region rounds them, and so do its neighbours and what lies over it.
QRegion ZentraCocoaHeadView::visibleDevicePixels() const {
    if (!fWidget || !fWidget->isVisible()) {
        return {};
    }
    auto* top = fWidget->window();
    const auto rectIn = [top](const QWidget* widget) {
        return QRect(widget->mapTo(top, QPoint(0, 0)), widget->size());
    };
    QRegion visible(rectIn(fWidget));
    const auto uncover = [&](const QObjectList& siblings, qsizetype from) {
        for (auto index = from; index < siblings.size(); ++index) {
            const auto* widget = qobject_cast<QWidget*>(siblings.at(index));
            if (widget && !widget->isWindow() && widget->isVisible() &&
                !widget->testAttribute(Qt::WA_TransparentForMouseEvents)) {
                visible -= rectIn(widget);
            }
        }
    };
    uncover(fWidget->children(), 0);
    for (QWidget* widget = fWidget; widget != top; widget = widget->parentWidget()) {
        const auto* parent = widget->parentWidget();
        visible &= rectIn(parent);
        const auto siblings = parent->children();
        uncover(siblings, siblings.indexOf(widget) + 1);
    }
    const auto ratio = fPointerWindow ? fPointerWindow->devicePixelRatio() : fDevicePixelRatio;
    return QTransform::fromScale(ratio, ratio).map(visible);
}

void ZentraCocoaHeadView::headChanged(const QRegion& region) {
    if (!fWidget) {
        return;
    }
    const auto picture = pictureRect();
    const auto size = pictureSize();
    if (size.isEmpty()) {
        return;
    }
    fPictureArrived = true;
    const auto scaleX = picture.width() / size.width();
    const auto scaleY = picture.height() / size.height();
    QRegion widgetRegion;
    for (const auto& rect : region) {
        const QRectF mapped(picture.left() + rect.x() * scaleX, picture.top() + rect.y() * scaleY,
                            rect.width() * scaleX, rect.height() * scaleY);
        // Smoothly scaled pixels reach a little beyond their own area.
        widgetRegion += mapped.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    // Frames that came together are already one call here: an update would only wake the loop once more to paint.
    fWidget->repaint(widgetRegion);
}

void ZentraCocoaHeadView::paint(const QRegion& region) {
    QPainter painter(fWidget);
    const auto picture = pictureRect();
    // Black around the picture, including the widget pixels the picture covers only in part.
    const QPoint innerTopLeft(static_cast<int>(std::ceil(picture.left())), static_cast<int>(std::ceil(picture.top())));
    const QPoint innerEnd(static_cast<int>(std::floor(picture.right())),
                          static_cast<int>(std::floor(picture.bottom())));
    const auto outside = region.subtracted(QRegion(QRect(innerTopLeft, innerEnd - QPoint(1, 1))));
    for (const auto& rect : outside) {
        painter.fillRect(rect, Qt::black);
    }
    // The paint waits for its helpers, so they come from the shared pool at the usual priority, never from the decode
    // threads, which yield to everything else: on a busy machine the main thread would wait for them as long.
    fFrame->paint(painter, picture, region, QThreadPool::globalInstance());
    // Until then the user looks at a black head; the first-frame benchmark waits for this line.
    if (fPictureArrived && !std::exchange(fPicturePainted, true)) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Info, QStringLiteral("Head %1 painted its first picture (%2x%3)")
                                                        .arg(fHeadIndex)
                                                        .arg(pictureSize().width())
                                                        .arg(pictureSize().height()));
    }
}

QSize ZentraCocoaHeadView::pictureSize() const {
    return fFrame->size();
}

// Scaled, the heads were asked in device pixels: the picture is as large as fits the widget, centred, proportions
// kept, which is pixel for pixel when the head is the widget's size in device pixels. Not scaled, the heads were asked
// in the widget's own (logical) pixels: one picture pixel to a logical pixel from the top left, whatever the screen's
// ratio, so that a head of the widget's size covers it at every ratio.
QRectF ZentraCocoaHeadView::pictureRect() const {
    const QSizeF picture = pictureSize();
    const QSizeF area = fWidget->size();
    if (fContext->imageScaling.load() == ZentraCocoaDisplay::ImageScalingFit) {
        const auto fitted = picture.scaled(area, Qt::KeepAspectRatio);
        return QRectF(QPointF((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2), fitted);
    }
    return QRectF(QPointF(0, 0), picture);
}

// Made the window's focus widget, the picture has the keyboard whenever its window is active: the window gives the
// focus back to it each time it is activated again. A widget hidden while the window is laid out again loses the focus
// and takes it back when it shows; in a window that is not active, the focus waits for the window's activation.
void ZentraCocoaHeadView::takeKeyboard() {
    if (fWidget && fWidget->isVisible()) {
        fWidget->setFocus(Qt::OtherFocusReason);
    }
}

void ZentraCocoaHeadView::watchScreen() {
    if (!fWidget) {
        return;
    }
    fDevicePixelRatio = fWidget->devicePixelRatioF();
    auto* screen = fWidget->screen();
    if (screen == fScreen) {
        return;
    }
    if (fScreen) {
        fScreen->disconnect(this);
    }
    fScreen = screen;
    if (!screen) {
        return;
    }
    // The screen's ratio follows its dots per inch; the pointer's device pixels, and the picture's, follow the ratio.
    const auto ratioMayHaveChanged = [this] {
        const auto before = fDevicePixelRatio;
        watchScreen();
        if (fWidget && fDevicePixelRatio != before) {
            fWidget->update();
        }
    };
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, ratioMayHaveChanged);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, ratioMayHaveChanged);
}

// The picture pixel under the device pixel's centre is the one the user sees there, half a device pixel away from any
// edge: smooth scaling draws the device pixel from that point of the picture, mostly from the pixel it lies in. A
// device pixel beyond the picture is the nearest pixel of its edge.
QPoint ZentraCocoaHeadView::headPosition(const QPoint& devicePixel) const {
    const auto rect = pictureRect();
    const auto picture = pictureSize();
    if (rect.isEmpty() || picture.isEmpty()) {
        return {};
    }
    const auto ratio = fPointerWindow->devicePixelRatio();
    const auto centre =
        (QPointF(devicePixel) + QPointF(0.5, 0.5)) / ratio - QPointF(fWidget->mapTo(fWidget->window(), QPoint(0, 0)));
    const auto pictureCoordinate = [](qreal logical, qreal origin, qreal extent, int pixels) {
        const auto coordinate = std::floor((logical - origin) * pixels / extent);
        return static_cast<int>(std::clamp<qreal>(coordinate, 0, pixels - 1));
    };
    return QPoint(pictureCoordinate(centre.x(), rect.left(), rect.width(), picture.width()),
                  pictureCoordinate(centre.y(), rect.top(), rect.height(), picture.height()));
}

ZentraCocoaHeadView::Key ZentraCocoaHeadView::keyOf(const QKeyEvent* event) {
    // Above every key of the toolkit's, so that the two kinds never meet.
    constexpr qint64 kKeyboardNumber = qint64(1) << 32;
    const auto modifier = ZentraCocoaInputNames::modifierKey(event->key(), event->nativeVirtualKey());
    const int name = modifier != 0 ? modifier : event->key();
    const auto scanCode = event->nativeScanCode();
    return {scanCode != 0 ? kKeyboardNumber + scanCode : name, name};
}

Qt::KeyboardModifiers ZentraCocoaHeadView::modifiersOf(const QKeyEvent* event, const Key& key, bool pressed) {
    const auto own = ZentraCocoaInputNames::modifierOfKey(key.name);
    if (own == Qt::NoModifier) {
        return event->modifiers();
    }
    const auto others = event->modifiers() & ~(own | ZentraCocoaInputNames::modifierOfKey(event->key()));
    return pressed ? others | own : others;
}

QList<ZentraCocoaHeadView::Key>::iterator ZentraCocoaHeadView::sentKey(qint64 id) {
    return std::find_if(fSentKeys.begin(), fSentKeys.end(), [id](const Key& key) { return key.id == id; });
}

QList<ZentraCocoaHeadView::HeldModifier>::iterator ZentraCocoaHeadView::heldModifier(qint64 id) {
    return std::find_if(fHeldModifiers.begin(), fHeldModifiers.end(),
                        [id](const HeldModifier& modifier) { return modifier.key.id == id; });
}

bool ZentraCocoaHeadView::runsLocalCombination(const Key& key, Qt::KeyboardModifiers modifiers) const {
    const auto candidates = ZentraCocoaInputNames::shortcutCandidates(modifiers, key.name);
    return std::any_of(candidates.begin(), candidates.end(), [this](const ZentraCocoaShortcut& shortcut) {
        return fContext->keyboard->handleLocalKeyCombination(shortcut);
    });
}

// A key held down repeats as presses: flagged by the toolkit (which makes the repeat itself on Wayland), or, from the
// X server while the view has the keyboard, as presses alone of a key already down. The session hears each press and
// one release, as a key held on its own keyboard.
bool ZentraCocoaHeadView::onKey(QKeyEvent* event, bool pressed) {
    const auto key = keyOf(event);
    const auto modifiers = modifiersOf(event, key, pressed);
    forgetReleasedModifiers(modifiers, key.id);
    if (!pressed) {
        return onKeyRelease(event, key, modifiers);
    }
    if (fLocalKeys.contains(key.id)) {
        return true;
    }
    const bool sent = sentKey(key.id) != fSentKeys.end();
    const bool repeat = event->isAutoRepeat() || sent || heldModifier(key.id) != fHeldModifiers.end();
    if (ZentraCocoaInputNames::isModifierKey(key.name) && !sent) {
        if (!repeat) {
            fHeldModifiers.append({key, modifiers});
        }
        return true;
    }
    if (!repeat && runsLocalCombination(key, modifiers)) {
        fLocalKeys.insert(key.id);
        fHeldModifiersKept = !fHeldModifiers.isEmpty();
        return true;
    }
    sendHeldModifiers();
    // Only a press the session heard holds the key there.
    if (send(keyEvent(key.name, event->text(), true, modifiers)) && !sent) {
        fSentKeys.append(key);
    }
    return true;
}

bool ZentraCocoaHeadView::onKeyRelease(QKeyEvent* event, const Key& key, Qt::KeyboardModifiers modifiers) {
    // A repeat's release: the key is still down. The release of a key the client kept stays local.
    if (event->isAutoRepeat() || fLocalKeys.remove(key.id)) {
        return true;
    }
    const auto held = heldModifier(key.id);
    if (held != fHeldModifiers.end()) {
        if (fHeldModifiersKept) {
            fHeldModifiers.erase(held);
            fHeldModifiersKept = !fHeldModifiers.isEmpty();
            return true;
        }
        // Released with no key between: no local combination began, and the session hears the modifiers as pressed.
        sendHeldModifiers();
    }
    const auto sent = sentKey(key.id);
    if (sent == fSentKeys.end()) {
        // A release whose press the session never got: an Escape that closed a local dialog over this window, or the
        // key of a combination the desktop took, whose modifiers held back are the desktop's too.
        fHeldModifiersKept = !fHeldModifiers.isEmpty();
        return true;
    }
    const auto name = sent->name;
    fSentKeys.erase(sent);
    sendRelease(keyEvent(name, event->text(), false, modifiers));
    return true;
}

QJsonObject ZentraCocoaHeadView::keyEvent(int key, const QString& text, bool pressed, Qt::KeyboardModifiers modifiers) {
    return QJsonObject{{wire::kType, wire::kKeyEvent},
                       {wire::kKey, ZentraCocoaInputNames::keyName(key)},
                       {wire::kText, text},
                       {wire::kPressed, pressed},
                       {wire::kModifiers, QJsonArray::fromStringList(ZentraCocoaInputNames::modifierNames(modifiers))}};
}

void ZentraCocoaHeadView::sendHeldModifiers() {
    for (const auto& modifier : std::exchange(fHeldModifiers, {})) {
        if (send(keyEvent(modifier.key.name, QString(), true, modifier.modifiers))) {
            fSentKeys.append(modifier.key);
        }
    }
    fHeldModifiersKept = false;
}

// An event carries the modifiers held as it happens; the key an event is of counts as held, whatever the window system
// says of its own modifier as it goes down or up.
void ZentraCocoaHeadView::forgetReleasedModifiers(Qt::KeyboardModifiers held, qint64 eventKey) {
    const auto released = [held, eventKey](const Key& key) {
        const auto modifier = ZentraCocoaInputNames::modifierOfKey(key.name);
        return key.id != eventKey && modifier != Qt::NoModifier && !held.testAnyFlags(modifier);
    };
    fHeldModifiers.removeIf([&](const HeldModifier& modifier) { return released(modifier.key); });
    if (fHeldModifiers.isEmpty()) {
        fHeldModifiersKept = false;
    }
    for (auto index = fSentKeys.size(); index-- > 0;) {
        if (released(fSentKeys.at(index))) {
            sendRelease(keyEvent(fSentKeys.takeAt(index).name, QString(), false, held));
        }
    }
}

void ZentraCocoaHeadView::releaseKeys() {
    fHeldModifiers.clear();
    fHeldModifiersKept = false;
    fLocalKeys.clear();
    while (!fSentKeys.isEmpty()) {
        sendRelease(keyEvent(fSentKeys.takeLast().name, QString(), false, {}));
    }
}

// A press reaches the session on the widget's visible part unless another button is already held since a press
// elsewhere, and wherever it is while the session holds a button. A button the wire has no name for stays local.
bool ZentraCocoaHeadView::onPress(QMouseEvent* event) {
    const auto device = devicePixel(event->position());
    if (!ZentraCocoaInputNames::isNamedButton(event->button()) ||
        (!fSessionButtons && (event->buttons() != event->button() || !visibleDevicePixels().contains(device)))) {
        return false;
    }
    // The toolkit never sees the click that would have given the widget the keyboard.
    takeKeyboard();
    sendHeldModifiers();
    auto button = event->button();
    if (button == Qt::LeftButton) {
        fRightFromControl = (event->modifiers() & Qt::ControlModifier) && fContext->pointer->controlClickAsRightClick();
        if (fRightFromControl) {
            button = Qt::RightButton;
        }
    }
    const bool doubleClick = event->flags().testFlag(Qt::MouseEventCreatedDoubleClick);
    // Only a press the session heard holds the button there.
    if (sendPointer(doubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, button,
                    headPosition(device))) {
        fSessionButtons |= button;
    }
    return true;
}

bool ZentraCocoaHeadView::onRelease(QMouseEvent* event) {
    auto button = event->button();
    if (button == Qt::LeftButton && fRightFromControl) {
        button = Qt::RightButton;
    }
    if (!fSessionButtons.testFlag(button)) {
        return false;
    }
    if (event->button() == Qt::LeftButton) {
        fRightFromControl = false;
    }
    fSessionButtons &= ~Qt::MouseButtons(button);
    sendPointer(QEvent::MouseButtonRelease, button, headPosition(devicePixel(event->position())));
    return true;
}

bool ZentraCocoaHeadView::onMove(QMouseEvent* event) {
    // The buttons were released where the session could not hear it (a window that had taken the pointer meanwhile).
    if (event->buttons() == Qt::NoButton) {
        releaseButtons();
    }
    const auto device = devicePixel(event->position());
    const bool held = fSessionButtons != Qt::NoButton;
    if (!held && (event->buttons() != Qt::NoButton || !visibleDevicePixels().contains(device))) {
        return false;
    }
    sendPointer(QEvent::MouseMove, Qt::NoButton, headPosition(device));
    return held;
}

bool ZentraCocoaHeadView::onWheel(QWheelEvent* event) {
    const auto device = devicePixel(event->position());
    if (!fSessionButtons && !visibleDevicePixels().contains(device)) {
        return false;
    }
    sendHeldModifiers();
    const auto angle = event->angleDelta();
    fLastHeadPosition = headPosition(device);
    send(QJsonObject{{wire::kType, wire::kPointerEvent},
                     {wire::kAction, QStringLiteral("wheel")},
                     {wire::kX, fLastHeadPosition.x()},
                     {wire::kY, fLastHeadPosition.y()},
                     {wire::kButton, QStringLiteral("none")},
                     {wire::kDelta, angle.y() != 0 ? angle.y() : angle.x()}});
    return true;
}

void ZentraCocoaHeadView::releaseButtons() {
    fRightFromControl = false;
    for (const auto button : ZentraCocoaInputNames::kNamedButtons) {
        if (fSessionButtons.testFlag(button)) {
            sendPointer(QEvent::MouseButtonRelease, button, fLastHeadPosition);
        }
    }
    fSessionButtons = Qt::NoButton;
}

bool ZentraCocoaHeadView::sendPointer(QEvent::Type type, Qt::MouseButton button, const QPoint& head) {
    fLastHeadPosition = head;
    const QJsonObject event{{wire::kType, wire::kPointerEvent},
                            {wire::kAction, ZentraCocoaInputNames::pointerActionName(type)},
                            {wire::kX, head.x()},
                            {wire::kY, head.y()},
                            {wire::kButton, ZentraCocoaInputNames::buttonName(button)}};
    return type == QEvent::MouseButtonRelease ? sendRelease(event) : send(event);
}

bool ZentraCocoaHeadView::send(QJsonObject message) const {
    message.insert(wire::kHead, static_cast<qint64>(fHeadIndex));
    return fContext->outbox->send(message);
}

bool ZentraCocoaHeadView::sendRelease(QJsonObject message) const {
    message.insert(wire::kHead, static_cast<qint64>(fHeadIndex));
    return fContext->outbox->sendRelease(message);
}

} // namespace zentra
