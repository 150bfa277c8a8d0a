/*
 * Translates between the viewer's shortcut types and the framework's key combinations, in both
 * directions. makeShortcut() builds the combination to register or unregister, and
 * reportShortcutPressed() picks the delegate call for a pressed one. The two switches must agree
 * on each type, or a key press would be reported as another combination.
 */
#include "Adapter/ZentraShortcuts.h"

namespace skyloom {

namespace {

constexpr quint32 kKeyLocation = 4;

zentra::ZentraCocoaShorcutKeyItem keyItem(const std::string& name) {
    return zentra::ZentraCocoaShorcutKeyItem(QString::fromStdString(name), kKeyLocation);
}

} // namespace

zentra::ZentraCocoaShortcut makeShortcut(const std::string& key) {
    return zentra::ZentraCocoaShortcut({keyItem("Control"), keyItem("Alt"), keyItem("Shift"), keyItem(key)});
}

// The key comes first among the parameters but last in the combination: ("F", "Control", "Alt")
// gives Control, Alt, F.
zentra::ZentraCocoaShortcut makeShortcut(const std::string& key, const std::string& firstModifier,
                                         const std::string& secondModifier) {
    return zentra::ZentraCocoaShortcut({keyItem(firstModifier), keyItem(secondModifier), keyItem(key)});
}

zentra::ZentraCocoaShortcut makeShortcut(ProtocolShortcutType type, const std::string& key) {
    switch (type) {
    case ProtocolShortcutType::ControlAltShift:
        return makeShortcut(key);
    case ProtocolShortcutType::ControlAlt:
        return makeShortcut(key, "Control", "Alt");
    case ProtocolShortcutType::ControlShift:
        return makeShortcut(key, "Control", "Shift");
    case ProtocolShortcutType::ShiftAlt:
        return makeShortcut(key, "Shift", "Alt");
    }
    // Reached only by a value outside the four types, which is treated as Control, Alt and Shift.
    return makeShortcut(key);
}

std::string shortcutLogPrefix(ProtocolShortcutType type) {
    return std::string(rawValue(type)) + "+";
}

void reportShortcutPressed(ProtocolKeyboardShortcutDelegate& delegate, ProtocolShortcutType type,
                           const std::string& key) {
    // Unlike makeShortcut(), a value outside the four types has no fallback here: no delegate
    // method is called.
    switch (type) {
    case ProtocolShortcutType::ControlAltShift:
        delegate.onControlAltShiftAndKeyShortcut(key);
        return;
    case ProtocolShortcutType::ControlAlt:
        delegate.onControlAltAndKeyShortcut(key);
        return;
    case ProtocolShortcutType::ControlShift:
        delegate.onControlShiftAndKeyShortcut(key);
        return;
    case ProtocolShortcutType::ShiftAlt:
        delegate.onShiftAltAndKeyShortcut(key);
        return;
    }
}

} // namespace skyloom
