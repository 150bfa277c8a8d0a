#include "Errors/SkyloomEndpointParserError.h"
#include "Session/SkyloomEndpointParser.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

const std::string kQuery = "sessionId=s-1&QuaselAuthToken=tok-secret";
const std::string kWebSocket = "wss://gw.skyloom.test/gateway/ws?" + kQuery;
const std::string kQuic = "quic://quic.skyloom.test:4433/edge/ws?" + kQuery;

TEST(SkyloomEndpointParserTests, ReadsTheConnectionDataFromThePrimaryUrl) {
    const struct {
        const char* name;
        TransportType transport;
        std::string endPoint;
        std::string quicEndpoint;
        std::string host;
        std::uint16_t port;
        std::uint16_t webPort;
        std::string webUrlPath;
        std::string extensionData;
    } cases[] = {
        {"udp reads the quic url", TransportType::UDP, kWebSocket, kQuic, "quic.skyloom.test", 4433, 443, "gateway",
         "ZWRnZQ=="},
        {"tcp reads the gateway url", TransportType::TCP, kWebSocket, kQuic, "gw.skyloom.test", 443, 443, "gateway",
         "Z2F0ZXdheQ=="},
        {"no ports: both 443", TransportType::UDP, kWebSocket, "quic://q.skyloom.test/ws?" + kQuery, "q.skyloom.test",
         443, 443, "gateway", ""},
        {"web port carries over to a quic url without one", TransportType::UDP,
         "wss://gw.skyloom.test:8443/ws?" + kQuery, "quic://q.skyloom.test?" + kQuery, "q.skyloom.test", 8443, 8443, "",
         ""},
        {"port 0 counts as none", TransportType::TCP, "wss://gw.skyloom.test:0/a/ws/b/?" + kQuery, "",
         "gw.skyloom.test", 443, 443, "a/b", "YS9i"},
        {"highest port", TransportType::TCP, "wss://gw.skyloom.test:65535/?" + kQuery, "", "gw.skyloom.test", 65535,
         65535, "", ""},
    };
    const SkyloomEndpointParser parser;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = parser.parse(c.endPoint, c.transport, c.quicEndpoint);
        EXPECT_EQ(data.sourceEndPoint, c.endPoint);
        EXPECT_EQ(data.sourceQuicEndpoint, c.quicEndpoint);
        EXPECT_EQ(data.host, c.host);
        EXPECT_EQ(data.port, c.port);
        EXPECT_EQ(data.webPort, c.webPort);
        EXPECT_EQ(data.webUrlPath, c.webUrlPath);
        EXPECT_EQ(data.extensionData, c.extensionData);
        EXPECT_EQ(data.transport, c.transport);
        EXPECT_EQ(data.sessionID, "s-1");
        EXPECT_EQ(data.authToken, kQuery);
        EXPECT_FALSE(data.startSeamless);
    }
}

TEST(SkyloomEndpointParserTests, SessionIdAndTokenComeFromTheQuery) {
    const struct {
        std::string query;
        std::string sessionId;
        std::string authToken;
    } cases[] = {
        // The whole query as written, not only the token, and not decoded.
        {"QuaselAuthToken=a%2Bb&sessionId=s%201&x=1", "s 1", "QuaselAuthToken=a%2Bb&sessionId=s%201&x=1"},
        {"sessionId=s-1&QuaselAuthToken=", "s-1", ""},
        {"sessionId=s-1&QuaselAuthToken=%20", "s-1", ""},
        {"sessionId=first&sessionId=second&QuaselAuthToken=t#frag", "first",
         "sessionId=first&sessionId=second&QuaselAuthToken=t"},
    };
    const SkyloomEndpointParser parser;
    for (const auto& c : cases) {
        const auto data = parser.parse("wss://gw.skyloom.test/ws?" + c.query, TransportType::TCP, "");
        EXPECT_EQ(data.sessionID, c.sessionId) << c.query;
        EXPECT_EQ(data.authToken, c.authToken) << c.query;
    }
}

TEST(SkyloomEndpointParserTests, RefusesWhatIsNoConnection) {
    const struct {
        const char* name;
        TransportType transport;
        std::string endPoint;
        std::string quicEndpoint;
        SkyloomEndpointParserError::Case errorCase;
        const char* property;
    } cases[] = {
        {"udp without a quic url", TransportType::UDP, kWebSocket, "", SkyloomEndpointParserError::Case::invalidInput,
         "url"},
        {"udp with a gateway text that is no url", TransportType::UDP, "wss://gw/a b?" + kQuery, kQuic,
         SkyloomEndpointParserError::Case::invalidInput, "webSocketUrl"},
        {"tcp with a text that is no url", TransportType::TCP, "wss://gw/a b?" + kQuery, kQuic,
         SkyloomEndpointParserError::Case::invalidInput, "url"},
        {"a bare word has no host", TransportType::TCP, "gateway?" + kQuery, "",
         SkyloomEndpointParserError::Case::invalidInput, "endpoint host"},
        {"a path has no host", TransportType::UDP, kWebSocket, "/edge?" + kQuery,
         SkyloomEndpointParserError::Case::invalidInput, "endpoint host"},
        {"quic port above 65535", TransportType::UDP, kWebSocket, "quic://q.skyloom.test:65536/?" + kQuery,
         SkyloomEndpointParserError::Case::invalidInput, "url"},
        {"gateway port above 65535", TransportType::UDP, "wss://gw.skyloom.test:99999/ws?" + kQuery, kQuic,
         SkyloomEndpointParserError::Case::invalidInput, "webSocketUrl"},
        {"negative port", TransportType::TCP, "wss://gw.skyloom.test:-1/ws?" + kQuery, "",
         SkyloomEndpointParserError::Case::invalidInput, "url"},
        {"session id in another case", TransportType::TCP, "wss://gw.skyloom.test/ws?sessionid=s&QuaselAuthToken=t", "",
         SkyloomEndpointParserError::Case::notFound, "sessionId"},
        {"neither value", TransportType::TCP, "wss://gw.skyloom.test/ws", "",
         SkyloomEndpointParserError::Case::notFound, "sessionId"},
        {"token name without a value", TransportType::TCP, "wss://gw.skyloom.test/ws?sessionId=s&QuaselAuthToken", "",
         SkyloomEndpointParserError::Case::notFound, "QuaselAuthToken"},
    };
    const SkyloomEndpointParser parser;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parser.parse(c.endPoint, c.transport, c.quicEndpoint);
            ADD_FAILURE() << "parsed";
        } catch (const SkyloomEndpointParserError& error) {
            EXPECT_EQ(error.errorCase(), c.errorCase);
            EXPECT_EQ(error.propName(), c.property);
            EXPECT_EQ(error.endPoint(), c.endPoint);
            EXPECT_EQ(error.quicEndpoint(), c.quicEndpoint);
            EXPECT_EQ(std::string(error.what()).find("tok-secret"), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace skyloom
