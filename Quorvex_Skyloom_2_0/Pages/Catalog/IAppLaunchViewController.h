#pragma once

#include "Navigation/IViewController.h"

namespace skyloom {

class CatalogApplicationEntity;
class CatalogEntity;

// The catalog page, as its tile grids call it. Main thread only.
class IAppLaunchViewController : public virtual IViewController {
public:
    // Shows the applications of the catalog.
    virtual void updateSelectedCatalogApps(const CatalogEntity& catalog) = 0;
    // Launches the application, or hands it to the running session.
    virtual void launchApplication(const CatalogApplicationEntity& catalogApp) = 0;
};

} // namespace skyloom
