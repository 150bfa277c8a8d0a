#pragma once

#include "Update/IUpdater.h"

#include <memory>

namespace skyloom {

// The update framework's updater controller, as the update manager holds it.
class IUpdaterController {
public:
    virtual ~IUpdaterController() = default;

    virtual std::shared_ptr<IUpdater> updater() = 0;
};

} // namespace skyloom
