#include "Display/ZentraCocoaHeadView.h"

#include "Display/ZentraCocoaInputNames.h"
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
#include <QWheelEvent>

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
    if (auto* window = widget->window(); window != widget) {
        fWindow = window;
        window->installEventFilter(this);
    }
    watchScreen();
    takeKeyboard();
    widget->update();
}

void ZentraCocoaHeadView::release() {
    fFrame->removeView(this);
    if (!fWidget) {
        return;
    }
    releaseKeys();
    fWidget->removeEventFilter(this);
    if (fWindow) {
        fWindow->removeEventFilter(this);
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
    if (watched == fWindow && fWindow) {
        return onWindowPointer(event);
    }
    if (watched != fWidget) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Paint:
        paint(static_cast<QPaintEvent*>(event)->region());
        return true;
    case QEvent::Show:
        watchScreen();
        takeKeyboard();
        return false;
    case QEvent::ScreenChangeInternal:
        watchScreen();
        return false;
    case QEvent::ShortcutOverride:
        // Sent before every press: a press that a shortcut of the window takes never comes here afterwards, so the
        // modifiers held back with it are the client's.
        if (!fHeldModifiers.isEmpty() && !ZentraCocoaInputNames::isModifierKey(static_cast<QKeyEvent*>(event)->key())) {
            fHeldModifiersKept = true;
        }
        return false;
    case QEvent::FocusOut:
        releaseKeys();
        return false;
    case QEvent::KeyPress:
        return onKey(static_cast<QKeyEvent*>(event), true);
    case QEvent::KeyRelease:
        return onKey(static_cast<QKeyEvent*>(event), false);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        return onMouse(mouse, mouse->position());
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        return onWheel(wheel, wheel->position());
    }
    default:
        return false;
    }
}

// The toolkit picks the widget under the pointer at its logical position rounded to whole pixels: on a screen at 200 %
// the view's last device column and row (half a logical pixel short of its edge) round to the pixel beyond it, and their
// clicks go to the window instead. Those reach the session as the view's, and so does everything the window gets
// until the buttons pressed there are released, as the view would have had it.
bool ZentraCocoaHeadView::onWindowPointer(QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove && type != QEvent::Wheel) {
        return false;
    }
    if (!fWidget || !fWidget->isVisible()) {
        return false;
    }
    auto* pointer = static_cast<QSinglePointEvent*>(event);
    // A move with no button held ends any grab, also one whose release went elsewhere (a window that lost the pointer).
    if (type == QEvent::MouseMove && pointer->buttons() == Qt::NoButton) {
        fWindowGrab = false;
    }
    const auto position = fWidget->mapFrom(fWindow.data(), pointer->position());
    const bool onView = QRectF(QPointF(0, 0), QSizeF(fWidget->size())).contains(position);
    if (!onView && !fWindowGrab) {
        return false;
    }
    if (type == QEvent::Wheel) {
        return onWheel(static_cast<QWheelEvent*>(event), position);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        fWindowGrab = true;
    } else if (type == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton) {
        fWindowGrab = false;
    }
    return onMouse(mouse, position);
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

// The pointer is on a device pixel, and the windowing system gives its position as that pixel's corner divided by the
// ratio (Wayland's also rounded to its fixed point): the nearest device corner is the pixel meant, which the
// position's own truncation misses by one whenever the division rounded down (512 at 1.5 coming back as 511.99...).
// The picture pixel under that device pixel's centre is the one the user sees there, half a device pixel away from
// any edge, and the widget's last device pixel reaches the picture's last pixel.
QPoint ZentraCocoaHeadView::headPosition(const QPointF& position) const {
    const auto rect = pictureRect();
    const auto picture = pictureSize();
    if (rect.isEmpty() || picture.isEmpty()) {
        return {};
    }
    const auto pictureCoordinate = [this](qreal logical, qreal origin, qreal extent, int pixels) {
        const auto devicePixel = std::floor(logical * fDevicePixelRatio + 0.5);
        const auto centre = (devicePixel + 0.5) / fDevicePixelRatio;
        const auto coordinate = std::floor((centre - origin) * pixels / extent);
        return static_cast<int>(std::clamp<qreal>(coordinate, 0, pixels - 1));
    };
    return QPoint(pictureCoordinate(position.x(), rect.left(), rect.width(), picture.width()),
                  pictureCoordinate(position.y(), rect.top(), rect.height(), picture.height()));
}

bool ZentraCocoaHeadView::onKey(QKeyEvent* event, bool pressed) {
    const int key = event->key();
    if (onModifierKey(event, pressed)) {
        return true;
    }
    if (pressed && !event->isAutoRepeat()) {
        for (const auto& shortcut : ZentraCocoaInputNames::shortcutCandidates(event->modifiers(), key)) {
            if (fContext->keyboard->handleLocalKeyCombination(shortcut)) {
                fLocalKeys.insert(key);
                fHeldModifiersKept = !fHeldModifiers.isEmpty();
                return true;
            }
        }
    }
    if (fLocalKeys.contains(key)) {
        if (!pressed && !event->isAutoRepeat()) {
            fLocalKeys.remove(key);
        }
        return true;
    }
    // A release whose press the session never got (an Escape that closed a
    // local dialog over this window, then came up here) stays local.
    if (pressed) {
        sendHeldModifiers();
        if (!fSentKeys.contains(key)) {
            fSentKeys.append(key);
        }
    } else if (!fSentKeys.contains(key)) {
        return true;
    } else if (!event->isAutoRepeat()) {
        fSentKeys.removeOne(key);
    }
    sendKey(key, event->text(), pressed, event->modifiers());
    return true;
}

bool ZentraCocoaHeadView::onModifierKey(QKeyEvent* event, bool pressed) {
    const int key = event->key();
    if (!ZentraCocoaInputNames::isModifierKey(key) || fSentKeys.contains(key)) {
        return false;
    }
    const auto held = std::find_if(fHeldModifiers.begin(), fHeldModifiers.end(),
                                   [key](const HeldModifier& modifier) { return modifier.key == key; });
    if (pressed) {
        if (held == fHeldModifiers.end()) {
            fHeldModifiers.append({key, event->modifiers()});
        }
        return true;
    }
    if (held == fHeldModifiers.end() || event->isAutoRepeat()) {
        return held != fHeldModifiers.end();
    }
    const auto modifiers = held->modifiers;
    fHeldModifiers.erase(held);
    if (!fHeldModifiersKept) {
        sendKey(key, QString(), true, modifiers);
        sendKey(key, QString(), false, event->modifiers());
    }
    if (fHeldModifiers.isEmpty()) {
        fHeldModifiersKept = false;
    }
    return true;
}

void ZentraCocoaHeadView::sendKey(int key, const QString& text, bool pressed, Qt::KeyboardModifiers modifiers) {
    send(QJsonObject{{wire::kType, wire::kKeyEvent},
                     {wire::kKey, ZentraCocoaInputNames::keyName(key)},
                     {wire::kText, text},
                     {wire::kPressed, pressed},
                     {wire::kModifiers, QJsonArray::fromStringList(ZentraCocoaInputNames::modifierNames(modifiers))}});
}

void ZentraCocoaHeadView::sendHeldModifiers() {
    for (const auto& modifier : std::exchange(fHeldModifiers, {})) {
        fSentKeys.append(modifier.key);
        sendKey(modifier.key, QString(), true, modifier.modifiers);
    }
    fHeldModifiersKept = false;
}

void ZentraCocoaHeadView::releaseKeys() {
    fHeldModifiers.clear();
    fHeldModifiersKept = false;
    fLocalKeys.clear();
    while (!fSentKeys.isEmpty()) {
        sendKey(fSentKeys.takeLast(), QString(), false, {});
    }
}

bool ZentraCocoaHeadView::onMouse(QMouseEvent* event, const QPointF& position) {
    const auto action = ZentraCocoaInputNames::pointerActionName(event->type());
    auto button = event->button();
    const bool controlLeft = button == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier);
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        sendHeldModifiers();
        fRightFromControl = controlLeft && fContext->pointer->controlClickAsRightClick();
    }
    if (button == Qt::LeftButton && fRightFromControl) {
        button = Qt::RightButton;
        if (event->type() == QEvent::MouseButtonRelease) {
            fRightFromControl = false;
        }
    }
    const auto head = headPosition(position);
    send(QJsonObject{{wire::kType, wire::kPointerEvent},
                     {wire::kAction, action},
                     {wire::kX, head.x()},
                     {wire::kY, head.y()},
                     {wire::kButton, ZentraCocoaInputNames::buttonName(button)}});
    return true;
}

bool ZentraCocoaHeadView::onWheel(QWheelEvent* event, const QPointF& position) {
    sendHeldModifiers();
    const auto angle = event->angleDelta();
    const auto head = headPosition(position);
    send(QJsonObject{{wire::kType, wire::kPointerEvent},
                     {wire::kAction, QStringLiteral("wheel")},
                     {wire::kX, head.x()},
                     {wire::kY, head.y()},
                     {wire::kButton, QStringLiteral("none")},
                     {wire::kDelta, angle.y() != 0 ? angle.y() : angle.x()}});
    return true;
}

void ZentraCocoaHeadView::send(QJsonObject message) const {
    message.insert(wire::kHead, static_cast<qint64>(fHeadIndex));
    fContext->outbox->send(message);
}

} // namespace zentra
