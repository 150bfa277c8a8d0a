#pragma once

namespace skyloom {

// The kind of an entry of the viewer's notification list.
enum class NotificationJobType { FileJob, PrintJob, InfoJob };

} // namespace skyloom
