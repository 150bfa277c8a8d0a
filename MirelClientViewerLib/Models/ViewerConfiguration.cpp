/*
 * Sets up the three shared parts of a configuration, from fresh default objects or from the
 * caller's own.
 */
#include "Models/ViewerConfiguration.h"

namespace skyloom {

ViewerConfiguration::ViewerConfiguration()
    : ViewerConfiguration(std::make_shared<ViewerFeatureConfiguration>(),
                          std::make_shared<ViewerUserSessionConfiguration>(), std::make_shared<ViewerUserSettings>()) {}

// Keeps the caller's objects without copying them, so later changes to them show here too. The
// flag setters dereference the feature and session parts, which must not be null by then.
ViewerConfiguration::ViewerConfiguration(std::shared_ptr<ViewerFeatureConfiguration> viewerFeatureConfiguration,
                                         std::shared_ptr<ViewerUserSessionConfiguration> viewerUserSessionConfiguration,
                                         std::shared_ptr<ViewerUserSettings> viewerUserSettings)
    : viewerFeatureConfiguration(std::move(viewerFeatureConfiguration)),
      viewerUserSessionConfiguration(std::move(viewerUserSessionConfiguration)),
      viewerUserSettings(std::move(viewerUserSettings)) {}

} // namespace skyloom
