#pragma once

#include "Update/IUpdater.h"

#include "Updater.h"

#include <memory>

namespace skyloom {

// The framework's updater behind IUpdater. Main thread only.
class UpdaterWrapper : public IUpdater {
public:
    explicit UpdaterWrapper(std::shared_ptr<softwareupdate::Updater> updater);

    void start() override;
    void checkInBackground() override;

private:
    std::shared_ptr<softwareupdate::Updater> updater;
};

} // namespace skyloom
