/*
 * Searches a menu tree by identifier and converts its root to and from JSON, leaving the items to
 * menu_json.
 */
#include "Menus/AppMenu.h"

#include "Utilities/JsonFields.h"

namespace skyloom {

namespace {

std::shared_ptr<AppMenuItem> findIn(const AppMenuItems& items, const std::string& id) {
    for (const auto& item : items) {
        if (item->id == id) {
            return item;
        }
        if (item->hasItems()) {
            // Only a hit ends the search; after a miss below this item the loop goes on with its
            // next sibling.
            if (auto found = findIn(*item->items, id)) {
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace

std::shared_ptr<AppMenuItem> AppMenu::findItem(const std::string& id) const {
    return findIn(items, id);
}

void to_json(nlohmann::json& json, const AppMenu& menu) {
    json = nlohmann::json::object();
    json["items"] = menu_json::encodeItems(menu.items);
}

void from_json(const nlohmann::json& json, AppMenu& menu) {
    json::requireObject(json, "AppMenu");
    const auto found = json.find("items");
    // Null counts as missing, but an empty array is accepted and gives a menu without items.
    if (found == json.end() || found->is_null()) {
        json::throwMissingKey("items");
    }
    menu.items = menu_json::decodeItems(*found, "items");
}

} // namespace skyloom
