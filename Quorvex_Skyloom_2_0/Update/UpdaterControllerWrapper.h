#pragma once

#include "Update/IUpdaterController.h"

#include "StandardUpdaterController.h"

#include <memory>

namespace skyloom {

// The framework's standard updater controller behind IUpdaterController.
class UpdaterControllerWrapper : public IUpdaterController {
public:
    explicit UpdaterControllerWrapper(std::shared_ptr<softwareupdate::StandardUpdaterController> controller);

    // A new wrapper around the controller's one updater.
    std::shared_ptr<IUpdater> updater() override;

private:
    std::shared_ptr<softwareupdate::StandardUpdaterController> controller;
};

} // namespace skyloom
