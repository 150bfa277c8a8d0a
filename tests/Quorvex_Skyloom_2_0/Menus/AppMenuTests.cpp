/*
 * Checks how an app menu is read from and written to JSON, and how its items are named, found and
 * told apart. A recurring point is that an absent field stays absent instead of turning into a
 * default. Encoded menus are compared as JSON values rather than as text, so spacing and key order
 * do not matter.
 */
#include "Menus/AppMenu.h"
#include "Menus/MenuItemKey.h"

#include "Utilities/JsonSerializationError.h"
#include "Utilities/JsonUtility.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace skyloom {
namespace {

AppMenu decode(const std::string& text) {
    return JsonUtility::shared().decode<AppMenu>(text);
}

TEST(AppMenuTests, DocumentsThatDoNotDecode) {
    // The documents fail on a missing or null list, a missing or non-text id, or a wrong type; the
    // last one has its error two levels down, so nested items are checked as well.
    for (const std::string text : {
             R"({})",
             R"({"items": null})",
             R"({"items": [{"name": "File"}]})",
             R"({"items": [{"id": 7}]})",
             R"({"items": [{"id": "file", "isHidden": "yes"}]})",
             R"({"items": [{"id": "file", "tag": 1.5}]})",
             R"({"items": [{"id": "file", "items": [{"id": "open", "items": {}}]}]})",
         }) {
        EXPECT_THROW(decode(text), JsonSerializationError) << text;
    }
    EXPECT_TRUE(decode(R"({"items": []})").items.empty());
}

TEST(AppMenuTests, AnIdOnlyItemHasEveryOtherFieldAbsent) {
    // A null name counts as absent, and an unknown key is ignored rather than refused.
    const auto menu = decode(R"({"items": [{"id": "help", "name": null, "unknown": 3}]})");
    ASSERT_EQ(menu.items.size(), 1U);
    const auto& item = *menu.items.front();
    EXPECT_EQ(item.id, "help");
    EXPECT_FALSE(item.name || item.isHidden || item.isEnabled || item.isChecked || item.tag || item.iconUrl ||
                 item.keyEquivalent || item.items || item.parentId || item.order || item._displayName);
    EXPECT_EQ(item.displayName(), "");
    EXPECT_EQ(item.sortOrder(), 0);
    EXPECT_FALSE(item.hasItems());

    // An item built in code differs from a decoded one: it has an empty item list and its three
    // flags set.
    const AppMenuItem constructed("help", "Help");
    ASSERT_TRUE(constructed.items);
    EXPECT_TRUE(constructed.items->empty());
    EXPECT_EQ(constructed.isEnabled, true);
    EXPECT_EQ(constructed.isHidden, false);
    EXPECT_EQ(constructed.isChecked, false);
    EXPECT_EQ(constructed._displayName, "Help");
}

TEST(AppMenuTests, EncodingWritesOnlyPresentKeysAndDecodesBack) {
    AppMenu menu;
    auto file = std::make_shared<AppMenuItem>();
    file->id = "file";
    // The resets leave only the id and the order, so the expected JSON has just these two keys.
    file->items.reset();
    file->isHidden.reset();
    file->isEnabled.reset();
    file->isChecked.reset();
    file->name.reset();
    file->order = 2;
    menu.items.push_back(file);
    const auto json = nlohmann::json(menu);
    EXPECT_EQ(json, nlohmann::json::parse(R"({"items": [{"id": "file", "order": 2}]})"));

    auto view = std::make_shared<AppMenuItem>("view", "View");
    view->items->push_back(std::make_shared<AppMenuItem>("toggle-toolbar", "ShowHideToolbar"));
    view->tag = -4;
    menu.items.push_back(view);
    const auto decoded = decode(JsonUtility::shared().encode(menu));
    EXPECT_EQ(nlohmann::json(decoded), nlohmann::json(menu));
}

TEST(AppMenuTests, DisplayNameFallsBackToTheNameWhenBlank) {
    AppMenuItem item;
    item.name = "Help";
    // A text of blanks and line breaks alone counts as no display name.
    item.setDisplayName("  \n ");
    EXPECT_EQ(item.displayName(), "Help");
    item.setDisplayName("Aide");
    EXPECT_EQ(item.displayName(), "Aide");
}

TEST(AppMenuTests, FindItemSearchesDepthFirstWithMenusBeforeTheirItems) {
    const auto menu = decode(R"({"items": [
        {"id": "view", "order": 1, "items": [{"id": "view", "order": 2}]},
        {"id": "file", "items": [{"id": "a", "items": [{"id": "b", "items": [{"id": "deep"}]}]}]},
        {"id": "deep", "order": 9}]})");
    ASSERT_TRUE(menu.findItem("view"));
    // Both items have the id "view"; order 1 belongs to the outer one, so the menu is found before
    // its own item.
    EXPECT_EQ(menu.findItem("view")->order, 1);
    ASSERT_TRUE(menu.findItem("deep"));
    // Only the top-level "deep" has an order, 9, so an absent order proves that the nested one was
    // found.
    EXPECT_FALSE(menu.findItem("deep")->order) << "the nested one comes first in depth-first order";
    EXPECT_FALSE(menu.findItem("View"));
}

TEST(AppMenuTests, ItemKeysDifferByIdAndTag) {
    // The third key repeats the first in both id and tag, so three entries leave two.
    const std::unordered_set<MenuItemKey> keys{{"catalog_a", 0}, {"catalog_a", 1}, {"catalog_a", 0}};
    EXPECT_EQ(keys.size(), 2U);
    EXPECT_EQ((MenuItemKey{"display-resolution-custom-3", 3}.description()), "display-resolution-custom-3-3");
}

} // namespace
} // namespace skyloom
