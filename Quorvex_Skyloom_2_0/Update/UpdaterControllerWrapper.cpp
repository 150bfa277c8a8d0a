/*
 * Adapts the framework's controller, wrapping its updater anew on each call; the wrappers hold no
 * state beyond that shared pointer.
 */
#include "Update/UpdaterControllerWrapper.h"

#include "Update/UpdaterWrapper.h"

namespace skyloom {

UpdaterControllerWrapper::UpdaterControllerWrapper(
    std::shared_ptr<softwareupdate::StandardUpdaterController> controller)
    : controller(std::move(controller)) {}

std::shared_ptr<IUpdater> UpdaterControllerWrapper::updater() {
    return std::make_shared<UpdaterWrapper>(controller->updater());
}

} // namespace skyloom
