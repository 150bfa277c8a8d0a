/*
 * Names the origin of a disconnect by looking it up in a table of case and text pairs.
 */
#include "Events/ViewerDisconnectOrigin.h"

#include "Models/RawValueTable.h"

namespace skyloom {

namespace {

// A new case needs its own row and a larger count.
constexpr raw_value::Table<ViewerDisconnectOrigin, 3> kOrigins{{
    {ViewerDisconnectOrigin::user, "user"},
    {ViewerDisconnectOrigin::owner, "owner"},
    {ViewerDisconnectOrigin::system, "system"},
}};

} // namespace

std::string_view description(ViewerDisconnectOrigin origin) {
    return raw_value::textOf(kOrigins, origin);
}

} // namespace skyloom
