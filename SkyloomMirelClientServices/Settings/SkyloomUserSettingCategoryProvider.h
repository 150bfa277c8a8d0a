#pragma once

#include "Logging/LogManager.h"
#include "Settings/ISkyloomUserSettingCategoryProvider.h"

#include <mutex>

namespace skyloom {

// The one category provider of the process. The application core configures
// and resets it on its session tasks while the settings service reads it on
// whatever thread calls it, so the held category is guarded by fMutex.
class SkyloomUserSettingCategoryProvider : public ISkyloomUserSettingCategoryProvider {
public:
    SkyloomUserSettingCategoryProvider();

    void configure(std::shared_ptr<const SkyloomUserSettingCategory> category) override;
    void reset() override;
    std::shared_ptr<const SkyloomUserSettingCategory> provide() const override;

private:
    LoggerPtr logger;
    mutable std::mutex fMutex;
    std::shared_ptr<const SkyloomUserSettingCategory> fConfiguredCategory;
};

} // namespace skyloom
