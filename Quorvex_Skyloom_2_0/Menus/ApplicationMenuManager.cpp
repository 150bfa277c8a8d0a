/*
 * Turns two flags, a stored catalog tree and two templates into one menu tree and draws it into
 * the registered windows. A state-changing call runs through onMainThread to buildMenuBar, which
 * has buildApplicationMenu compose a fresh tree and then calls render for each host. Generated
 * items leave their value in the item data map under identifier and tag, where the icon callback
 * and the action handler look it up. The manager has to be owned by a shared_ptr, because queued
 * operations and item callbacks reach it through weak_from_this.
 */
#include "Menus/ApplicationMenuManager.h"

#include "Constants/MenuIds.h"
#include "Core/CurrentUserContext.h"
#include "Core/IMirelViewerOrchestrator.h"
#include "Localization/TranslationLabels.h"
#include "Menus/MenuBarRenderer.h"

#include "Json/IJsonConverterService.h"
#include "Threading/MainThread.h"
#include "Utilities/JsonUtility.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QThread>

#include <algorithm>

namespace skyloom {

namespace {

int countScreens() {
    return static_cast<int>(QGuiApplication::screens().size());
}

// Titles from translation keys; a generated item's name is its title as it is.
void localizeMenuItem(AppMenuItem& item) {
    if (item.name) {
        item.setDisplayName(item.isGenerated() ? *item.name : TranslationLabels::localize(*item.name, *item.name));
    }
    if (item.items) {
        for (const auto& subItem : *item.items) {
            localizeMenuItem(*subItem);
        }
    }
}

} // namespace

ApplicationMenuManager::ApplicationMenuManager(std::shared_ptr<IJsonConverterService> jsonConverterService,
                                               std::shared_ptr<ISkyloomSettingsService> settingsService,
                                               std::shared_ptr<IMenuActionHandler> menuActionHandler,
                                               std::shared_ptr<CurrentUserContext> currentUserContext,
                                               std::shared_ptr<IMirelViewerOrchestrator> mirelViewerOrchestrator,
                                               ScreenCounter screenCount)
    : logger(LogManager::defaultLogger()), jsonConverterService(std::move(jsonConverterService)),
      menuActionHandler(std::move(menuActionHandler)), currentUserContext(std::move(currentUserContext)),
      settingsService(std::move(settingsService)), mirelViewerOrchestrator(std::move(mirelViewerOrchestrator)),
      fScreenCount(screenCount ? std::move(screenCount) : countScreens) {
    // A window that joins later gets the current menus at once, on the main thread.
    if (auto* application = QCoreApplication::instance();
        application && QThread::currentThread() != application->thread()) {
        // A QObject can only be moved from the thread it lives in, so the constructing thread does
        // it here, before the connection exists. Afterwards a hostAdded signal from another thread
        // is queued to the application's thread.
        fHostWatcher.moveToThread(application->thread());
    }
    // The lambda holds a plain this; fHostWatcher, as the context object, cuts the connection when
    // it is destroyed. It is the last member declared and so the first destroyed, before the tree
    // and the map that render uses.
    QObject::connect(&MenuBarHosts::shared(), &MenuBarHosts::hostAdded, &fHostWatcher,
                     [this](QMainWindow* window, MenuBarHostKind kind) { render(*window, kind); });
}

ApplicationMenuManager::~ApplicationMenuManager() = default;

void ApplicationMenuManager::onMainThread(std::function<void(ApplicationMenuManager&)> operation) {
    // A waiting operation holds only a weak pointer, so it does not prolong the manager's life and
    // is dropped once the manager is gone. While it runs, the locked pointer keeps the manager
    // alive.
    performOnMainThread([weak = weak_from_this(), operation = std::move(operation)] {
        if (const auto self = weak.lock()) {
            operation(*self);
        }
    });
}

void ApplicationMenuManager::configure(std::shared_ptr<ISkyloomClientManager> clientManager) {
    onMainThread([clientManager = std::move(clientManager)](ApplicationMenuManager& self) {
        // Comes before the rebuild, so that the items drawn next find the handler's collaborators
        // when picked.
        self.menuActionHandler->configure(self.settingsService, clientManager);
        self.buildMenuBar();
    });
}

void ApplicationMenuManager::refreshMenu() {
    onMainThread([](ApplicationMenuManager& self) { self.buildMenuBar(); });
}

void ApplicationMenuManager::updateMenu() {
    onMainThread([](ApplicationMenuManager& self) { self.buildMenuBar(); });
}

void ApplicationMenuManager::setViewerMenuItemsEnabled(bool enabled) {
    LOG_DEBUG(logger, "setViewerMenuItemsEnabled(to: {})", enabled ? "true" : "false");
    onMainThread([enabled](ApplicationMenuManager& self) {
        self.viewerMenuEnabled = enabled;
        self.buildMenuBar();
    });
}

void ApplicationMenuManager::showViewerMenu() {
    onMainThread([](ApplicationMenuManager& self) {
        self.renderViewerMenu = true;
        self.buildMenuBar();
    });
}

void ApplicationMenuManager::hideViewerMenu() {
    onMainThread([](ApplicationMenuManager& self) {
        // Clearing the flag is enough: the rebuild starts from a newly decoded tree, so no session
        // items have to be taken out of the old one.
        self.renderViewerMenu = false;
        self.buildMenuBar();
    });
}

void ApplicationMenuManager::createCatalogMenuData(const std::vector<CatalogApplicationEntity>& applications) {
    // The list is copied into the operation, which may run after the caller's vector is gone.
    onMainThread([applications](ApplicationMenuManager& self) {
        auto catalogMenu = std::make_shared<AppMenu>();
        for (std::size_t position = 0; position < applications.size(); ++position) {
            const auto& application = applications[position];
            const auto tag = static_cast<std::int64_t>(position);
            // Applications with the identifiers a and b give the catalog identifier plus _a with
            // tag 0 and plus _b with tag 1. The position as tag keeps the keys apart even when two
            // entries share an identifier.
            auto item =
                std::make_shared<AppMenuItem>(MenuIds::catalog + "_" + application.appId(), application.displayName());
            item->parentId = MenuIds::catalog;
            item->tag = tag;
            // An application is launched, not switched on or off: no check mark.
            item->isChecked.reset();
            // Must precede the push_back, which moves item away, and the rebuild, whose icon
            // callback reads the value. std::any keeps the exact type, so a reader has to ask for
            // CatalogApplicationEntity.
            self.setMenuItemData(application, item->id, tag);
            catalogMenu->items.push_back(std::move(item));
        }
        self._catalogMenuData = std::move(catalogMenu);
        self.buildMenuBar();
    });
}

bool ApplicationMenuManager::setMenuItemState(const std::string& id, std::int64_t tag, bool checked) {
    bool found = false;
    for (const auto& host : MenuBarHosts::shared().hosts()) {
        // The call stands left of ||, so it runs for each host; the other way round, a hit in the
        // first window would skip the rest.
        found = MenuBarRenderer::setItemState(*host.window->menuBar(), id, tag, checked) || found;
    }
    return found;
}

std::any ApplicationMenuManager::getMenuItemData(const std::string& id, std::int64_t tag) const {
    std::lock_guard lock(fItemDataMutex);
    const auto found = _menuItemTagDataMap.find(MenuItemKey{id, tag});
    return found == _menuItemTagDataMap.end() ? std::any() : found->second;
}

bool ApplicationMenuManager::setMenuItemData(std::any value, const std::string& id, std::int64_t tag) {
    std::lock_guard lock(fItemDataMutex);
    // Assigns rather than emplaces: rebuilds write the same resolution keys again, and emplace
    // would keep the earlier value.
    _menuItemTagDataMap[MenuItemKey{id, tag}] = std::move(value);
    return true;
}

void ApplicationMenuManager::handleMenuItem(const QAction& sender) {
    const std::string id = sender.objectName().toStdString();
    if (id.empty()) {
        return;
    }
    // The identifier is expected in the action's object name and the tag in its data; toLongLong
    // yields 0 when the data is missing.
    const MenuAction action(id, sender.data().toLongLong());
    LOG_DEBUG(logger, "Menu action handler for id:{} called", id);
    menuActionHandler->handleAction(action);
}

void ApplicationMenuManager::buildMenuBar() {
    _applicationMenu = buildApplicationMenu();
    for (const auto& host : MenuBarHosts::shared().hosts()) {
        render(*host.window, host.kind);
    }
}

void ApplicationMenuManager::render(QMainWindow& window, MenuBarHostKind kind) {
    if (!_applicationMenu) {
        return;
    }
    MenuBarRenderer::Callbacks callbacks;
    // Runs when an item is picked, after render has returned, so it holds a weak pointer.
    callbacks.onItem = [weak = weak_from_this()](QAction* sender) {
        if (const auto self = weak.lock()) {
            self->handleMenuItem(*sender);
        }
    };
    // The typed lookup yields nothing for keys without a value and for those holding a resolution,
    // so only catalog applications get an icon.
    callbacks.iconFor = [this](const std::string& id, std::int64_t tag) -> std::optional<QImage> {
        const auto application = getMenuItemData<CatalogApplicationEntity>(id, tag);
        return application ? application->iconImage() : std::nullopt;
    };
    MenuBarRenderer(kind, std::move(callbacks)).render(*_applicationMenu, window);
}

std::shared_ptr<AppMenu> ApplicationMenuManager::buildApplicationMenu() {
    auto tree = std::make_shared<AppMenu>();
    if (const auto applicationMenuData = decodeApplicationMenuData()) {
        // A failed decoding leaves the tree empty, not null: no catalog item is found, and the
        // session's menus can still be added whole.
        tree->items = applicationMenuData->items;
    }
    if (const auto catalog = tree->findItem(MenuIds::catalog)) {
        // Replaces the template's children, with an empty list while no catalog has arrived. The
        // vector copy shares its items with _catalogMenuData.
        catalog->items = _catalogMenuData ? _catalogMenuData->items : AppMenuItems();
    }
    if (const auto viewerMenu = createViewerMenuData()) {
        // Merging copies pointers, not items, so a resolution menu that went into the tree here is
        // the same object that addDisplayResolutions fills next.
        mergeViewerMenu(*tree, *viewerMenu);
        addDisplayResolutions(*viewerMenu);
    }
    for (const auto& item : tree->items) {
        localizeMenuItem(*item);
    }
    return tree;
}

std::shared_ptr<AppMenu> ApplicationMenuManager::decodeApplicationMenuData() {
    const auto isImageBuilder = currentUserContext->isImageBuilder().value_or(false);
    try {
        return std::make_shared<AppMenu>(
            jsonConverterService->decodeFromString<AppMenu>(MenuTemplates::createApplicationMenuData(isImageBuilder)));
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Deserializing ApplicationMenuData failed. Error: {}", error.what());
        return nullptr;
    }
}

std::shared_ptr<AppMenu> ApplicationMenuManager::createViewerMenuData() {
    LOG_DEBUG(logger, "ApplicationMenuManager createViewerMenuData()");
    // Null means hidden, decoded to nothing or failed; the caller treats all three alike and
    // leaves the application's menus as they are.
    if (!renderViewerMenu) {
        return nullptr;
    }
    const auto text = MenuTemplates::createViewerMenuData(viewerMenuConditions());
    try {
        auto decoded = JsonUtility::shared().decode<std::optional<AppMenu>>(text);
        return decoded ? std::make_shared<AppMenu>(std::move(*decoded)) : nullptr;
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Deserializing ViewerMenuData failed. Error: {}", error.what());
        return nullptr;
    }
}

ViewerMenuConditions ApplicationMenuManager::viewerMenuConditions() const {
    ViewerMenuConditions conditions;
    conditions.isImageBuilder = currentUserContext->isImageBuilder().value_or(false);
    conditions.viewerItemsEnabled = viewerMenuEnabled;
    conditions.isFullscreen = mirelViewerOrchestrator->isStreamingWindowFullscreen();
    conditions.hasSeveralScreens = fScreenCount() >= 2;
    conditions.isAutomaticResolution = currentUserContext->isAutomaticDisplayResolution();
    conditions.isToolbarShown = currentUserContext->showStreamingWindowToolbar();
    conditions.isLinuxImage = currentUserContext->isQuorvexLinux2Platform();
    // An unknown platform gives false here, so this flag being false does not by itself mean a
    // Linux image.
    conditions.isNonLinuxPlatform = currentUserContext->isNonLinuxPlatform().value_or(false);
    return conditions;
}

// The session's menus join the application's menus of the same identifier;
// a menu the application lacks is added whole.
void ApplicationMenuManager::mergeViewerMenu(AppMenu& tree, const AppMenu& viewerMenu) const {
    for (const auto& viewerItem : viewerMenu.items) {
        const auto found = tree.findItem(viewerItem->id);
        if (!found) {
            tree.items.push_back(viewerItem);
            continue;
        }
        // With the application's menu holding p and the session's holding x and y, the result is
        // p, x, y. Both sides need a list; an application item without one is left unchanged.
        if (viewerItem->hasItems() && found->items) {
            found->items->insert(found->items->end(), viewerItem->items->begin(), viewerItem->items->end());
        }
    }
}

// The viewer's fixed sizes, each an item of its own before the automatic one,
// with the selected one checked. In multi-monitor mode only the automatic one applies.
void ApplicationMenuManager::addDisplayResolutions(const AppMenu& viewerMenu) {
    const auto displayResolution = viewerMenu.findItem(MenuIds::displayResolution);
    if (!displayResolution) {
        return;
    }
    const auto selected = currentUserContext->selectedDisplayResolution();
    const bool isMultiMonitor = mirelViewerOrchestrator->isStreamingWindowMultiMonitorMode();
    if (!displayResolution->items) {
        displayResolution->items = AppMenuItems();
    }
    auto& items = *displayResolution->items;
    // Only the automatic entry survives, so front() below is that entry whenever the list is not
    // empty.
    std::erase_if(items, [](const auto& item) { return item->id != MenuIds::displayResolutionAutoAdapt; });
    if (isMultiMonitor) {
        if (!items.empty()) {
            items.front()->isChecked = true;
        }
        return;
    }
    const auto viewer = mirelViewerOrchestrator->mirelViewer();
    const auto resolutions = viewer ? viewer->getSupportedDisplayResolutions() : std::vector<ViewerDisplayResolution>();
    for (const auto& resolution : resolutions) {
        if (resolution.isAutomatic()) {
            if (const auto automatic = viewerMenu.findItem(MenuIds::displayResolutionAutoAdapt)) {
                // The item's own tag is not set here: a pick finds this value only if the template
                // gave the item the same tag.
                setMenuItemData(resolution, automatic->id, resolution.tag());
                automatic->isEnabled = viewerMenuEnabled;
                if (selected.isAutomatic()) {
                    automatic->isChecked = true;
                }
            }
            continue;
        }
        // A resolution with tag 3 gets the custom identifier followed by -3. The handler
        // recognises it by the prefix MenuIds::displayResolution, so the custom identifier has to
        // begin with that.
        auto item = std::make_shared<AppMenuItem>(
            MenuIds::displayResolutionCustom + "-" + std::to_string(resolution.tag()), resolution.name());
        item->parentId = MenuIds::displayResolutionCustom;
        item->tag = resolution.tag();
        item->isEnabled = viewerMenuEnabled;
        // With fixed sizes tagged 1, 2 and 3 and 2 selected, only 2 is checked. An automatic
        // selection checks none of them, whatever its tag.
        if (!selected.isAutomatic() && selected.tag() == resolution.tag()) {
            item->isChecked = true;
        }
        setMenuItemData(resolution, item->id, resolution.tag());
        items.push_back(std::move(item));
    }
}

} // namespace skyloom
