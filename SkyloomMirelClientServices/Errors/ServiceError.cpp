/*
 * Builds service errors through one factory per case, each of which composes its own sentence for
 * what() and stores the parts for callers that branch on the case.
 */
#include "Errors/ServiceError.h"

namespace skyloom {

ServiceError::ServiceError(Case errorCase, std::string serviceName, std::string methodName, std::string detail,
                           const std::string& description)
    : std::runtime_error(description), fCase(errorCase), fServiceName(std::move(serviceName)),
      fMethodName(std::move(methodName)), fDetail(std::move(detail)) {}

ServiceError ServiceError::validation(const std::string& serviceName, const std::string& methodName,
                                      const std::string& errorMessage) {
    return {Case::validation, serviceName, methodName, errorMessage,
            serviceName + " " + methodName + " had error: " + errorMessage};
}

// The sentence puts the method after the call: "Feedback" and "send" with "timeout" give "Feedback
// had error making API call send: timeout".
ServiceError ServiceError::gateway(const std::string& serviceName, const std::string& methodName,
                                   const std::string& errorMessage) {
    return {Case::gateway, serviceName, methodName, errorMessage,
            serviceName + " had error making API call " + methodName + ": " + errorMessage};
}

// The detail holds the type's name here, not a message, so check errorCase() before reading
// detail().
ServiceError ServiceError::nilObject(const std::string& serviceName, const std::string& methodName,
                                     const std::string& objectType) {
    return {Case::nilObject, serviceName, methodName, objectType,
            serviceName + " " + methodName + " has " + objectType + " nil"};
}

// There is nothing further to report, so detail() stays empty.
ServiceError ServiceError::notImplemented(const std::string& serviceName, const std::string& methodName) {
    return {Case::notImplemented, serviceName, methodName, "", serviceName + " " + methodName + " not implemented"};
}

} // namespace skyloom
