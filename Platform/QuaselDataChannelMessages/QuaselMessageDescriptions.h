#pragma once

#include "QuaselDataChannelMessages_types.h"

#include <string>

// Log texts of the notifications the agent sends. Log a message only through
// these, never through its generated printer (operator<<, printTo): that
// prints every field, credentials included.
namespace quasel {

std::string description(const NotificationMessage& message);
std::string description(const UpdateWindowsMessage& message);
std::string description(const RequestDisplayLogonFormMessage& message);
std::string description(const LogonResultMessage& message);
std::string description(const AddApplicationsMessage& message);
std::string description(const RemoveApplicationsMessage& message);
std::string description(const ClearApplicationsMessage& message);
std::string description(const NotifyUserProfileLoadStatusMessage& message);
std::string description(const NotifyLifecycleHookStatusMessage& message);
std::string description(const NotifyAppBlockStatusMessage& message);
std::string description(const GetUserLogonCertificateMessage& message);

} // namespace quasel
