#pragma once

namespace skyloom {

// The kind of proxy a connection goes through.
enum class ViewerProxyType { none, system, http };

} // namespace skyloom
