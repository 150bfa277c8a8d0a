/*
 * Fills in the menu manager interface with empty bodies and fixed answers, so code that needs a
 * menu manager can run without Qt menus or gmock expectations.
 */
#pragma once

#include "Menus/AppMenu.h"
#include "Menus/IApplicationMenuManager.h"

namespace skyloom::test {

// A menu bar that does nothing; test doubles override what they record.
class NullMenuManager : public IApplicationMenuManager {
public:
    void configure(std::shared_ptr<ISkyloomClientManager>) override {}
    void refreshMenu() override {}
    void setViewerMenuItemsEnabled(bool) override {}
    void createCatalogMenuData(const std::vector<CatalogApplicationEntity>&) override {}
    void showViewerMenu() override {}
    void hideViewerMenu() override {}
    void updateMenu() override {}
    // Callers get no menu, so code run against this double has to cope with null.
    std::shared_ptr<AppMenu> applicationMenu() const override { return nullptr; }
    bool setMenuItemState(const std::string&, std::int64_t, bool) override { return false; }
    // An empty std::any: a pointer any_cast on it yields null, and a value any_cast throws
    // std::bad_any_cast.
    std::any getMenuItemData(const std::string&, std::int64_t) const override { return {}; }
    bool setMenuItemData(std::any, const std::string&, std::int64_t) override { return true; }
};

} // namespace skyloom::test
