#pragma once

namespace skyloom {

// The kind of text the viewer asks the application to translate; each kind
// has its own translation table there.
enum class ViewerTranslateType { label, message, errorMessage };

} // namespace skyloom
