#pragma once

#include "Navigation/IViewController.h"

namespace skyloom {

class CatalogApplicationEntity;
class CatalogEntity;

// The catalog page, as its tile grids and the client manager call it. Main thread only.
class IAppLaunchViewController : public virtual IViewController {
public:
    // Shows the applications of the catalog.
    virtual void updateSelectedCatalogApps(const CatalogEntity& catalog) = 0;
    // Launches the application, or hands it to the running session.
    virtual void launchApplication(const CatalogApplicationEntity& catalogApp) = 0;
    // The session streamed from this window stopped. A reservation still under way was made to bring that session
    // back (a reconnect after it dropped, waiting for its instance), and the user has left it: it counts for nothing.
    virtual void streamedSessionStopped() = 0;
};

} // namespace skyloom
