#include "Pages/Catalog/AppItemView.h"

#include "Utilities/ApplicationResources.h"

#include <QIcon>

namespace skyloom {

namespace {

QImage placeholderImage() {
    ApplicationResources::initialize();
    return QIcon(QStringLiteral(":/icons/application.svg"))
        .pixmap(QSize(CatalogTileView::imageSize, CatalogTileView::imageSize))
        .toImage();
}

} // namespace

AppItemView::AppItemView(QWidget* parent) : CatalogTileView(parent) {
    setImage(placeholderImage());
}

std::uint64_t AppItemView::prepareForReuse() {
    setImage(placeholderImage());
    imgViewApp()->setAccessibleDescription(QString());
    return ++fConfiguration;
}

} // namespace skyloom
