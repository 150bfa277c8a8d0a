/*
 * Builds the adapter's exception through one factory per kind, each composing the what() text and
 * keeping its parts for separate reading.
 */
#include "Types/ProtocolAdapterError.h"

namespace skyloom {

// The base copies the finished text, so what() stays independent of the subject and message moved
// into the fields.
ProtocolAdapterError::ProtocolAdapterError(Kind kind, std::string subject, std::string message, const std::string& text)
    : std::runtime_error(text), fKind(kind), fSubject(std::move(subject)), fMessage(std::move(message)) {}

ProtocolAdapterError ProtocolAdapterError::nullReference(const std::string& dataType) {
    return {Kind::nullReference, dataType, {}, dataType + " object is nil"};
}

ProtocolAdapterError ProtocolAdapterError::notImplemented(const std::string& name) {
    return {Kind::notImplemented, name, {}, "Protocol " + name + " not supported"};
}

// Code "12" with message "timeout" gives what() "ConnectFailed: 12 timeout", while subject() is
// "12" and message() is "timeout".
ProtocolAdapterError ProtocolAdapterError::connectFailed(const std::string& code, const std::string& message) {
    return {Kind::connectFailed, code, message, "ConnectFailed: " + code + " " + message};
}

ProtocolAdapterError ProtocolAdapterError::requestToplogyFailed(const std::string& message) {
    return {Kind::requestToplogyFailed, {}, message, "RequestToplogyFailed: " + message};
}

} // namespace skyloom
