/*
 * Declares the exception that carries the parser's inputs next to the name of the property that
 * failed. Instances come from the two static factories, since the constructor is private; what()
 * serves for display and the accessors for code that has to react.
 */
#pragma once

#include "Models/TransportType.h"

#include <stdexcept>
#include <string>

namespace skyloom {

// A failure of the endpoint parser: a value that is not valid (invalidInput)
// or that could not be found (notFound), named by its property.
class SkyloomEndpointParserError : public std::runtime_error {
public:
    enum class Case { invalidInput, notFound };

    static SkyloomEndpointParserError invalidInput(const std::string& endPoint, TransportType transportType,
                                                   const std::string& quicEndpoint, const std::string& invalidPropName);
    static SkyloomEndpointParserError notFound(const std::string& endPoint, TransportType transportType,
                                               const std::string& quicEndpoint, const std::string& notFoundPropName);

    Case errorCase() const { return fCase; }
    // Returned as it was given, query included, unlike the masked text of what(). Mask it before
    // writing it to a log.
    const std::string& endPoint() const { return fEndPoint; }
    TransportType transportType() const { return fTransportType; }
    // Unmasked as well, so the same care applies.
    const std::string& quicEndpoint() const { return fQuicEndpoint; }
    const std::string& propName() const { return fPropName; }

private:
    // Private so that the case and the wording of the reason cannot drift apart.
    SkyloomEndpointParserError(Case errorCase, std::string endPoint, TransportType transportType,
                               std::string quicEndpoint, std::string propName, const std::string& reason);

    Case fCase;
    std::string fEndPoint;
    TransportType fTransportType;
    std::string fQuicEndpoint;
    std::string fPropName;
};

} // namespace skyloom
