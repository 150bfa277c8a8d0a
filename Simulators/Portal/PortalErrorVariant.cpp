/*
 * Maps error variants to their spelled names and back by searching one table, so a new variant
 * needs a row there to be found either way.
 */
#include "PortalErrorVariant.h"

#include <array>
#include <utility>

namespace skyloom::simulator {

namespace {

constexpr std::array<std::pair<PortalErrorVariant, const char*>, 6> names{{
    {PortalErrorVariant::none, "none"},
    {PortalErrorVariant::serverError, "500"},
    {PortalErrorVariant::notFound, "404"},
    {PortalErrorVariant::forbidden, "403"},
    {PortalErrorVariant::slow, "slow"},
    {PortalErrorVariant::never, "never"},
}};

} // namespace

std::string portalErrorVariantName(PortalErrorVariant variant) {
    for (const auto& [value, name] : names) {
        if (value == variant) {
            return name;
        }
    }
    // Reached only for a value without a row, which then reads the same as the real "none".
    return "none";
}

// The match is exact, so "Slow" or an empty name gives no value, which differs from the variant
// none.
std::optional<PortalErrorVariant> portalErrorVariantNamed(const std::string& name) {
    for (const auto& [value, text] : names) {
        if (name == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace skyloom::simulator
