#pragma once

#include <stdexcept>
#include <string>

namespace skyloom {

// The error the protocol adapter throws; what() is the case's text.
class ProtocolAdapterError : public std::runtime_error {
public:
    enum class Kind { nullReference, notImplemented, connectFailed, requestToplogyFailed };

    // "<dataType> object is nil"
    static ProtocolAdapterError nullReference(const std::string& dataType);
    // "Protocol <name> not supported"
    static ProtocolAdapterError notImplemented(const std::string& name);
    // "ConnectFailed: <code> <message>"
    static ProtocolAdapterError connectFailed(const std::string& code, const std::string& message);
    // "RequestToplogyFailed: <message>"
    static ProtocolAdapterError requestToplogyFailed(const std::string& message);

    Kind kind() const { return fKind; }
    // The data type, name or code the case carries; empty for requestToplogyFailed.
    const std::string& subject() const { return fSubject; }
    // The message of connectFailed and requestToplogyFailed; empty otherwise.
    const std::string& message() const { return fMessage; }

private:
    ProtocolAdapterError(Kind kind, std::string subject, std::string message, const std::string& text);

    Kind fKind;
    std::string fSubject;
    std::string fMessage;
};

} // namespace skyloom
