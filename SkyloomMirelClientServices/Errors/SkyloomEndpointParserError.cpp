/*
 * Builds the endpoint parser's two failures, which differ in their case and in the reason that
 * closes the sentence. Both factories go through the one constructor, so the masking of the
 * endpoints is applied in a single place.
 */
#include "Errors/SkyloomEndpointParserError.h"

#include "Models/SecretMasking.h"

namespace skyloom {

// The base class is initialised before the fields, so the description reads both endpoints before
// they are moved away. The fields keep the endpoints unmasked; just the description is masked.
SkyloomEndpointParserError::SkyloomEndpointParserError(Case errorCase, std::string endPoint,
                                                       TransportType transportType, std::string quicEndpoint,
                                                       std::string propName, const std::string& reason)
    // The endpoints' queries carry the session id and auth token: the
    // description, which reaches logs and the error page, hides them.
    : std::runtime_error("EndpointParser (endPoint: " + maskedQuery(endPoint) +
                         ", transportType: " + std::string(rawValue(transportType)) +
                         ", quickEndPoint: " + maskedQuery(quicEndpoint) + ") failed because " + reason),
      fCase(errorCase), fEndPoint(std::move(endPoint)), fTransportType(transportType),
      fQuicEndpoint(std::move(quicEndpoint)), fPropName(std::move(propName)) {}

// With "port" as the property, the description ends in "failed because value of port is invalid".
SkyloomEndpointParserError SkyloomEndpointParserError::invalidInput(const std::string& endPoint,
                                                                    TransportType transportType,
                                                                    const std::string& quicEndpoint,
                                                                    const std::string& invalidPropName) {
    return {Case::invalidInput, endPoint,        transportType,
            quicEndpoint,       invalidPropName, "value of " + invalidPropName + " is invalid"};
}

// The same property here ends it in "could not extract value of port". The property name goes into
// the text unmasked, so pass a name and not the value.
SkyloomEndpointParserError SkyloomEndpointParserError::notFound(const std::string& endPoint,
                                                                TransportType transportType,
                                                                const std::string& quicEndpoint,
                                                                const std::string& notFoundPropName) {
    return {Case::notFound, endPoint,         transportType,
            quicEndpoint,   notFoundPropName, "could not extract value of " + notFoundPropName};
}

} // namespace skyloom
