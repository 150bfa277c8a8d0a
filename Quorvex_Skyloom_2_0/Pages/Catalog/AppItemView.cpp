/*
 * Shows the generic application image on a new or reused tile and numbers each reuse.
 */
#include "Pages/Catalog/AppItemView.h"

#include "Utilities/ApplicationResources.h"

namespace skyloom {

namespace {

void showPlaceholder(CatalogTileView& tile) {
    ApplicationResources::initialize();
    tile.setImageFile(QStringLiteral(":/icons/application.svg"));
}

} // namespace

AppItemView::AppItemView(QWidget* parent) : CatalogTileView(parent) {
    showPlaceholder(*this);
}

std::uint64_t AppItemView::prepareForReuse() {
    showPlaceholder(*this);
    imgViewApp()->setAccessibleDescription(QString());
    // The first call returns 1, so 0 means never prepared.
    return ++fConfiguration;
}

} // namespace skyloom
