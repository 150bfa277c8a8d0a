#pragma once

namespace skyloom {

// The user's answer when leaving a running session: end it on the service, disconnect and leave it running, or stay.
// noSession when no session was running, so nothing was asked.
enum class ViewerLeaveSessionChoice { noSession, endSession, disconnect, cancel };

} // namespace skyloom
