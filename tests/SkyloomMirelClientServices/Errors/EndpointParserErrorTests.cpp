/*
 * Checks the sentence that SkyloomEndpointParserError builds and the parts it keeps. Both
 * factories start the sentence with the endpoint, the transport and the quick endpoint, and then
 * name the property that was invalid or could not be found.
 */
#include "Errors/SkyloomEndpointParserError.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(EndpointParserErrorTests, CasesDifferOnlyAfterFailedBecause) {
    const auto invalid =
        SkyloomEndpointParserError::invalidInput("wss://gw/ws", TransportType::UDP, "quic://gw", "url");
    // An empty quick endpoint keeps its label, so the sentence has the same shape with or without
    // one.
    const auto notFound = SkyloomEndpointParserError::notFound("wss://gw/ws", TransportType::TCP, "", "sessionId");
    EXPECT_STREQ(invalid.what(), "EndpointParser (endPoint: wss://gw/ws, transportType: UDP, quickEndPoint: quic://gw) "
                                 "failed because value of url is invalid");
    EXPECT_STREQ(notFound.what(), "EndpointParser (endPoint: wss://gw/ws, transportType: TCP, quickEndPoint: ) "
                                  "failed because could not extract value of sessionId");
    EXPECT_EQ(notFound.errorCase(), SkyloomEndpointParserError::Case::notFound);
    EXPECT_EQ(notFound.propName(), "sessionId");
}

TEST(EndpointParserErrorTests, DescriptionHidesTheEndpointsCredentials) {
    const auto error =
        SkyloomEndpointParserError::invalidInput("wss://gw/ws?sessionId=s-1&QuaselAuthToken=secret", TransportType::UDP,
                                                 "quic://gw:443?sessionId=s-1&QuaselAuthToken=secret", "endpoint host");
    // Everything after the question mark becomes xxx, the session id as well as the token, while
    // scheme, host and port stay readable.
    EXPECT_STREQ(error.what(), "EndpointParser (endPoint: wss://gw/ws?xxx, transportType: UDP, quickEndPoint: "
                               "quic://gw:443?xxx) failed because value of endpoint host is invalid");
    // The accessor returns the endpoint as it was given, token included, so only the description
    // is masked.
    EXPECT_EQ(error.endPoint(), "wss://gw/ws?sessionId=s-1&QuaselAuthToken=secret");
}

} // namespace
} // namespace skyloom
