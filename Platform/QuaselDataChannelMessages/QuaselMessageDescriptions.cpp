/*
 * Builds one-line texts that describe data-channel messages, with one overload of description()
 * for each message type. The overloads put together the message's name and selected fields, using
 * small helpers for optional values, errors and deployment details. Optional fields that are not
 * set read "nil", which keeps them apart from empty or false ones. Several overloads leave their
 * parameter unnamed and give the message's name alone, so nothing of its content appears.
 */
#include "QuaselMessageDescriptions.h"

namespace quasel {

namespace {

std::string flag(bool isSet, bool value) {
    if (!isSet) {
        return "nil";
    }
    return value ? "true" : "false";
}

// The value goes in without quotes or escaping, so a text that is itself "nil" looks the same as
// an unset one.
std::string optionalText(bool isSet, const std::string& value) {
    return isSet ? value : "nil";
}

std::string describeError(bool isSet, const MessageError& error) {
    if (!isSet) {
        return "nil";
    }
    return "{errorCode: " + optionalText(error.__isset.errorCode, error.errorCode) +
           ", message: " + optionalText(error.__isset.message, error.message) + "}";
}

// Name and status are read without a check of their set flags; only the error can come out as
// "nil".
std::string describeDetail(const AppBlockDeploymentDetail& detail) {
    return "{appBlockName: " + detail.appBlockName + ", status: " + to_string(detail.status) +
           ", error: " + describeError(detail.__isset.error, detail.error) + "}";
}

} // namespace

std::string description(const NotificationMessage& message) {
    return "NotificationMessage(message: " + optionalText(message.__isset.message, message.message) + ")";
}

std::string description(const UpdateWindowsMessage&) {
    return "UpdateWindowsMessage()";
}

// The user names are the instance's accounts: only their number is logged.
std::string description(const RequestDisplayLogonFormMessage& message) {
    const auto userNames =
        message.__isset.userNames ? std::to_string(message.userNames.size()) + " user names" : std::string("nil");
    return "RequestDisplayLogonFormMessage(userNames: " + userNames +
           ", passwordLogonEnabled: " + flag(message.__isset.passwordLogonEnabled, message.passwordLogonEnabled) +
           ", smartCardLogonEnabled: " + flag(message.__isset.smartCardLogonEnabled, message.smartCardLogonEnabled) +
           ")";
}

std::string description(const LogonResultMessage& message) {
    // The explicit std::string is needed because two string literals cannot be joined with +.
    return std::string("LogonResultMessage(success: ") + (message.success ? "true" : "false") +
           ", error: " + describeError(message.__isset.error, message.error) + ")";
}

std::string description(const AddApplicationsMessage&) {
    return "AddApplicationsMessage()";
}

std::string description(const RemoveApplicationsMessage&) {
    return "RemoveApplicationsMessage()";
}

std::string description(const ClearApplicationsMessage&) {
    return "ClearApplicationsMessage()";
}

std::string description(const NotifyUserProfileLoadStatusMessage& message) {
    return "NotifyUserProfileLoadStatusMessage(status: " + to_string(message.status) + ")";
}

std::string description(const NotifyLifecycleHookStatusMessage& message) {
    return "NotifyLifecycleHookStatusMessage(status: " + to_string(message.status) + ")";
}

std::string description(const NotifyAppBlockStatusMessage& message) {
    std::string details;
    for (const auto& detail : message.deploymentDetails) {
        // A described detail is never empty, so details is empty only before the first one, which
        // therefore gets no comma. Without any details the brackets stay empty.
        details += (details.empty() ? "" : ", ") + describeDetail(detail);
    }
    return "NotifyAppBlockStatusMessage(deploymentDetails: [" + details + "])";
}

std::string description(const GetUserLogonCertificateMessage&) {
    return "GetUserLogonCertificateMessage()";
}

} // namespace quasel
