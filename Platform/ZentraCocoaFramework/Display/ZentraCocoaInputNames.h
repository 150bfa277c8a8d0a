#pragma once

#include "ZentraCocoaShortcut.h"

#include <QEvent>
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include <array>

namespace zentra {

// How local keys and buttons are named towards the instance and towards the keyboard's shortcuts.
class ZentraCocoaInputNames {
public:
    ZentraCocoaInputNames() = delete;

    // The location value of every key item of a shortcut.
    static constexpr quint32 kShortcutLocation = 4;

    // "Enter", "Delete", "End", "Escape", "F1".."F12", "Control", "Alt", "Shift", "A", "Dead_Circumflex", ...; a key
    // with no name of its own goes as its number ("0x1ffffff").
    static QString keyName(int key);
    // In the order Control, Alt, Shift, Meta.
    static QStringList modifierNames(Qt::KeyboardModifiers modifiers);
    // Control, Alt, AltGr, Shift or Meta.
    static bool isModifierKey(int key);
    // The modifier key (Control, Alt, AltGr, Shift, or Meta for the Windows key) that a key is, told by its symbol in
    // the keyboard's map where the window system gives one, else by the toolkit's key; 0 for a key that is none. The
    // toolkit names a key by what the modifiers held make of it: the Alt key, pressed with Shift, as Meta.
    static int modifierKey(int key, quint32 keySymbol);
    // The modifier that an event carries while the modifier key is held: none for a key whose modifier the toolkit
    // names differently from one window system to another (AltGr) and for a key that is no modifier.
    static Qt::KeyboardModifiers modifierOfKey(int key);
    // The combinations a press of the key with these modifiers may stand for: Control, Alt and Shift in every order,
    // then the key. None when no such modifier is held or the key is itself a modifier.
    static QList<ZentraCocoaShortcut> shortcutCandidates(Qt::KeyboardModifiers modifiers, int key);
    // The buttons the wire names: left, right and middle. Others (back, forward, ...) have no name there.
    static constexpr std::array<Qt::MouseButton, 3> kNamedButtons{Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    static bool isNamedButton(Qt::MouseButton button);
    // "left", "right", "middle"; "none" for no button.
    static QString buttonName(Qt::MouseButton button);
    // The wire's name of a mouse event's action: press, release, doubleClick or move.
    static QString pointerActionName(QEvent::Type type);
};

} // namespace zentra
