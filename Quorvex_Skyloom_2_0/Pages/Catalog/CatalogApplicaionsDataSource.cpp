/*
 * Supplies the application grid with tiles and the applications menu with entries from one shared
 * list. itemForIndex configures a tile, and configureImage takes its picture from the icon already
 * stored, a download or the built-in desktop image. New pictures pass through applyImage, which
 * stores them in the entity and publishes the menu again. Copies of the list share the same
 * entities, so an icon stored through a captured copy is found again when a tile is next
 * configured.
 */
#include "Pages/Catalog/CatalogApplicaionsDataSource.h"

#include "Localization/LocalizedText.h"
#include "Menus/IApplicationMenuManager.h"
#include "Pages/Catalog/AppItemView.h"
#include "Pages/Catalog/IAppLaunchViewController.h"
#include "Utilities/ApplicationResources.h"
#include "Utilities/StringExtensions.h"
#include "Windows/DevicePixmap.h"

#include <QPointer>

namespace skyloom {

// Stores the list without publishing the menu; setCatalogApplications does that.
CatalogApplicaionsDataSource::CatalogApplicaionsDataSource(IAppLaunchViewController* appLaunchController,
                                                           CatalogEntity::Applications catalogApplications,
                                                           TileCollectionView* applicationsView,
                                                           std::string appItemIdentifier,
                                                           std::shared_ptr<AppIconLoader> iconLoader)
    : TileGridDataSource(appLaunchController, applicationsView, std::move(appItemIdentifier),
                         [](QWidget* parent) { return new AppItemView(parent); }),
      fCatalogApplications(std::move(catalogApplications)), iconLoader(std::move(iconLoader)) {}

void CatalogApplicaionsDataSource::setCatalogApplications(CatalogEntity::Applications applications) {
    fCatalogApplications = std::move(applications);
    // The menu does not wait for the icons: an application without one is listed by name.
    publishMenu(fCatalogApplications);
}

int CatalogApplicaionsDataSource::numberOfItems(const TileCollectionView&) const {
    return static_cast<int>(fCatalogApplications.size());
}

CollectionViewItemBase* CatalogApplicaionsDataSource::itemForIndex(TileCollectionView& view, int index) {
    auto* tile = dynamic_cast<AppItemView*>(view.makeItem(itemIdentifier, index));
    // This copy is handed down to the icon download, which may finish after the page has set
    // another list.
    const auto applications = fCatalogApplications;
    // An index outside the list, or an item that is not an AppItemView, yields an empty item
    // instead of reading past the end.
    if (!tile || index < 0 || static_cast<std::size_t>(index) >= applications.size()) {
        return emptyItem(view);
    }
    const auto position = static_cast<std::size_t>(index);
    configureImage(*tile, applications, position);
    tile->setName(QString::fromStdString(applications[position]->displayName()));
    // Captures the position rather than the application, so the click is resolved against the list
    // as it is at that moment.
    tile->clickActionHandler = [weak = weak_from_this(), position] {
        if (const auto self = weak.lock()) {
            self->applicationClicked(position);
        }
    };
    return tile;
}

void CatalogApplicaionsDataSource::configureImage(AppItemView& tile, const CatalogEntity::Applications& applications,
                                                  std::size_t index) {
    // The number identifies this use of the tile. If a download starts under 7 and the tile is at
    // 8 when it arrives, applyImage leaves the tile alone but still stores the icon.
    const auto configuration = tile.prepareForReuse();
    const auto& application = *applications[index];
    // A stored icon needs neither a download nor a new menu, since applyImage published it when it
    // was stored.
    if (const auto& stored = application.iconImage()) {
        tile.setImage(*stored);
        tile.imgViewApp()->setAccessibleDescription(localized(TranslationLabels::Application));
        return;
    }
    const auto& iconUrl = application.iconUrl();
    if (iconLoader->isLoadableIconUrl(iconUrl)) {
        // Becomes null if the tile is destroyed during the download; applyImage accepts a null
        // tile.
        QPointer<AppItemView> guard = &tile;
        iconLoader->load(iconUrl, gridView,
                         [weak = weak_from_this(), guard, configuration, applications, index](const QImage& image) {
                             if (const auto self = weak.lock()) {
                                 self->applyImage(guard, configuration, image, applications, index);
                             }
                         });
        return;
    }
    // A URL that is present but not loadable stops here, even for the desktop entry; the built-in
    // image below is reached only with a blank URL.
    if (!isBlank(iconUrl)) {
        LOG_WARNING(logger, "Icon of application {} not loaded: only https icon URLs are fetched ({})",
                    application.appName(), redactedUrl(iconUrl));
        return;
    }
    if (application.appId() == desktopAppId) {
        // Comes before the read below, whose path lies in Qt's resource system.
        ApplicationResources::initialize();
        // Kept as the application's icon, which the tile and the menu scale down for their screens: drawn as large
        // as the icons the portal sends, whatever the application's own ratio.
        const auto side = AppIconLoader::maximumIconSide;
        const auto image = DevicePixmap::fromFile(QString::fromLatin1(desktopImage), QSize(side, side), 1.0).toImage();
        // If the image cannot be read, the entry stays without an icon and the menu is not
        // rebuilt.
        if (!image.isNull()) {
            applyImage(&tile, configuration, image, applications, index);
        }
    }
}

// The entity of the captured list keeps the icon and the menu shows it; the
// tile shows it only while it still shows that application.
void CatalogApplicaionsDataSource::applyImage(AppItemView* tile, std::uint64_t configuration, const QImage& image,
                                              const CatalogEntity::Applications& applications, std::size_t index) {
    if (tile && tile->configuration() == configuration) {
        tile->setImage(image);
        tile->imgViewApp()->setAccessibleDescription(localized(TranslationLabels::Application));
    }
    applications[index]->setIconImage(image);
    publishMenu(applications);
}

// Hands the menu copies of the entities, so an icon stored later does not reach entries already
// published; applyImage therefore publishes again. The list must not contain null pointers.
void CatalogApplicaionsDataSource::publishMenu(const CatalogEntity::Applications& applications) const {
    std::vector<CatalogApplicationEntity> menuEntries;
    for (const auto& application : applications) {
        menuEntries.push_back(*application);
    }
    if (const auto menuManager = appLaunchController->menuManager()) {
        menuManager->createCatalogMenuData(menuEntries);
    }
}

void CatalogApplicaionsDataSource::applicationClicked(std::size_t index) {
    // A tile can outlast the list it was made for: if five applications shrink to three, a click
    // on position 4 is logged and dropped.
    if (index >= fCatalogApplications.size()) {
        LOG_WARNING(logger, "Application tile {} clicked, but only {} applications are listed; click ignored", index,
                    fCatalogApplications.size());
        return;
    }
    const auto application = fCatalogApplications[index];
    appLaunchController->launchApplication(*application);
}

} // namespace skyloom
