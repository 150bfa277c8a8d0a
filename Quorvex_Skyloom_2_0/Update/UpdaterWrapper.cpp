/*
 * Forwards both calls unchanged, so an error thrown by start reaches the update manager, which
 * catches it.
 */
#include "Update/UpdaterWrapper.h"

namespace skyloom {

UpdaterWrapper::UpdaterWrapper(std::shared_ptr<softwareupdate::Updater> updater) : updater(std::move(updater)) {}

void UpdaterWrapper::start() {
    updater->start();
}

void UpdaterWrapper::checkInBackground() {
    updater->checkForUpdatesInBackground();
}

} // namespace skyloom
