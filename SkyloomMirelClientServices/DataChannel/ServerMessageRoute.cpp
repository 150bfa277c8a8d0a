/*
 * Tells the data channel service what to do with each type of server message. The service gets a
 * row through of(), asks isPresent whether the field belonging to the type was received, and then
 * branches on the handling. What detail returns depends on that branch: the request id for a
 * reply, a description for a notification. Rows are found by position alone, so their order has to
 * follow the enum; a misplaced row would make the service test and read the wrong field.
 */
#include "DataChannel/ServerMessageRoute.h"

#include "QuaselMessageDescriptions.h"

#include <array>

namespace skyloom {

namespace {

using quasel::ServerMessage;
using Handling = ServerMessageRoute::Handling;

// Indexed by the value of ServerMessageType, which counts from 0 without gaps.
const std::array<ServerMessageRoute, 23> routes{{
    {"NotificationMessage", Handling::notification,
     [](const ServerMessage& m) { return m.__isset.notificationMessage; },
     [](const ServerMessage& m) -> std::string {
         // In notification rows this text only goes into the log. The delegate gets the whole
         // message, so the wording has no effect on control flow.
         return quasel::description(m.notificationMessage);
     }},
    {"SwitchWindowMessage", Handling::reply, [](const ServerMessage& m) { return m.__isset.switchWindowMessage; },
     [](const ServerMessage& m) -> std::string {
         // In reply rows this is the key that finds the waiting request. It must come from the
         // same field that isPresent tests, or the reply is dropped and its caller times out.
         return m.switchWindowMessage.requestId;
     }},
    {"LaunchAppMessage", Handling::reply, [](const ServerMessage& m) { return m.__isset.launchAppMessage; },
     [](const ServerMessage& m) -> std::string {
         return m.launchAppMessage.requestId;
     }},
    {"UpdateWindowsMessage", Handling::notification,
     [](const ServerMessage& m) { return m.__isset.updateWindowsMessage; },
     [](const ServerMessage& m) -> std::string {
         return quasel::description(m.updateWindowsMessage);
     }},
    {"GetWindowsMessage", Handling::reply, [](const ServerMessage& m) { return m.__isset.getWindowsMessage; },
     [](const ServerMessage& m) -> std::string {
         // The service has no request operation for this kind. The row still makes the type known,
         // so a reply whose id nobody waits for ends in a warning and not in the error for unknown
         // types.
         return m.getWindowsMessage.requestId;
     }},
    {"SwitchUserModeMessage", Handling::reply, [](const ServerMessage& m) { return m.__isset.switchUserModeMessage; },
     [](const ServerMessage& m) -> std::string {
         return m.switchUserModeMessage.requestId;
     }},
    {"GetUserModeMessage", Handling::reply, [](const ServerMessage& m) { return m.__isset.getUserModeMessage; },
     [](const ServerMessage& m) -> std::string {
         return m.getUserModeMessage.requestId;
     }},
    {"GetImageBuilderCredentialsMessage", Handling::reply,
     [](const ServerMessage& m) { return m.__isset.getImageBuilderCredentialsMessage; },
     [](const ServerMessage& m) -> std::string {
         return m.getImageBuilderCredentialsMessage.requestId;
     }},
    {"SetStorageOAuthCredentialsMessage", Handling::reply,
     [](const ServerMessage& m) { return m.__isset.setStorageOAuthCredentialsMessage; },
     [](const ServerMessage& m) -> std::string {
         return m.setStorageOAuthCredentialsMessage.requestId;
     }},
    {"SetStovraDriveInformationMessage", Handling::reply,
     [](const ServerMessage& m) { return m.__isset.setStovraDriveInformationMessage; },
     [](const ServerMessage& m) -> std::string {
         return m.setStovraDriveInformationMessage.requestId;
     }},
    {"RequestDisplayLogonFormMessage", Handling::notification,
     [](const ServerMessage& m) { return m.__isset.requestDisplayLogonFormMessage; },
     [](const ServerMessage& m) -> std::string {
         return quasel::description(m.requestDisplayLogonFormMessage);
     }},
    {"LogonMessage", Handling::reply, [](const ServerMessage& m) { return m.__isset.logonMessage; },
     [](const ServerMessage& m) -> std::string {
         // Serves both the password and the smart card logon; only the request id tells which of
         // them is waiting.
         return m.logonMessage.requestId;
     }},
    {"LogonResultMessage", Handling::notification, [](const ServerMessage& m) { return m.__isset.logonResultMessage; },
     [](const ServerMessage& m) -> std::string {
         // Being a notification, this goes to the delegate and never ends the wait of a logon
         // request, which takes the LogonMessage of the row above.
         return quasel::description(m.logonResultMessage);
     }},
    {"SwitchUserMessage", Handling::reply, [](const ServerMessage& m) { return m.__isset.switchUserMessage; },
     [](const ServerMessage& m) -> std::string {
         return m.switchUserMessage.requestId;
     }},
    {"AddApplicationsMessage", Handling::notification,
     [](const ServerMessage& m) { return m.__isset.addApplicationsMessage; },
     [](const ServerMessage& m) -> std::string {
         return quasel::description(m.addApplicationsMessage);
     }},
    {"RemoveApplicationsMessage", Handling::notification,
     [](const ServerMessage& m) { return m.__isset.removeApplicationsMessage; },
     [](const ServerMessage& m) -> std::string {
         return quasel::description(m.removeApplicationsMessage);
     }},
    {"ClearApplicationsMessage", Handling::notification,
     [](const ServerMessage& m) { return m.__isset.clearApplicationsMessage; },
     [](const ServerMessage& m) -> std::string {
         return quasel::description(m.clearApplicationsMessage);
     }},
    {"NotifyUserProfileLoadStatusMessage", Handling::notification,
     [](const ServerMessage& m) { return m.__isset.notifyUserProfileLoadStatusMessage; },
     [](const ServerMessage& m) -> std::string {
         return quasel::description(m.notifyUserProfileLoadStatusMessage);
     }},
    {"GetSupportedRegionalSettingsMessage", Handling::reply,
     [](const ServerMessage& m) { return m.__isset.getSupportedRegionalSettingsMessage; },
     [](const ServerMessage& m) -> std::string {
         return m.getSupportedRegionalSettingsMessage.requestId;
     }},
    {"SetRegionalSettingsMessage", Handling::reply,
     [](const ServerMessage& m) { return m.__isset.setRegionalSettingsMessage; },
     [](const ServerMessage& m) -> std::string {
         return m.setRegionalSettingsMessage.requestId;
     }},
    {"NotifyLifecycleHookStatusMessage", Handling::notification,
     [](const ServerMessage& m) { return m.__isset.notifyLifecycleHookStatusMessage; },
     [](const ServerMessage& m) -> std::string {
         return quasel::description(m.notifyLifecycleHookStatusMessage);
     }},
    {"NotifyAppBlockStatusMessage", Handling::notification,
     [](const ServerMessage& m) { return m.__isset.notifyAppBlockStatusMessage; },
     [](const ServerMessage& m) -> std::string {
         return quasel::description(m.notifyAppBlockStatusMessage);
     }},
    {"GetUserLogonCertificateMessage", Handling::notification,
     [](const ServerMessage& m) { return m.__isset.getUserLogonCertificateMessage; },
     [](const ServerMessage& m) -> std::string {
         // Last row, index 22. A type with value 23 needs its row after this one and an array size
         // of 24; raising the size alone would leave an empty row, without functions to call, that
         // of() would still hand out.
         return quasel::description(m.getUserLogonCertificateMessage);
     }},
}};

} // namespace

// The pointer refers to the static table: it stays valid while the program runs, and the caller
// must not delete it. Null means that the type has no row.
const ServerMessageRoute* ServerMessageRoute::of(quasel::ServerMessageType::type type) {
    const auto index = static_cast<std::size_t>(type);
    // The type comes from received data, so its number need not be an enumerator. Both ends are
    // checked: 22 gives the last row, 23 gives null, and a negative value is caught by its sign
    // before the converted index is used.
    return type >= 0 && index < routes.size() ? &routes[index] : nullptr;
}

} // namespace skyloom
