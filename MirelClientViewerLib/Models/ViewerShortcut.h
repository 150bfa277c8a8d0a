#pragma once

#include "Models/ViewerShortcutKey.h"
#include "Models/ViewerShortcutType.h"

#include <string>

namespace skyloom {

// A key combination registered with the connection, whose presses are
// reported back to the application. Immutable: any thread.
class ViewerShortcut {
public:
    ViewerShortcut(ViewerShortcutType type, ViewerShortcutKey key) : fType(type), fKey(key) {}

    ViewerShortcutType type() const { return fType; }
    ViewerShortcutKey key() const { return fKey; }

    // "Control+Shift+F8": the type's raw value, "+", the key's raw value.
    std::string description() const;

    bool operator==(const ViewerShortcut&) const = default;

private:
    ViewerShortcutType fType;
    ViewerShortcutKey fKey;
};

} // namespace skyloom
