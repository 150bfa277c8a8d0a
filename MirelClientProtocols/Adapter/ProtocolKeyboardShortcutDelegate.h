#pragma once

#include <string>

namespace skyloom {

// The viewer's side of registered key combinations: one requirement per
// ProtocolShortcutType, each with the pressed key's name. Called on the
// framework's thread.
class ProtocolKeyboardShortcutDelegate {
public:
    virtual ~ProtocolKeyboardShortcutDelegate() = default;

    virtual void onControlAltShiftAndKeyShortcut(const std::string& key) = 0;
    virtual void onControlAltAndKeyShortcut(const std::string& key) = 0;
    virtual void onControlShiftAndKeyShortcut(const std::string& key) = 0;
    virtual void onShiftAltAndKeyShortcut(const std::string& key) = 0;
};

} // namespace skyloom
