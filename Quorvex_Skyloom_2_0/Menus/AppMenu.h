#pragma once

#include "Menus/AppMenuItem.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace skyloom {

// The root of a menu tree: its items are the menus of the menu bar, in
// template order. Main thread only.
class AppMenu {
public:
    AppMenuItems items;

    // The first item with exactly this identifier, depth first in list order:
    // a menu is found before its descendants, and sub-items are searched even
    // when their menu's own identifier did not match. Null when none has it.
    std::shared_ptr<AppMenuItem> findItem(const std::string& id) const;
};

// "items" is required and always written.
void to_json(nlohmann::json& json, const AppMenu& menu);
void from_json(const nlohmann::json& json, AppMenu& menu);

} // namespace skyloom
