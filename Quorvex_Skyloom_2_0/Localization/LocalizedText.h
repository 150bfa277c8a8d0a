#pragma once

#include <QString>

namespace skyloom {

// A translation key's text in the user's language, for a widget.
template <class Key> QString localized(const Key& key) {
    return QString::fromStdString(key.localized());
}

} // namespace skyloom
