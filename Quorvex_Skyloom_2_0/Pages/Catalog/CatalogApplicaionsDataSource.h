#pragma once

#include "Pages/Catalog/AppIconLoader.h"
#include "Pages/Catalog/TileGridDataSource.h"

#include "Models/CatalogEntity.h"

#include <memory>
#include <string>

namespace skyloom {

class AppItemView;

// Fills the application grid with one tile an application, in the order of
// the list the page sets; a click on a tile launches that application. The
// applications menu lists the applications as soon as the list is set. Each
// configuration of a tile starts a download of the application's https icon;
// the icon is stored in the application entity, rebuilds the applications
// menu and shows on the tile unless the tile was configured again meanwhile.
// The desktop entry gets the built-in desktop image. Made by the page as a
// shared object (its tiles and downloads hold it weakly). Main thread only.
class CatalogApplicaionsDataSource : public TileGridDataSource,
                                     public std::enable_shared_from_this<CatalogApplicaionsDataSource> {
public:
    static constexpr const char* desktopAppId = "qv2_desktopview";
    static constexpr const char* desktopImage = ":/icons/desktop-app.svg";

    CatalogApplicaionsDataSource(IAppLaunchViewController* appLaunchController,
                                 CatalogEntity::Applications catalogApplications, TileCollectionView* applicationsView,
                                 std::string appItemIdentifier, std::shared_ptr<AppIconLoader> iconLoader);

    const CatalogEntity::Applications& catalogApplications() const { return fCatalogApplications; }
    // Rebuilds the applications menu; the page reloads the grid after setting the list.
    void setCatalogApplications(CatalogEntity::Applications applications);

    int numberOfItems(const TileCollectionView& view) const override;
    CollectionViewItemBase* itemForIndex(TileCollectionView& view, int index) override;

    // A click on the tile of `index`: the application at that index now, if any.
    void applicationClicked(std::size_t index);

private:
    void configureImage(AppItemView& tile, const CatalogEntity::Applications& applications, std::size_t index);
    void applyImage(AppItemView* tile, std::uint64_t configuration, const QImage& image,
                    const CatalogEntity::Applications& applications, std::size_t index);
    void publishMenu(const CatalogEntity::Applications& applications) const;

    CatalogEntity::Applications fCatalogApplications;
    std::shared_ptr<AppIconLoader> iconLoader;
};

} // namespace skyloom
