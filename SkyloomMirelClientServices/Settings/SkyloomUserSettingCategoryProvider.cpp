/*
 * Keeps a single shared category behind a mutex: configure replaces it, reset empties it, and
 * provide hands out another owner of the same object, so a caller's category outlives a later
 * reset.
 */
#include "Settings/SkyloomUserSettingCategoryProvider.h"

namespace skyloom {

SkyloomUserSettingCategoryProvider::SkyloomUserSettingCategoryProvider() : logger(LogManager::defaultLogger()) {}

void SkyloomUserSettingCategoryProvider::configure(std::shared_ptr<const SkyloomUserSettingCategory> category) {
    std::lock_guard lock(fMutex);
    fConfiguredCategory = std::move(category);
}

void SkyloomUserSettingCategoryProvider::reset() {
    std::lock_guard lock(fMutex);
    fConfiguredCategory.reset();
}

std::shared_ptr<const SkyloomUserSettingCategory> SkyloomUserSettingCategoryProvider::provide() const {
    std::shared_ptr<const SkyloomUserSettingCategory> category;
    {
        std::lock_guard lock(fMutex);
        category = fConfiguredCategory;
    }
    // Tests the local copy, so logging happens after the lock is released; the caller still
    // receives null.
    if (!category) {
        LOG_WARNING(logger, "SkyloomUserSettingCategory is nil, since category has been not set.");
    }
    return category;
}

} // namespace skyloom
