#pragma once

#include <string>

namespace skyloom {

// The client's build version ("2.0.0"), fixed when it is built from the
// project's version.
std::string bundleVersion();

} // namespace skyloom
