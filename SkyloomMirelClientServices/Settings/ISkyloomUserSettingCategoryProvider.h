#pragma once

#include "Models/SkyloomUserSettingCategory.h"

#include <memory>

namespace skyloom {

// Holds the category (account, stack, user) of the signed-in user from the
// start of a streaming session until it is closed; the settings service asks
// for it whenever it makes a per-user key.
class ISkyloomUserSettingCategoryProvider {
public:
    virtual ~ISkyloomUserSettingCategoryProvider() = default;

    // Replaces the held category with the given one.
    virtual void configure(std::shared_ptr<const SkyloomUserSettingCategory> category) = 0;
    // Drops the held category.
    virtual void reset() = 0;
    // The configured object itself, or none (logged as a warning).
    virtual std::shared_ptr<const SkyloomUserSettingCategory> provide() const = 0;
};

} // namespace skyloom
