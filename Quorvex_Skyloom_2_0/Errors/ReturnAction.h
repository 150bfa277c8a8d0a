#pragma once

namespace skyloom {

// What the error page's return button does.
enum class ReturnAction { navigateHome, navigateBack };

} // namespace skyloom
