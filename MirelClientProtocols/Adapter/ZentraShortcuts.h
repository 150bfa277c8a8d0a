#pragma once

#include "Adapter/ProtocolKeyboardShortcutDelegate.h"
#include "Types/ProtocolShortcutType.h"

#include "ZentraCocoaShortcut.h"

#include <string>

namespace skyloom {

// Key combinations as the framework keyboard takes them: the modifiers of a
// ProtocolShortcutType ("Control", "Alt", "Shift"), then the key name
// unchanged, every item at key location 4. Each call makes a new combination;
// the framework matches combinations by value.

// Control, Alt, Shift, key.
zentra::ZentraCocoaShortcut makeShortcut(const std::string& key);
// firstModifier, secondModifier, key.
zentra::ZentraCocoaShortcut makeShortcut(const std::string& key, const std::string& firstModifier,
                                         const std::string& secondModifier);
zentra::ZentraCocoaShortcut makeShortcut(ProtocolShortcutType type, const std::string& key);

// "Control+Alt+Shift+", "Control+Alt+", "Control+Shift+", "Shift+Alt+".
std::string shortcutLogPrefix(ProtocolShortcutType type);

// Calls the delegate's requirement of the type with the key.
void reportShortcutPressed(ProtocolKeyboardShortcutDelegate& delegate, ProtocolShortcutType type,
                           const std::string& key);

} // namespace skyloom
