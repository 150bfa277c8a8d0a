/*
 * Names the viewer's disconnect reasons by lookup in a table that pairs each case with its text.
 */
#include "Events/ViewerDisconnectReason.h"

#include "Models/RawValueTable.h"

namespace skyloom {

namespace {

// Each row names its case explicitly; a case added to the enum needs a row here and a larger
// count.
constexpr raw_value::Table<ViewerDisconnectReason, 5> kReasons{{
    {ViewerDisconnectReason::Normal, "Normal"},
    {ViewerDisconnectReason::AccessPermissionError, "AccessPermissionError"},
    {ViewerDisconnectReason::IdleTimeoutExpired, "IdleTimeoutExpired"},
    {ViewerDisconnectReason::TransportError, "TransportError"},
    {ViewerDisconnectReason::ServerError, "ServerError"},
}};

} // namespace

std::string_view description(ViewerDisconnectReason reason) {
    return raw_value::textOf(kReasons, reason);
}

} // namespace skyloom
