#pragma once

#include <stdexcept>
#include <string>

namespace skyloom {

// A failure of a service operation; what() is the sentence the error page shows.
class ServiceError : public std::runtime_error {
public:
    enum class Case { validation, gateway, nilObject, notImplemented };

    static ServiceError validation(const std::string& serviceName, const std::string& methodName,
                                   const std::string& errorMessage);
    static ServiceError gateway(const std::string& serviceName, const std::string& methodName,
                                const std::string& errorMessage);
    static ServiceError nilObject(const std::string& serviceName, const std::string& methodName,
                                  const std::string& objectType);
    static ServiceError notImplemented(const std::string& serviceName, const std::string& methodName);

    Case errorCase() const { return fCase; }
    const std::string& serviceName() const { return fServiceName; }
    const std::string& methodName() const { return fMethodName; }
    // The error message of validation and gateway, the object type of nilObject, empty otherwise.
    const std::string& detail() const { return fDetail; }

private:
    ServiceError(Case errorCase, std::string serviceName, std::string methodName, std::string detail,
                 const std::string& description);

    Case fCase;
    std::string fServiceName;
    std::string fMethodName;
    std::string fDetail;
};

} // namespace skyloom
