/*
 * Sorts the text of a failed connect into one of three message constants by comparing its start
 * with the error codes that have a message; other text yields nothing.
 */
#include "Viewer/ViewerStartFailure.h"

#include "ZentraCocoaError.h"

#include <string_view>

namespace skyloom::viewer_start_failure {

namespace {

bool isConnectFailure(const std::string& reason, zentra::ZentraCocoaErrorCode code) {
    // The space after the number ends it, so that a code of 12 does not match a reason carrying
    // 123.
    const auto prefix = "ConnectFailed: " + std::to_string(static_cast<qint64>(code)) + " ";
    return std::string_view(reason).substr(0, prefix.size()) == prefix;
}

} // namespace

std::optional<std::string> classify(const std::string& reason) {
    using zentra::ZentraCocoaErrorCode;
    if (isConnectFailure(reason, ZentraCocoaErrorCode::AuthorizationDenied)) {
        return sessionRefused;
    }
    if (isConnectFailure(reason, ZentraCocoaErrorCode::TransportFailed) ||
        isConnectFailure(reason, ZentraCocoaErrorCode::TimedOut)) {
        return instanceUnreachable;
    }
    if (isConnectFailure(reason, ZentraCocoaErrorCode::UpgradeRefused)) {
        return instanceAnsweredWithError;
    }
    return std::nullopt;
}

} // namespace skyloom::viewer_start_failure
