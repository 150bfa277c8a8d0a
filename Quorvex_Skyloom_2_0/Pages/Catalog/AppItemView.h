#pragma once

#include "Pages/Catalog/CatalogTileView.h"

#include <cstdint>

namespace skyloom {

// A tile of the application grid: the application's icon and display name.
// Each configuration gets a new number, so that an icon that arrives after
// the tile was given to another application can tell. Main thread only.
class AppItemView : public CatalogTileView {
    Q_OBJECT

public:
    explicit AppItemView(QWidget* parent = nullptr);

    QLabel* imgViewApp() const { return imageView(); }
    QLabel* lblAppDisplayName() const { return nameField(); }

    // Back to the generic application image, for a new configuration whose
    // number it returns.
    std::uint64_t prepareForReuse();
    std::uint64_t configuration() const { return fConfiguration; }

private:
    std::uint64_t fConfiguration = 0;
};

} // namespace skyloom
