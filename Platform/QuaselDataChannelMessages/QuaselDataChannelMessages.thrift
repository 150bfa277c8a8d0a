// Messages exchanged between the client and the agent of a streaming instance
// on the session's custom channel ("quasel" / "QuaselMessageChannel"), one
// ClientMessage or ServerMessage per channel message, encoded with the Thrift
// JSON protocol. Field identifiers follow the field order; enumeration values
// are the positions of their cases. Both sides must agree on them: never
// renumber, only append.

namespace cpp quasel

// ---- Client to agent -------------------------------------------------------

enum ClientMessageType {
    LaunchApp = 0,
    SwitchWindow = 1,
    GetWindows = 2,
    SwitchUserMode = 3,
    GetUserMode = 4,
    GetImageBuilderCredentials = 5,
    SetStorageOAuthCredentials = 6,
    SetStovraDriveInformation = 7,
    Logon = 8,
    SwitchUser = 9,
    SetRegionalSettings = 10,
    GetSupportedRegionalSettings = 11,
    SmartCardLogon = 12,
    GetUserLogonCertificate = 13
}

enum StorageType {
    PersonalCloudDrive = 0,
    BusinessCloudDrive = 1
}

struct LaunchAppRequest {
    1: required string appId,
    2: optional string launchParams
}

struct SwitchWindowRequest {
    1: required i64 windowHandle,
    2: required string applicationId
}

struct GetWindowsRequest {
}

struct SwitchUserModeRequest {
}

struct GetUserModeRequest {
}

struct GetImageBuilderCredentialsRequest {
}

struct SetStorageOAuthCredentialsRequest {
    1: required StorageType storageType
}

struct SetStovraDriveInformationRequest {
}

struct LogonRequest {
    1: required string username,
    2: required string password
}

struct SwitchUserRequest {
}

struct RegionalSettings {
    1: optional string locale,
    2: optional string timezone,
    3: optional string inputMethod
}

struct SetRegionalSettingsRequest {
    1: required RegionalSettings regionalSettings
}

struct GetSupportedRegionalSettingsRequest {
}

struct SmartCardLogonRequest {
}

struct GetUserLogonCertificateResponse {
}

struct ClientMessage {
    1: required ClientMessageType messageType,
    2: required string requestId,
    3: optional LaunchAppRequest launchAppReq,
    4: optional SwitchWindowRequest switchWindowReq,
    5: optional GetWindowsRequest getWindowsReq,
    6: optional SwitchUserModeRequest swithchUserModeReq,
    7: optional GetUserModeRequest getUserModeReq,
    8: optional GetImageBuilderCredentialsRequest getImageBuilderCredentialsReq,
    9: optional SetStorageOAuthCredentialsRequest setStorageOAuthCredentialsReq,
    10: optional SetStovraDriveInformationRequest setStovraDriveInformationReq,
    11: optional LogonRequest logonReq,
    12: optional SwitchUserRequest switchUserReq,
    13: optional SetRegionalSettingsRequest setRegionalSettingsRequest,
    14: optional GetSupportedRegionalSettingsRequest getSupportedRegionalSettingsRequest,
    15: optional SmartCardLogonRequest smartCardLogonRequest,
    16: optional GetUserLogonCertificateResponse getUserLogonCertificateResponse
}

// ---- Agent to client -------------------------------------------------------

enum ServerMessageType {
    Notification = 0,
    SwitchWindow = 1,
    LaunchApp = 2,
    UpdateWindows = 3,
    GetWindows = 4,
    SwitchUserMode = 5,
    GetUserMode = 6,
    GetImageBuilderCredentials = 7,
    SetStorageOAuthCredentials = 8,
    SetStovraDriveInformation = 9,
    RequestDisplayLogonForm = 10,
    Logon = 11,
    LogonResult = 12,
    SwitchUser = 13,
    AddApplications = 14,
    RemoveApplications = 15,
    ClearApplications = 16,
    NotifyUserProfileLoadStatus = 17,
    GetSupportedRegionalSettings = 18,
    SetRegionalSettings = 19,
    NotifyLifecycleHookStatus = 20,
    NotifyAppBlockStatus = 21,
    GetUserLogonCertificate = 22
}

enum UserProfileLoadStatus {
    Success = 0,
    Pending = 1,
    Failed = 2,
    TimedOut = 3
}

enum LifecycleHookStatus {
    Pending = 0,
    Success = 1,
    Failed = 2,
    TimedOut = 3
}

enum AppBlockStatus {
    PreparingApplications = 0,
    Connecting = 1,
    Failed = 2,
    TimedOut = 3
}

// Why the agent could not do what was asked.
struct MessageError {
    1: optional string errorCode,
    2: optional string message
}

// Replies: the first field is the request id of the ClientMessage answered.

struct SwitchWindowMessage {
    1: required string requestId,
    2: required bool success,
    3: optional MessageError error
}

struct LaunchAppMessage {
    1: required string requestId,
    2: required bool success,
    3: optional MessageError error
}

struct GetWindowsMessage {
    1: required string requestId,
    2: required bool success,
    3: optional MessageError error
}

struct SwitchUserModeMessage {
    1: required string requestId,
    2: required bool success,
    3: optional MessageError error
}

struct GetUserModeMessage {
    1: required string requestId,
    2: required bool success,
    3: optional MessageError error
}

struct GetImageBuilderCredentialsMessage {
    1: required string requestId,
    2: required bool success,
    3: optional MessageError error
}

struct SetStorageOAuthCredentialsMessage {
    1: required string requestId,
    2: required bool success,
    3: optional MessageError error
}

struct SetStovraDriveInformationMessage {
    1: required string requestId,
    2: required bool success,
    3: optional MessageError error
}

// The outcome of a logon: the answer to a password or smart-card logon carries
// one, and the agent also sends one on its own as a LogonResult notification.
struct LogonResultMessage {
    1: required bool success,
    2: optional MessageError error
}

struct LogonMessage {
    1: required string requestId,
    2: optional LogonResultMessage logonResult
}

struct SwitchUserMessage {
    1: required string requestId,
    2: required bool success,
    3: optional MessageError error
}

struct GetSupportedRegionalSettingsMessage {
    1: required string requestId,
    2: required bool success,
    // Each maps a setting's key, as the instance names it, to its display text.
    3: optional map<string, string> timezones,
    4: optional map<string, string> locales,
    5: optional map<string, string> inputMethods,
    6: optional string errorMessage
}

struct SetRegionalSettingsMessage {
    1: required string requestId,
    2: required bool success,
    // The settings in effect on the instance afterwards.
    3: optional RegionalSettings regionalSettings,
    4: optional string errorMessage
}

// Notifications: sent by the agent on its own.

struct NotificationMessage {
    1: optional string message
}

struct UpdateWindowsMessage {
}

struct RequestDisplayLogonFormMessage {
    1: optional list<string> userNames,
    2: optional bool passwordLogonEnabled,
    3: optional bool smartCardLogonEnabled
}

struct AddApplicationsMessage {
}

struct RemoveApplicationsMessage {
}

struct ClearApplicationsMessage {
}

struct NotifyUserProfileLoadStatusMessage {
    1: required UserProfileLoadStatus status
}

struct NotifyLifecycleHookStatusMessage {
    1: required LifecycleHookStatus status
}

struct AppBlockDeploymentDetail {
    1: required string appBlockName,
    2: required AppBlockStatus status,
    3: optional MessageError error
}

struct NotifyAppBlockStatusMessage {
    1: required list<AppBlockDeploymentDetail> deploymentDetails
}

struct GetUserLogonCertificateMessage {
}

// A server message carries its type and the message field of that type.
struct ServerMessage {
    1: optional ServerMessageType messageType,
    2: optional NotificationMessage notificationMessage,
    3: optional UpdateWindowsMessage updateWindowsMessage,
    4: optional SwitchWindowMessage switchWindowMessage,
    5: optional LaunchAppMessage launchAppMessage,
    6: optional GetWindowsMessage getWindowsMessage,
    7: optional SwitchUserModeMessage switchUserModeMessage,
    8: optional GetUserModeMessage getUserModeMessage,
    9: optional GetImageBuilderCredentialsMessage getImageBuilderCredentialsMessage,
    10: optional SetStorageOAuthCredentialsMessage setStorageOAuthCredentialsMessage,
    11: optional SetStovraDriveInformationMessage setStovraDriveInformationMessage,
    12: optional RequestDisplayLogonFormMessage requestDisplayLogonFormMessage,
    13: optional LogonMessage logonMessage,
    14: optional LogonResultMessage logonResultMessage,
    15: optional SwitchUserMessage switchUserMessage,
    16: optional AddApplicationsMessage addApplicationsMessage,
    17: optional RemoveApplicationsMessage removeApplicationsMessage,
    18: optional ClearApplicationsMessage clearApplicationsMessage,
    19: optional NotifyUserProfileLoadStatusMessage notifyUserProfileLoadStatusMessage,
    20: optional GetSupportedRegionalSettingsMessage getSupportedRegionalSettingsMessage,
    21: optional SetRegionalSettingsMessage setRegionalSettingsMessage,
    22: optional NotifyLifecycleHookStatusMessage notifyLifecycleHookStatusMessage,
    23: optional NotifyAppBlockStatusMessage notifyAppBlockStatusMessage,
    24: optional GetUserLogonCertificateMessage getUserLogonCertificateMessage
}
