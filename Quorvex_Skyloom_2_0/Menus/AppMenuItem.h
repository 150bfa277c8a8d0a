#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// One node of a menu tree: a menu (it has sub-items), a command, or a
// separator. Items are shared, never copied: an item found in one tree and
// changed is changed in every tree that holds it, which the menu manager's
// merge of its two templates relies on.
//
// A field that the JSON omits stays absent; the renderer reads an absent
// flag as visible, enabled and unchecked, an absent tag or order as 0.
// Main thread only, like the menus made from it.
class AppMenuItem {
public:
    // Empty identifier and name, visible, enabled, unchecked, no sub-items yet.
    AppMenuItem();
    // The same with an identifier, and a name that is also the display name.
    AppMenuItem(std::string id, std::string name);

    // "separator" marks a separator; the action handler dispatches on it.
    std::string id;
    // The translation key of the title; for generated items the title itself.
    std::optional<std::string> name;
    std::optional<bool> isHidden;
    std::optional<bool> isEnabled;
    std::optional<bool> isChecked;
    // With the identifier, tells generated items apart.
    std::optional<std::int64_t> tag;
    std::optional<std::string> iconUrl;
    // Replaces the default key of the items that have one.
    std::optional<std::string> keyEquivalent;
    std::optional<std::vector<std::shared_ptr<AppMenuItem>>> items;
    // The menu a generated item belongs to; only generated items have one.
    std::optional<std::string> parentId;
    // Sorts siblings; equal orders keep their list order.
    std::optional<std::int64_t> order;
    // The title shown, filled before rendering.
    std::optional<std::string> _displayName;

    // The display name unless it is blank, else the name, else empty.
    std::string displayName() const;
    void setDisplayName(std::string displayName);
    bool hasItems() const { return items && !items->empty(); }
    bool isSeparator() const;
    std::int64_t sortOrder() const { return order.value_or(0); }
    // Generated items (applications, resolutions) carry their own text, not a translation key.
    bool isGenerated() const { return parentId.has_value(); }
};

using AppMenuItems = std::vector<std::shared_ptr<AppMenuItem>>;

// "id" is required; every other key is written only when present and read
// when present and not null. A value of the wrong type fails the document.
void to_json(nlohmann::json& json, const AppMenuItem& item);
void from_json(const nlohmann::json& json, AppMenuItem& item);

namespace menu_json {
// An array of item objects, each decoded into an item of its own.
AppMenuItems decodeItems(const nlohmann::json& array, const char* key);
nlohmann::json encodeItems(const AppMenuItems& items);
} // namespace menu_json

} // namespace skyloom
