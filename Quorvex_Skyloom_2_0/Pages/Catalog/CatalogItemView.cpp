/*
 * Gives the shared tile the catalog icon when it is built; its name comes later.
 */
#include "Pages/Catalog/CatalogItemView.h"

#include "Utilities/ApplicationResources.h"

namespace skyloom {

CatalogItemView::CatalogItemView(QWidget* parent) : CatalogTileView(parent) {
    ApplicationResources::initialize();
    setImageFile(QStringLiteral(":/icons/catalog.svg"));
}

} // namespace skyloom
