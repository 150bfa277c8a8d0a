/*
 * Maps shortcut keys to their texts and back through one shared table, so both directions agree.
 */
#include "Models/ViewerShortcutKey.h"

#include "Models/RawValueTable.h"

namespace skyloom {

namespace {

// A new enumerator needs its own row here, and the row count in the type has to grow with it.
constexpr raw_value::Table<ViewerShortcutKey, 16> kKeys{{
    {ViewerShortcutKey::Delete, "Delete"},
    {ViewerShortcutKey::End, "End"},
    {ViewerShortcutKey::Enter, "Enter"},
    {ViewerShortcutKey::Escape, "Escape"},
    {ViewerShortcutKey::F1, "F1"},
    {ViewerShortcutKey::F2, "F2"},
    {ViewerShortcutKey::F3, "F3"},
    {ViewerShortcutKey::F4, "F4"},
    {ViewerShortcutKey::F5, "F5"},
    {ViewerShortcutKey::F6, "F6"},
    {ViewerShortcutKey::F7, "F7"},
    {ViewerShortcutKey::F8, "F8"},
    {ViewerShortcutKey::F9, "F9"},
    {ViewerShortcutKey::F10, "F10"},
    {ViewerShortcutKey::F11, "F11"},
    {ViewerShortcutKey::F12, "F12"},
}};

} // namespace

std::string_view rawValue(ViewerShortcutKey key) {
    return raw_value::textOf(kKeys, key);
}

// A text without a row, such as "F13", gives no key.
std::optional<ViewerShortcutKey> viewerShortcutKeyFromRawValue(std::string_view text) {
    return raw_value::caseOf(kKeys, text);
}

} // namespace skyloom
