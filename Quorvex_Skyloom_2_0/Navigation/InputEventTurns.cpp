/*
 * Marks a turn of the event loop as an input turn through an event filter on the application. The
 * first input event raises a flag and posts a call that lowers it, so code running anywhere under
 * that event's delivery can ask about it.
 */
#include "Navigation/InputEventTurns.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace skyloom {

namespace {

// A window's close counts when the user asked for it; a close the client makes itself is no input.
bool isInput(const QEvent& event) {
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
        return true;
    case QEvent::Close:
        return event.spontaneous();
    default:
        return false;
    }
}

} // namespace

InputEventTurns* InputEventTurns::instance() {
    static QPointer<InputEventTurns> watcher;
    auto* application = QCoreApplication::instance();
    // The application owns the watcher, and the QPointer turns null when it goes. A first call
    // made inside an input turn answers false, since the filter missed that event; hence watch()
    // beforehand.
    if (!watcher && application) {
        watcher = new InputEventTurns(application);
        application->installEventFilter(watcher);
    }
    return watcher;
}

void InputEventTurns::watch() {
    instance();
}

bool InputEventTurns::isInputTurn() {
    const auto* watcher = instance();
    return watcher && watcher->fInputTurn;
}

bool InputEventTurns::eventFilter(QObject*, QEvent* event) {
    if (!fInputTurn && isInput(*event)) {
        fInputTurn = true;
        QMetaObject::invokeMethod(
            this, [this] { fInputTurn = false; }, Qt::QueuedConnection);
    }
    return false;
}

} // namespace skyloom
