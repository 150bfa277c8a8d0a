/*
 * Builds the shared updater and starts it at once only when asked; otherwise the owner starts it
 * later through the accessor.
 */
#include "StandardUpdaterController.h"

namespace softwareupdate {

StandardUpdaterController::StandardUpdaterController(bool startingUpdater, UpdaterConfiguration configuration,
                                                     std::weak_ptr<IUpdaterDelegate> updaterDelegate)
    : fUpdater(std::make_shared<Updater>(std::move(configuration), std::move(updaterDelegate))) {
    if (startingUpdater) {
        fUpdater->start();
    }
}

} // namespace softwareupdate
