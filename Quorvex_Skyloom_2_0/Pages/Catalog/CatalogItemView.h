#pragma once

#include "Pages/Catalog/CatalogTileView.h"

namespace skyloom {

// A tile of the catalog grid: the catalog image and the catalog's name.
// Main thread only.
class CatalogItemView : public CatalogTileView {
    Q_OBJECT

public:
    explicit CatalogItemView(QWidget* parent = nullptr);

    QLabel* imgViewCatalog() const { return imageView(); }
    QLabel* txtCatalogName() const { return nameField(); }
};

} // namespace skyloom
