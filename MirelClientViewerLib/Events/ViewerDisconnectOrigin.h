#pragma once

#include <string_view>

namespace skyloom {

// Who ended a connection: this session's user, the session's owner, or anything else.
enum class ViewerDisconnectOrigin { user, owner, system };

// The case name: "user", "owner", "system".
std::string_view description(ViewerDisconnectOrigin origin);

} // namespace skyloom
