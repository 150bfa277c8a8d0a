#include "Pages/Catalog/CatalogItemView.h"

#include "Utilities/ApplicationResources.h"

#include <QIcon>

namespace skyloom {

CatalogItemView::CatalogItemView(QWidget* parent) : CatalogTileView(parent) {
    ApplicationResources::initialize();
    setImage(QIcon(QStringLiteral(":/icons/catalog.svg")).pixmap(QSize(imageSize, imageSize)).toImage());
}

} // namespace skyloom
