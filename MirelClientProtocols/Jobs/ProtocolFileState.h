#pragma once

namespace skyloom {

// The stage of a file transfer.
enum class ProtocolFileState { started, inProgress, completed, failed };

} // namespace skyloom
