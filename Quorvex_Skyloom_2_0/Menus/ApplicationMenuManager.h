#pragma once

#include "Menus/AppMenu.h"
#include "Menus/IApplicationMenuManager.h"
#include "Menus/IMenuActionHandler.h"
#include "Menus/MenuItemKey.h"
#include "Menus/MenuTemplates.h"

#include "Logging/LogManager.h"
#include "Windows/MenuBarHosts.h"

#include <QObject>

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

class QAction;
class QMainWindow;

namespace skyloom {

class CurrentUserContext;
class IJsonConverterService;
class IMirelViewerOrchestrator;
class ISkyloomSettingsService;

// Owns the application's menus. It never edits a menu piecemeal: every change
// of state ends in a full rebuild, which writes the two JSON templates,
// decodes them, merges the streaming session's commands into the
// application's menus, adds the generated items (the catalog's applications,
// the display resolutions), gives every item its title, and draws the result
// into the menu bar of each window that carries the menus (MenuBarHosts).
// Picked items come back here and go to the action handler as a MenuAction.
//
// Threads: every operation that changes state runs, state change and rebuild
// together, on the main thread (at once when called there, else queued in
// call order), so the flags and trees are only touched there. The item data
// map is read by the action handler and may be written from any thread: it
// has a mutex of its own.
class ApplicationMenuManager : public IApplicationMenuManager,
                               public std::enable_shared_from_this<ApplicationMenuManager> {
public:
    using ScreenCounter = std::function<int()>;

    // Without a screen counter the application's screens are counted.
    ApplicationMenuManager(std::shared_ptr<IJsonConverterService> jsonConverterService,
                           std::shared_ptr<ISkyloomSettingsService> settingsService,
                           std::shared_ptr<IMenuActionHandler> menuActionHandler,
                           std::shared_ptr<CurrentUserContext> currentUserContext,
                           std::shared_ptr<IMirelViewerOrchestrator> mirelViewerOrchestrator,
                           ScreenCounter screenCount = {});
    ~ApplicationMenuManager() override;

    void configure(std::shared_ptr<ISkyloomClientManager> clientManager) override;
    void refreshMenu() override;
    void setViewerMenuItemsEnabled(bool enabled) override;
    void createCatalogMenuData(const std::vector<CatalogApplicationEntity>& applications) override;
    void showViewerMenu() override;
    void hideViewerMenu() override;
    void updateMenu() override;
    std::shared_ptr<AppMenu> applicationMenu() const override { return _applicationMenu; }
    bool setMenuItemState(const std::string& id, std::int64_t tag, bool checked) override;
    using IApplicationMenuManager::getMenuItemData;
    std::any getMenuItemData(const std::string& id, std::int64_t tag) const override;
    bool setMenuItemData(std::any value, const std::string& id, std::int64_t tag) override;

    // The action of every generated item: hands its identifier and tag to the
    // action handler. An action without an identifier is ignored.
    void handleMenuItem(const QAction& sender);

private:
    // Runs the operation on the main thread while this manager lives.
    void onMainThread(std::function<void(ApplicationMenuManager&)> operation);
    void buildMenuBar();
    std::shared_ptr<AppMenu> buildApplicationMenu();
    std::shared_ptr<AppMenu> decodeApplicationMenuData();
    std::shared_ptr<AppMenu> createViewerMenuData();
    ViewerMenuConditions viewerMenuConditions() const;
    void mergeViewerMenu(AppMenu& tree, const AppMenu& viewerMenu) const;
    void addDisplayResolutions(const AppMenu& viewerMenu);
    void render(QMainWindow& window, MenuBarHostKind kind);

    const LoggerPtr logger;
    bool renderViewerMenu = false;
    bool viewerMenuEnabled = false;
    std::shared_ptr<IJsonConverterService> jsonConverterService;
    std::shared_ptr<IMenuActionHandler> menuActionHandler;
    std::shared_ptr<CurrentUserContext> currentUserContext;
    std::shared_ptr<ISkyloomSettingsService> settingsService;
    std::shared_ptr<IMirelViewerOrchestrator> mirelViewerOrchestrator;
    std::shared_ptr<AppMenu> _applicationMenu;
    std::shared_ptr<AppMenu> _catalogMenuData;
    mutable std::mutex fItemDataMutex;
    std::unordered_map<MenuItemKey, std::any> _menuItemTagDataMap;
    ScreenCounter fScreenCount;
    // Owns the connection to MenuBarHosts, so that it ends with the manager.
    QObject fHostWatcher;
};

} // namespace skyloom
