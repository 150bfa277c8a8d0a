/*
 * Supplies the wording for the connection states and turns a protocol disconnect code into what
 * the viewer reports and shows. classify reduces the code to an origin and a reason; finalText
 * later picks the closing message from the event's reason. The functions only build texts, and
 * translating them is left to the caller.
 */
#include "Viewer/ViewerConnectionTexts.h"

namespace skyloom::viewer_connection_texts {

ViewerText connecting() {
    return {ViewerTranslateType::label, "TransitionTextConnecting", "Connecting..."};
}

ViewerText reconnecting() {
    return {ViewerTranslateType::label, "TransitionTextReconnecting", "Reconnecting...\nPlease check your network"};
}

ViewerText connected() {
    return {ViewerTranslateType::label, "TransitionTextConnected", "Connected"};
}

ViewerText disconnecting() {
    return {ViewerTranslateType::label, "TransitionTextDisconnecting", "Disconnecting..."};
}

ViewerText disconnected() {
    return {ViewerTranslateType::label, "TransitionTextDisconnected", "Disconnected"};
}

ViewerText resizing() {
    return {ViewerTranslateType::label, "TransitionTextResizing", "Resizing..."};
}

// Several codes share one reason, so the original code cannot be recovered from the result. For
// example, AccessRejected becomes system with AccessPermissionError, the same as
// AuthorizationRevoked.
DisconnectClassification classify(ProtocolDisconnectReasonCode code) {
    using Code = ProtocolDisconnectReasonCode;
    using Reason = ViewerDisconnectReason;
    switch (code) {
    case Code::Normal:
        return {ViewerDisconnectOrigin::system, Reason::Normal};
    case Code::TransportError:
        return {ViewerDisconnectOrigin::system, Reason::TransportError};
    case Code::AuthorizationDenied:
    case Code::AuthorizationRevoked:
    case Code::AccessRejected:
        return {ViewerDisconnectOrigin::system, Reason::AccessPermissionError};
    case Code::IdleTimeoutExpired:
        return {ViewerDisconnectOrigin::system, Reason::IdleTimeoutExpired};
    // An owner's and a user's disconnect both count as Normal; only the origin tells them apart.
    case Code::DisconnectByOwner:
        return {ViewerDisconnectOrigin::owner, Reason::Normal};
    case Code::DisconnectByUser:
        return {ViewerDisconnectOrigin::user, Reason::Normal};
    // These are listed rather than covered by a default label, so a compiler that warns about
    // unhandled enumerators can point out a newly added code. They leave the switch and become
    // ServerError: Evicted, for example, ends with the internal system error text.
    case Code::NotDisconnected:
    case Code::GenericError:
    case Code::InternalServerError:
    case Code::ProtocolError:
    case Code::Evicted:
        break;
    }
    return {ViewerDisconnectOrigin::system, Reason::ServerError};
}

ViewerText finalText(const ViewerDisconnectEvent& event) {
    const auto type = ViewerTranslateType::message;
    // This check comes before the reason and overrides it: an event with reason TransportError
    // whose reconnect was answered with an error gets the service text, not the network one.
    if (event.answeredWithError()) {
        return {type, "DisconnectedDueToServiceError",
                "You have been disconnected: the service answered with an error"};
    }
    switch (event.reason()) {
    case ViewerDisconnectReason::Normal:
        return {type, "", ""};
    case ViewerDisconnectReason::AccessPermissionError:
        return {type, "DisconnectedDueToAccessPermission", "You have been disconnected due to access permission"};
    case ViewerDisconnectReason::IdleTimeoutExpired:
        return {type, "DisconnectedDueToSessionIdleTimeout", "You have been disconnected due to session idle timeout"};
    case ViewerDisconnectReason::TransportError:
        return {type, "DisconnectedDueToNetworkUnavailability",
                "You have been disconnected due to network unavailability"};
    case ViewerDisconnectReason::ServerError:
        break;
    }
    return {type, "DisconnectedDueToInternalSystemError", "You have been disconnected due to internal system error"};
}

} // namespace skyloom::viewer_connection_texts
