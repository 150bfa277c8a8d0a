/*
 * Builds menu items, picks the title they show and converts them to and from JSON. Encoding and
 * decoding are recursive: an item passes its sub-items to the list functions, which call back into
 * the item conversion for each element. Sharing is lost on the way: an item held in two places is
 * written twice and read back as two separate items.
 */
#include "Menus/AppMenuItem.h"

#include "Constants/MenuIds.h"

#include "Utilities/JsonFields.h"
#include "Utilities/StringExtensions.h"

namespace skyloom {

// The flags, the name and the list are set here, not absent, so a new item writes them all to
// JSON.
AppMenuItem::AppMenuItem()
    : name(std::string()), isHidden(false), isEnabled(true), isChecked(false), items(AppMenuItems()) {}

AppMenuItem::AppMenuItem(std::string id, std::string name) : AppMenuItem() {
    this->id = std::move(id);
    // Copied before the move in the next line, which would otherwise leave nothing reliable to
    // copy.
    this->name = name;
    _displayName = std::move(name);
}

std::string AppMenuItem::displayName() const {
    // A display name of only blanks does not count: with "  " and the name "Quit" the result is
    // "Quit".
    if (_displayName && !isBlank(*_displayName)) {
        return *_displayName;
    }
    return name.value_or(std::string());
}

void AppMenuItem::setDisplayName(std::string displayName) {
    _displayName = std::move(displayName);
}

bool AppMenuItem::isSeparator() const {
    return id == MenuIds::separator;
}

namespace menu_json {

AppMenuItems decodeItems(const nlohmann::json& array, const char* key) {
    if (!array.is_array()) {
        // The key is passed along only to name the faulty field in errors.
        json::throwTypeMismatch(key, "an array", array);
    }
    AppMenuItems decoded;
    decoded.reserve(array.size());
    for (const auto& element : array) {
        decoded.push_back(std::make_shared<AppMenuItem>(json::strictGet<AppMenuItem>(element, key)));
    }
    return decoded;
}

nlohmann::json encodeItems(const AppMenuItems& items) {
    auto array = nlohmann::json::array();
    for (const auto& item : items) {
        // Dereferences without a check, so a list must not hold null pointers.
        array.push_back(*item);
    }
    return array;
}

} // namespace menu_json

void to_json(nlohmann::json& json, const AppMenuItem& item) {
    json = nlohmann::json::object();
    json["id"] = item.id;
    json::writeOptional(json, "name", item.name);
    json::writeOptional(json, "isHidden", item.isHidden);
    json::writeOptional(json, "isEnabled", item.isEnabled);
    json::writeOptional(json, "isChecked", item.isChecked);
    json::writeOptional(json, "tag", item.tag);
    json::writeOptional(json, "iconUrl", item.iconUrl);
    json::writeOptional(json, "keyEquivalent", item.keyEquivalent);
    // An empty list is written as an empty array and an absent one is left out, so the difference
    // survives a round trip.
    if (item.items) {
        json["items"] = menu_json::encodeItems(*item.items);
    }
    json::writeOptional(json, "parentId", item.parentId);
    json::writeOptional(json, "order", item.order);
    json::writeOptional(json, "_displayName", item._displayName);
}

void from_json(const nlohmann::json& json, AppMenuItem& item) {
    json::requireObject(json, "AppMenuItem");
    json::readRequired(json, "id", item.id);
    json::readOptional(json, "name", item.name);
    json::readOptional(json, "isHidden", item.isHidden);
    json::readOptional(json, "isEnabled", item.isEnabled);
    json::readOptional(json, "isChecked", item.isChecked);
    json::readOptional(json, "tag", item.tag);
    json::readOptional(json, "iconUrl", item.iconUrl);
    json::readOptional(json, "keyEquivalent", item.keyEquivalent);
    // Clears what the item held before, such as the constructor's empty list, so that JSON without
    // "items" or with null leaves the list absent.
    item.items.reset();
    if (const auto found = json.find("items"); found != json.end() && !found->is_null()) {
        item.items = menu_json::decodeItems(*found, "items");
    }
    json::readOptional(json, "parentId", item.parentId);
    json::readOptional(json, "order", item.order);
    json::readOptional(json, "_displayName", item._displayName);
}

} // namespace skyloom
