/*
 * Copies the build's SKYLOOM_BUNDLE_VERSION into a new string on each call.
 */
#include "Utilities/BundleVersion.h"

namespace skyloom {

std::string bundleVersion() {
    return SKYLOOM_BUNDLE_VERSION;
}

} // namespace skyloom
