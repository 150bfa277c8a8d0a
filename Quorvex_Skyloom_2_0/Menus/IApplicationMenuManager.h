#pragma once

#include "Models/CatalogApplicationEntity.h"

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

class AppMenu;
class ISkyloomClientManager;

// The menu bar, as the client manager, the viewer orchestrator, the windows and
// the pages drive it. Every operation changes the menu's state and then
// rebuilds the menu bar on the main thread (at once when called there, else
// queued), so any thread may call it.
class IApplicationMenuManager {
public:
    virtual ~IApplicationMenuManager() = default;

    virtual void configure(std::shared_ptr<ISkyloomClientManager> clientManager) = 0;
    virtual void refreshMenu() = 0;
    // Whether the items of the streaming session's menus can be chosen.
    virtual void setViewerMenuItemsEnabled(bool enabled) = 0;
    // The applications menu; an empty list empties it.
    virtual void createCatalogMenuData(const std::vector<CatalogApplicationEntity>& applications) = 0;
    // Shows or hides the streaming session's menus.
    virtual void showViewerMenu() = 0;
    virtual void hideViewerMenu() = 0;
    virtual void updateMenu() = 0;

    // The tree of the last rebuild; null before the first. Main thread only.
    virtual std::shared_ptr<AppMenu> applicationMenu() const = 0;
    // Checks or unchecks the rendered item with this identifier and tag in
    // every window's menu bar until the next rebuild; false when no menu bar
    // holds it. Main thread only.
    virtual bool setMenuItemState(const std::string& id, std::int64_t tag, bool checked) = 0;
    // The value a generated item stands for (an application, a resolution);
    // empty when there is none. Any thread.
    virtual std::any getMenuItemData(const std::string& id, std::int64_t tag) const = 0;
    // Stores the value, replacing an earlier one; always true. Any thread.
    virtual bool setMenuItemData(std::any value, const std::string& id, std::int64_t tag) = 0;

    // The stored value when there is one of type T.
    template <class T> std::optional<T> getMenuItemData(const std::string& id, std::int64_t tag) const {
        const std::any value = getMenuItemData(id, tag);
        if (const T* typed = std::any_cast<T>(&value)) {
            return *typed;
        }
        return std::nullopt;
    }
};

} // namespace skyloom
