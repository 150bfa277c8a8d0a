#pragma once

#include <optional>
#include <string>

namespace skyloom::simulator {

// How a route misbehaves when a test or the operator asks it to.
enum class PortalErrorVariant {
    none,        // answers as a portal does
    serverError, // 500 with an error body
    notFound,    // 404
    forbidden,   // 403
    slow,        // answers normally after the simulator's slow delay
    never,       // holds the request until the simulator stops
};

// The variant's name as the console and the command line spell it:
// "none", "500", "404", "403", "slow", "never".
std::string portalErrorVariantName(PortalErrorVariant variant);
std::optional<PortalErrorVariant> portalErrorVariantNamed(const std::string& name);

} // namespace skyloom::simulator
