#pragma once

#include "Updater.h"

#include <memory>

namespace softwareupdate {

// Owns the application's updater. Made without starting it when asked, so
// its owner decides when the first check runs. Main thread only.
class StandardUpdaterController {
public:
    StandardUpdaterController(bool startingUpdater, UpdaterConfiguration configuration,
                              std::weak_ptr<IUpdaterDelegate> updaterDelegate);

    std::shared_ptr<Updater> updater() const { return fUpdater; }

private:
    std::shared_ptr<Updater> fUpdater;
};

} // namespace softwareupdate
