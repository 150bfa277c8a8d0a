/*
 * Runs ApiGateway against HTTPS servers on loopback and checks both ends of a call: the response
 * entity that comes back, and the requests, headers, cookies and log text it leaves behind. A test
 * sets the server's answer first, makes the call through a gateway built from settings, then reads
 * the recorded requests. Despite its name, makeApiRequestAsync hands back the finished result, so
 * the assertions can follow at once. Tests that need host names put them in the shared
 * GatewayTransportConfiguration, starting from the current one. A few tests use no server and
 * check the cookie domain rule and the entities' text and JSON forms.
 */
#include "Gateway/ApiGateway.h"
#include "Gateway/GatewayTransportConfiguration.h"
#include "Json/JsonConverterService.h"
#include "SkyloomMirelClientServices/Support/PortalHarness.h"
#include "SkyloomMirelClientServices/Support/TrustedTestCa.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/LoopbackHttpsServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

namespace skyloom {
namespace {

// Serves as request payload and as decoded answer. nlohmann::json finds to_json and from_json by
// argument-dependent lookup, so both have to stay in the same namespace as the type.
struct Probe {
    std::optional<std::string> name;
};

void to_json(nlohmann::json& j, const Probe& probe) {
    // A default json value is null, so the object type is set before the optional field is
    // written.
    j = nlohmann::json::object();
    json::writeOptional(j, "name", probe.name);
}

void from_json(const nlohmann::json& j, Probe& probe) {
    json::requireObject(j, "Probe");
    // A name of the wrong type has to fail here and not be skipped: BodyIsDecodedWhateverTheStatus
    // answers {"name":7} and expects no payload.
    json::readOptional(j, "name", probe.name);
}

using test::FixedClientIdProvider;

// Several tests search the log for this exact text to prove that it was not written there, so it
// must stay a string that no ordinary log line contains.
const char* kCsrfToken = "csrf-secret-4711";

// GoogleTest builds a new fixture object for each test, so the request counts in a test cover its
// own calls alone.
class ApiGatewayTests : public testing::Test {
protected:
    // Returns a shared pointer so that a test can keep the settings while a gateway uses them, and
    // afterwards look at the cookies the gateway changed in them.
    std::shared_ptr<GatewaySettingsEntity> makeSettings(const std::string& endpoint,
                                                        CSRFTokenEntity token = {"X-Csrf-Token", kCsrfToken},
                                                        CookiesDict cookies = {}) {
        return std::make_shared<GatewaySettingsEntity>(endpoint, std::move(token), std::move(cookies));
    }

    // Each gateway gets its own converter and client id provider. Two gateways made from one
    // settings pointer therefore work on the same cookies, which the cookie tests rely on. The
    // fixed client id makes the User-Agent header predictable.
    ApiGateway gatewayFor(std::shared_ptr<GatewaySettingsEntity> settings) {
        return ApiGateway(std::move(settings), std::make_shared<JsonConverterService>(),
                          std::make_shared<FixedClientIdProvider>());
    }

    // Makes new settings for each call, so no refreshed cookie carries over to the next one. A
    // test that needs that must hold the settings itself and use gatewayFor.
    GatewayResponseEntity<Probe> get(const std::string& route = "/api/session") {
        return gatewayFor(makeSettings(fServer.url())).makeApiRequestAsync<Probe>(route, ApiGateway::HttpMethods::get);
    }

    // Members are destroyed in reverse order, so the server goes first, while the log capture and
    // the test CA still exist. Keep the server last.
    test::TrustedTestCa fTrust;
    test::CapturedLog fLog;
    test::LoopbackHttpsServer fServer;
};

TEST_F(ApiGatewayTests, SendsTheFixedHeadersTheRequestIdAndTheToken) {
    auto gateway = gatewayFor(makeSettings(fServer.url()));
    gateway.makeApiRequestAsync<Probe>("/api/session", ApiGateway::HttpMethods::get);
    // The same call again on the same gateway, so that the two request ids can be compared: the id
    // belongs to the request, not to the gateway.
    gateway.makeApiRequestAsync<Probe>("/api/session", ApiGateway::HttpMethods::get);

    const auto requests = fServer.requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto& request = requests.front();
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("User-Agent"), "MacClient/2.0.7 ClientID: 0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3");
    EXPECT_EQ(request.header("X-Csrf-Token"), kCsrfToken);
    // An upper-case UUID in groups of 8, 4, 4, 4 and 12 digits, followed by "-0". regex_match
    // needs the whole header to fit, so extra text before or after it fails too.
    const std::regex requestId("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}-0");
    EXPECT_TRUE(std::regex_match(request.header("quasel-portal-request-id"), requestId));
    EXPECT_NE(request.header("quasel-portal-request-id"), requests.back().header("quasel-portal-request-id"));
    // The token went out in a header a few lines above, yet the log of the same calls must not
    // hold it.
    EXPECT_EQ(fLog.text().find(kCsrfToken), std::string::npos);
}

// A token that cannot form a proper header is left out, but the request still goes: all five cases
// reach the server, and only the one with a usable name and value carries its token.
TEST_F(ApiGatewayTests, TokenHeaderOnlyForANonBlankValidName) {
    const struct {
        const char* name;
        const char* value;
        bool sent;
    } cases[] = {
        {"", "value-a", false},
        {" \n\t", "value-b", false},
        {"X-Token", "value-c", true},
        {"Bad Name", "value-d", false},
        {"X-Token", "value\r\nX-Injected: 1", false},
    };
    for (const auto& c : cases) {
        gatewayFor(makeSettings(fServer.url(), {c.name, c.value}))
            .makeApiRequestAsync<Probe>("/api/session", ApiGateway::HttpMethods::get);
    }
    const auto requests = fServer.requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    // Requests are recorded in the order of the calls, one for each case, so the index pairs them.
    // The size assertion above must stay fatal, or a lost request would shift the pairs.
    for (std::size_t index = 0; index < requests.size(); ++index) {
        const auto& c = cases[index];
        SCOPED_TRACE(index);
        // A CR LF inside a value would end that header on the wire and start another. The last
        // case's value would then arrive as a separate X-Injected header.
        EXPECT_FALSE(requests[index].hasHeader("X-Injected"));
        bool valueSent = false;
        for (const auto& [name, value] : requests[index].headers) {
            // Name and value are compared together, since two further cases also use the name
            // X-Token or a header of their own, and only the exact pair counts as sent.
            valueSent = valueSent || (name == "X-Token" && value == c.value);
        }
        EXPECT_EQ(valueSent, c.sent);
    }
}

// The same payload goes to GET, DELETE, PUT and POST, so an empty body on the first three shows
// that the method decided it and not a missing payload.
TEST_F(ApiGatewayTests, OnlyPostCarriesABody) {
    auto gateway = gatewayFor(makeSettings(fServer.url()));
    const Probe payload{"body"};
    gateway.makeApiRequestAsync<Probe>("/r", ApiGateway::HttpMethods::get, payload);
    gateway.makeApiRequestAsync<Probe>("/r", ApiGateway::HttpMethods::delete_, payload);
    gateway.makeApiRequestAsync<Probe>("/r", ApiGateway::HttpMethods::put, payload);
    gateway.makeApiRequestAsync<Probe>("/r", ApiGateway::HttpMethods::post, payload);
    // A POST without a payload is not an error: it still reaches the server, with an empty body.
    gateway.makeApiRequestAsync<Probe>("/r", ApiGateway::HttpMethods::post);

    const auto requests = fServer.requests();
    ASSERT_EQ(requests.size(), 5u);
    const std::pair<std::string, std::string> expected[] = {
        {"GET", ""}, {"DELETE", ""}, {"PUT", ""}, {"POST", R"({"name":"body"})"}, {"POST", ""}};
    for (std::size_t index = 0; index < requests.size(); ++index) {
        EXPECT_EQ(requests[index].method, expected[index].first);
        EXPECT_EQ(requests[index].body, expected[index].second) << requests[index].method;
        // The content type is sent even when there is no body, so it cannot be used to tell the
        // two kinds of request apart.
        EXPECT_EQ(requests[index].header("Content-Type"), "application/json");
    }
    EXPECT_NE(fLog.text().find("payload is empty"), std::string::npos);
}

// The rows sit on the edges of the ranges: 399 still succeeds and 400 does not, 499 is a client
// error and 500 a server error, and 600 falls outside both and gets the general text. Where the
// code has no standard reason phrase, as with 499, the " -> " part is missing.
TEST_F(ApiGatewayTests, StatusCodeTable) {
    const struct {
        int status;
        bool succeed;
        const char* error;
    } cases[] = {
        {200, true, ""},
        {204, true, ""},
        {302, true, ""},
        {399, true, ""},
        {400, false, "Client Error. StatusCode: 400 -> Bad Request"},
        {401, false, "Client Error. StatusCode: 401 -> Unauthorized"},
        {499, false, "Client Error. StatusCode: 499"},
        {500, false, "Server Error. StatusCode: 500 -> Internal Server Error"},
        {503, false, "Server Error. StatusCode: 503 -> Service Unavailable"},
        {600, false, "Http Error. StatusCode: 600"},
    };
    for (const auto& c : cases) {
        fServer.answer(c.status);
        const auto response = get();
        EXPECT_EQ(response.httpStatusCode(), c.status);
        EXPECT_EQ(response.succeed(), c.succeed) << c.status;
        EXPECT_EQ(response.error(), c.error);
        // The answers have no body, so there is no payload even on success, and the empty error
        // text for 200 shows that this does not count as a decoding failure.
        EXPECT_FALSE(response.payload());
    }
}

TEST_F(ApiGatewayTests, TransportFailureGivesStatusZero) {
    std::string closedPortUrl;
    {
        // The server lives only inside this block. Its port was real a moment ago but has no
        // listener when the call is made, so connecting fails and no HTTP status exists.
        test::LoopbackHttpsServer closed;
        closedPortUrl = closed.url();
    }
    const auto response = gatewayFor(makeSettings(closedPortUrl))
                              .makeApiRequestAsync<Probe>("/api/session", ApiGateway::HttpMethods::get);
    EXPECT_FALSE(response.succeed());
    EXPECT_EQ(response.httpStatusCode(), 0);
    EXPECT_FALSE(response.error().empty());
    // Only the start of the message is compared, because the request id that follows differs from
    // call to call.
    EXPECT_NE(fLog.text().find("makeApiRequest: /api/session failed for requestId "), std::string::npos);
}

// Status and body are judged separately: the status alone decides succeed(), the body alone
// decides payload(). So a 200 with broken JSON succeeds without a payload, and a 401 with good
// JSON fails with one.
TEST_F(ApiGatewayTests, BodyIsDecodedWhateverTheStatus) {
    fServer.answer(200, "not json");
    const auto badJson = get();
    EXPECT_TRUE(badJson.succeed());
    EXPECT_FALSE(badJson.payload());
    EXPECT_TRUE(std::regex_match(badJson.error(), std::regex(R"(makeApiRequest\(/api/session\) json deserialization )"
                                                             R"(failed for requestId [0-9A-F-]{36}-0\.)")))
        << badJson.error();

    // Well-formed JSON of the wrong shape ends like broken JSON: a number where the name should be
    // text leaves no payload.
    fServer.answer(200, R"({"name":7})");
    EXPECT_FALSE(get().payload());

    fServer.answer(200);
    const auto empty = get();
    EXPECT_TRUE(empty.succeed());
    EXPECT_FALSE(empty.payload());
    EXPECT_EQ(empty.error(), "");

    fServer.answer(401, R"({"name":"denied"})");
    const auto denied = get();
    EXPECT_FALSE(denied.succeed());
    EXPECT_EQ(denied.httpStatusCode(), 401);
    ASSERT_TRUE(denied.payload());
    EXPECT_EQ(denied.payload()->name, "denied");
    EXPECT_EQ(denied.error(), "Client Error. StatusCode: 401 -> Unauthorized");

    // Both things go wrong here, and both are reported: the status line comes first, then a line
    // break, then the decoding message.
    fServer.answer(500, "<html>");
    const auto failed = get();
    EXPECT_EQ(failed.error(), "Server Error. StatusCode: 500 -> Internal Server Error\nmakeApiRequest(/api/session) "
                              "json deserialization failed for requestId " +
                                  fServer.requests().back().header("quasel-portal-request-id") + ".");
}

// The refresh updates cookies the settings already hold and adds none. Of the two the server sets,
// session is known and changes, while stranger is not taken in; route is not in the answer and
// keeps r1.
TEST_F(ApiGatewayTests, CookiesAreSentAndOnlyKnownOnesRefreshed) {
    const CookiesDict cookies{{"session", {"session", "old-cookie-value", "127.0.0.1", "/", true, true, {}}},
                              {"route", {"route", "r1", "", "", false, false, {}}}};
    const auto settings = makeSettings(fServer.url(), {"X-Csrf-Token", kCsrfToken}, cookies);
    fServer.answer(
        200, "{}",
        {{"Set-Cookie", "session=new-cookie-value; Path=/; Secure; HttpOnly"}, {"Set-Cookie", "stranger=s1; Path=/"}});

    // The refresh flag is left out here, so the settings must stay as they are although this
    // answer carries the same Set-Cookie fields as the next one.
    gatewayFor(settings).makeApiRequestAsync<Probe>("/api/session", ApiGateway::HttpMethods::get);
    EXPECT_EQ(settings->cookiesDict().at("session").value, "old-cookie-value");

    gatewayFor(settings).makeApiRequestAsync<Probe>("/api/sping", ApiGateway::HttpMethods::get, std::nullopt, true);
    const auto refreshed = settings->cookiesDict();
    EXPECT_EQ(refreshed.at("session").value, "new-cookie-value");
    EXPECT_EQ(refreshed.at("route").value, "r1");
    EXPECT_EQ(refreshed.count("stranger"), 0u);

    const auto first = fServer.requests().front().header("Cookie");
    // Looks for each pair by itself, so the order of the cookies in the header does not matter.
    EXPECT_NE(first.find("session=old-cookie-value"), std::string::npos) << first;
    EXPECT_NE(first.find("route=r1"), std::string::npos) << first;

    const auto log = fLog.text();
    EXPECT_NE(log.find("Updated cookie: session for host: "), std::string::npos) << log;
    // The log may name a refreshed cookie, but neither its old nor its new value, nor the token.
    for (const auto* secret : {"old-cookie-value", "new-cookie-value", kCsrfToken}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
}

// The portal at api.skyloom.test and another host at other.skyloom.test, both on loopback.
class CookieHostsTests : public ApiGatewayTests {
protected:
    // Each entry has curl's form host:port:address and sends a made-up name to a loopback server
    // without DNS. The servers are members and already listen here, so their ports are known.
    // Copying the current configuration first matters because setCurrent replaces the whole of it.
    void SetUp() override {
        GatewayTransportConfiguration configuration = GatewayTransportConfiguration::current();
        configuration.resolve = {"api.skyloom.test:" + std::to_string(fServer.port()) + ":127.0.0.1",
                                 "other.skyloom.test:" + std::to_string(fOther.port()) + ":127.0.0.1"};
        GatewayTransportConfiguration::setCurrent(configuration);
    }

    // The two hosts differ in name but share the parent skyloom.test, so a cookie for the parent
    // domain covers both. Plain loopback addresses could not show that difference.
    std::string portalUrl() const { return "https://api.skyloom.test:" + std::to_string(fServer.port()); }
    std::string otherUrl() const { return "https://other.skyloom.test:" + std::to_string(fOther.port()); }

    // Pings with the cookie refresh, then makes the next portal call; returns that call's Cookie header.
    std::string pingThenNextCookieHeader(const std::shared_ptr<GatewaySettingsEntity>& settings) {
        // The two calls use separate gateways, so a cookie refreshed by the ping reaches the
        // second call through the shared settings.
        gatewayFor(settings).makeApiRequestAsync<Probe>("/api/sping", ApiGateway::HttpMethods::get, std::nullopt, true);
        gatewayFor(settings).makeApiRequestAsync<Probe>("/api/session", ApiGateway::HttpMethods::get);
        const auto requests = fServer.requests();
        // If the second call never arrived, the last request would be the ping, and its Cookie
        // header could look right. The placeholder text makes the comparison fail instead.
        return requests.back().path == "/api/session" ? requests.back().header("Cookie") : "(no portal call)";
    }

    test::LoopbackHttpsServer fOther;
};

TEST_F(CookieHostsTests, AnotherHostsCookieAfterARedirectIsNeverThePortals) {
    fServer.respondWith([this](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/api/sping") {
            response.set_redirect(otherUrl() + "/health");
        }
    });
    // This is the final answer of the redirected ping and sets a cookie with the same name as the
    // portal's, so a refresh that matched by name alone would take it.
    fOther.answer(200, "{}", {{"Set-Cookie", "session=other-host; Path=/; Secure"}});
    // The stored cookie has no domain, the portal's exact host or the common parent. In the last
    // case it covers the other host too, and still that host may not replace it.
    for (const auto* domain : {"", "api.skyloom.test", ".skyloom.test"}) {
        SCOPED_TRACE(domain);
        const CookiesDict cookies{{"session", {"session", "portal-cookie", domain, "/", true, true, {}}}};
        const auto settings = makeSettings(portalUrl(), {"X-Csrf-Token", kCsrfToken}, cookies);
        EXPECT_EQ(pingThenNextCookieHeader(settings), "session=portal-cookie");
        EXPECT_EQ(settings->cookiesDict().at("session").value, "portal-cookie");
        EXPECT_EQ(settings->cookiesDict().at("session").domain, domain);
    }
}

// A cookie a redirect sets is the portal's when the portal's own host set it, whatever the last answer carries;
// one set by a hop on another host never is, even when that hop sends the call back to the portal.
TEST_F(CookieHostsTests, ARedirectsCookiesAreRefreshedOnlyFromThePortalsHost) {
    const struct {
        const char* name;
        // Where the ping's redirect goes, and the Set-Cookie fields of the portal's redirect and the other host's.
        bool viaOther;
        // An empty string means that this hop sets no cookie. In the first case the redirect stays
        // on the portal, so the other host is not part of the ping.
        const char* portalSets;
        const char* otherSets;
        const char* sent;
    } cases[] = {
        {"the portal's redirect", false, "session=from-redirect; Path=/; Secure", "", "session=from-redirect"},
        {"another host's redirect", true, "", "session=other-host; Path=/; Secure", "session=portal-cookie"},
        {"another host's redirect for the domain", true, "", "session=other-host; Domain=skyloom.test; Path=/",
         "session=portal-cookie"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fServer.respondWith([this, &c](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/api/sping") {
                response.set_redirect(c.viaOther ? otherUrl() + "/bounce" : portalUrl() + "/api/landing");
                if (*c.portalSets != '\0') {
                    response.set_header("Set-Cookie", c.portalSets);
                }
            }
            // The landing page and the next portal call get this answer without a Set-Cookie, so a
            // changed cookie can only come from a redirect hop.
            response.set_content("{}", "application/json");
        });
        fOther.respondWith([this, &c](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(portalUrl() + "/api/landing");
            response.set_header("Set-Cookie", c.otherSets);
        });
        const CookiesDict cookies{{"session", {"session", "portal-cookie", "", "/", true, true, {}}}};
        const auto settings = makeSettings(portalUrl(), {"X-Csrf-Token", kCsrfToken}, cookies);
        EXPECT_EQ(pingThenNextCookieHeader(settings), c.sent);
        EXPECT_EQ(settings->cookiesDict().at("session").domain, "");
        const auto requests = fServer.requests();
        ASSERT_GE(requests.size(), 3u);
        // The last three requests are the ping, the landing page and the session call. Finding the
        // landing page second from the end proves that the redirect was followed back to the
        // portal. The count is a lower bound because the server has already served earlier cases.
        EXPECT_EQ(requests[requests.size() - 2].path, "/api/landing");
    }
}

TEST_F(CookieHostsTests, ARefreshKeepsTheCookiesDomainAndPathAndRefusesAPublicSuffix) {
    const CookiesDict cookies{{"session", {"session", "portal-cookie", ".skyloom.test", "/", true, true, {}}}};
    const struct {
        const char* setCookie;
        const char* sent;
    } cases[] = {
        // No Domain and the ping's folder as default path: the cookie still goes wherever it went.
        {"session=refreshed", "session=refreshed"},
        {"session=refreshed; Domain=api.skyloom.test; Path=/api/sping", "session=refreshed"},
        {"session=refreshed; Domain=skyloom.test", "session=refreshed"},
        // A top-level label is a public suffix: no cookie at all, the old one stays.
        {"session=refreshed; Domain=test", "session=portal-cookie"},
        {"session=refreshed; Domain=.test", "session=portal-cookie"},
        {"session=refreshed; Domain=other.skyloom.test", "session=portal-cookie"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setCookie);
        fServer.respondWith([&c](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/api/sping") {
                response.set_header("Set-Cookie", c.setCookie);
            }
            response.set_content("{}", "application/json");
        });
        // Each case starts again from the original cookie. Otherwise a value refreshed in one case
        // could hide a refusal in the next.
        const auto settings = makeSettings(portalUrl(), {"X-Csrf-Token", kCsrfToken}, cookies);
        EXPECT_EQ(pingThenNextCookieHeader(settings), c.sent);
        EXPECT_EQ(settings->cookiesDict().at("session").domain, ".skyloom.test");
        // Only the value is taken from the answer. Had Path=/api/sping been stored as well, the
        // cookie would no longer be sent to /api/session, which is what the second case checks.
        EXPECT_EQ(settings->cookiesDict().at("session").path, "/");
    }
}

TEST(HttpCookieDomainTests, ADomainIsTheHostOrAParentBelowAPublicSuffix) {
    const struct {
        const char* host;
        const char* domain;
        bool accepted;
    } cases[] = {
        {"www.example.com", "example.com", true},
        {"www.example.com", ".www.example.com", true},
        {"www.example.com", "com", false},
        {"www.example.com", ".com", false},
        {"www.example.co.uk", "co.uk", false},
        {"www.example.co.uk", "example.co.uk", true},
        {"www.example.com", "other.com", false},
        {"www.example.com", "ample.com", false},
        {"127.0.0.1", "0.0.1", false},
        {"127.0.0.1", "127.0.0.1", true},
    };
    for (const auto& c : cases) {
        // A refused domain gives no cookie at all, rather than one limited to the host.
        const auto cookie = HttpCookie::fromSetCookie(std::string("n=v; Domain=") + c.domain, c.host, "/");
        EXPECT_EQ(cookie.has_value(), c.accepted) << c.host << " " << c.domain;
    }
}

// Routes follow the usual rules for relative URLs. After "/portal/" the route is appended; after
// "/portal", without the final slash, the last segment is replaced, so "api/ib/session" becomes
// "/api/ib/session". A route with a leading slash drops the endpoint's path altogether.
TEST_F(ApiGatewayTests, RouteIsResolvedAgainstTheEndpoint) {
    const struct {
        const char* endpoint;
        const char* route;
        const char* path;
    } cases[] = {
        {"/portal/", "api/ib/session", "/portal/api/ib/session"},
        {"/portal", "api/ib/session", "/api/ib/session"},
        {"/portal/", "/api/session", "/api/session"},
        {"/portal", "/api/session", "/api/session"},
        {"", "api/fleet/sales/session", "/api/fleet/sales/session"},
    };
    for (const auto& c : cases) {
        gatewayFor(makeSettings(fServer.url(c.endpoint)))
            .makeApiRequestAsync<Probe>(c.route, ApiGateway::HttpMethods::get);
        EXPECT_EQ(fServer.requests().back().path, c.path) << c.endpoint << " + " << c.route;
    }
}

TEST_F(ApiGatewayTests, EndpointThatGivesNoHttpsUrlSendsNothing) {
    // The third endpoint is a well-formed URL with the port of a running server, so it is the http
    // scheme alone that rules it out.
    for (const auto& endpoint :
         {std::string("not a url"), std::string(), "http://127.0.0.1:" + std::to_string(fServer.port())}) {
        const auto response =
            gatewayFor(makeSettings(endpoint)).makeApiRequestAsync<Probe>("/api/session", ApiGateway::HttpMethods::get);
        EXPECT_FALSE(response.succeed()) << endpoint;
        EXPECT_EQ(response.httpStatusCode(), 0);
        EXPECT_FALSE(response.error().empty());
    }
    EXPECT_TRUE(fServer.requests().empty());
}

TEST_F(ApiGatewayTests, CertificateAndHostNameAreVerified) {
    test::LoopbackHttpsServer untrusted(false);
    const auto refused = gatewayFor(makeSettings(untrusted.url()))
                             .makeApiRequestAsync<Probe>("/api/session", ApiGateway::HttpMethods::get);
    EXPECT_FALSE(refused.succeed());
    EXPECT_EQ(refused.httpStatusCode(), 0);
    // The handshake fails before any HTTP is exchanged, so the server has recorded no request and
    // no header has left the client.
    EXPECT_TRUE(untrusted.requests().empty());

    const auto port = std::to_string(fServer.port());
    GatewayTransportConfiguration configuration = GatewayTransportConfiguration::current();
    // Both names lead to the same server and the same certificate. Only the name differs between
    // the next two calls, so the second can fail on the host name check alone.
    configuration.resolve = {"api.skyloom.test:" + port + ":127.0.0.1", "elsewhere.invalid:" + port + ":127.0.0.1"};
    GatewayTransportConfiguration::setCurrent(configuration);

    const auto named = gatewayFor(makeSettings("https://api.skyloom.test:" + port))
                           .makeApiRequestAsync<Probe>("/api/session", ApiGateway::HttpMethods::get);
    EXPECT_TRUE(named.succeed()) << named.error();
    const auto otherName = gatewayFor(makeSettings("https://elsewhere.invalid:" + port))
                               .makeApiRequestAsync<Probe>("/api/session", ApiGateway::HttpMethods::get);
    EXPECT_EQ(otherName.httpStatusCode(), 0);
    // Just the call under the accepted name arrived; the one to elsewhere.invalid ended in the
    // handshake.
    EXPECT_EQ(fServer.requests().size(), 1u);
}

TEST_F(ApiGatewayTests, RedirectsAreFollowedOnlyToHttps) {
    fServer.respondWith([this](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/landing") {
            response.set_content(R"({"name":"landed"})", "application/json");
        } else if (request.path == "/secure") {
            response.set_redirect(fServer.url("/landing"));
        } else {
            // Any other path is redirected to the landing page over plain http, which the client
            // must not follow.
            response.set_redirect("http://127.0.0.1:" + std::to_string(fServer.port()) + "/landing");
        }
    });
    const auto followed = get("/secure");
    EXPECT_TRUE(followed.succeed());
    ASSERT_TRUE(followed.payload());
    EXPECT_EQ(followed.payload()->name, "landed");

    const auto refused = get("/plain");
    EXPECT_FALSE(refused.succeed());
    EXPECT_EQ(refused.httpStatusCode(), 0);
    // The three are /secure, /landing and /plain. A fourth would mean that the http redirect had
    // been followed.
    EXPECT_EQ(fServer.requests().size(), 3u);
}

TEST_F(ApiGatewayTests, RedirectToAnotherHostCarriesNeitherTheTokenNorTheCookies) {
    test::LoopbackHttpsServer other;
    const auto port = std::to_string(fServer.port());
    const auto otherPort = std::to_string(other.port());
    GatewayTransportConfiguration configuration = GatewayTransportConfiguration::current();
    configuration.resolve = {"api.skyloom.test:" + port + ":127.0.0.1",
                             "other.skyloom.test:" + otherPort + ":127.0.0.1"};
    GatewayTransportConfiguration::setCurrent(configuration);
    const auto apiUrl = "https://api.skyloom.test:" + port;
    fServer.respondWith([&](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/same") {
            response.set_redirect(apiUrl + "/landing");
        } else if (request.path == "/other") {
            response.set_redirect("https://other.skyloom.test:" + otherPort + "/landing");
        } else if (request.path == "/see-other") {
            // A 303 tells the client to fetch the target with GET, so the POST becomes a GET
            // without its body. The other two redirects use httplib's default status, and the
            // DELETE keeps its method across them.
            response.set_redirect("/landing", 303);
        }
    });
    const CookiesDict cookies{{"session", {"session", "portal-cookie", "", "/", true, true, {}}}};

    const struct {
        const char* route;
        ApiGateway::HttpMethods method;
        // The server on which the redirected request must end up; its last recorded request is the
        // one examined.
        const test::LoopbackHttpsServer* landing;
        const char* landingMethod;
        bool credentialsSent;
    } cases[] = {
        {"/same", ApiGateway::HttpMethods::get, &fServer, "GET", true},
        {"/see-other", ApiGateway::HttpMethods::post, &fServer, "GET", true},
        {"/other", ApiGateway::HttpMethods::get, &other, "GET", false},
        {"/other", ApiGateway::HttpMethods::delete_, &other, "DELETE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        const auto response = gatewayFor(makeSettings(apiUrl, {"X-Csrf-Token", kCsrfToken}, cookies))
                                  .makeApiRequestAsync<Probe>(c.route, c.method, Probe{"body"});
        EXPECT_TRUE(response.succeed()) << response.error();
        const auto landed = c.landing->requests().back();
        EXPECT_EQ(landed.path, "/landing");
        EXPECT_EQ(landed.method, c.landingMethod);
        EXPECT_EQ(landed.body, "");
        // Comparing for equality and then with the flag tests both directions: the token must be
        // there on the portal's own host and must be missing on the other.
        EXPECT_EQ(landed.header("X-Csrf-Token") == kCsrfToken, c.credentialsSent);
        EXPECT_EQ(landed.header("Cookie") == "session=portal-cookie", c.credentialsSent) << landed.header("Cookie");
        // The request id, unlike the token and cookies, goes along to the other host, so both hops
        // of one call can be matched by it.
        EXPECT_EQ(landed.header("quasel-portal-request-id"),
                  fServer.requests().back().header("quasel-portal-request-id"));
    }
    EXPECT_EQ(other.requests().size(), 2u);
}

TEST_F(ApiGatewayTests, ASecondGatewaySendsOnlyTheCookiesItWasGiven) {
    // Every answer sets two cookies, so a cookie store shared between gateways would show up in
    // the later requests as from-answer or set-by-api.
    fServer.answer(200, "{}", {{"Set-Cookie", "session=from-answer; Path=/"}, {"Set-Cookie", "set-by-api=a1; Path=/"}});
    const CookiesDict signedIn{{"session", {"session", "signed-in-user", "", "/", true, true, {}}}};
    // These settings are not kept, so the refreshed value is gone with them. The next two gateways
    // start from what they are given.
    gatewayFor(makeSettings(fServer.url(), {"X-Csrf-Token", kCsrfToken}, signedIn))
        .makeApiRequestAsync<Probe>("/api/sping", ApiGateway::HttpMethods::get, std::nullopt, true);

    // What the session's settings hold after sign-out or a change of user.
    gatewayFor(makeSettings(fServer.url(), {"X-Csrf-Token", kCsrfToken}, {}))
        .makeApiRequestAsync<Probe>("/api/session", ApiGateway::HttpMethods::get);
    const CookiesDict nextUser{{"session", {"session", "next-user", "", "/", true, true, {}}}};
    gatewayFor(makeSettings(fServer.url(), {"X-Csrf-Token", kCsrfToken}, nextUser))
        .makeApiRequestAsync<Probe>("/api/session", ApiGateway::HttpMethods::get);

    const auto requests = fServer.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].header("Cookie"), "session=signed-in-user");
    // With no cookies in the settings the header is missing altogether, not sent empty.
    EXPECT_FALSE(requests[1].hasHeader("Cookie")) << requests[1].header("Cookie");
    EXPECT_EQ(requests[2].header("Cookie"), "session=next-user");
}

TEST_F(ApiGatewayTests, PayloadThatCannotBeEncodedFailsAndIsNotSent) {
    const auto response = gatewayFor(makeSettings(fServer.url()))
                              .makeApiRequestAsync<Probe>("/api/feedback", ApiGateway::HttpMethods::post,
                                                          Probe{std::string("not utf-8 \xff")});
    EXPECT_FALSE(response.succeed());
    EXPECT_EQ(response.httpStatusCode(), 0);
    EXPECT_NE(response.error().find("payload serialization failed"), std::string::npos) << response.error();
    EXPECT_TRUE(fServer.requests().empty());
    EXPECT_NE(fLog.text().find("payload serialization failed!"), std::string::npos);
}

// Opens the inherited limits to the tests so that they finish in seconds. The time-out ends a call
// in which nothing arrives; the deadline ends one that takes too long even though data keeps
// coming.
class ShortTimeoutGateway : public ApiGateway {
public:
    using ApiGateway::ApiGateway;
    void setTimeout(double seconds) { webRequestTimeoutSecs = seconds; }
    void setDeadline(double seconds) { webRequestDeadlineSecs = seconds; }
};

TEST_F(ApiGatewayTests, AnAnswerThatNeverComesTimesOut) {
    // Shared with the server's thread, which may still be waking up when the test ends.
    struct Gate {
        std::mutex mutex;
        std::condition_variable released;
        bool done = false;
    };
    const auto gate = std::make_shared<Gate>();
    // The handler holds the gate by value through the shared pointer, so the mutex and condition
    // variable outlive the test body if this thread is the last to leave.
    fServer.respondWith([gate](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(gate->mutex);
        // The predicate covers a release that comes before the wait as well as a spurious wake-up.
        gate->released.wait(lock, [&] { return gate->done; });
        response.status = 200;
    });
    ShortTimeoutGateway gateway(makeSettings(fServer.url()), std::make_shared<JsonConverterService>(),
                                std::make_shared<FixedClientIdProvider>());
    gateway.setTimeout(1);
    const auto response = gateway.makeApiRequestAsync<Probe>("/api/session", ApiGateway::HttpMethods::get);
    {
        std::lock_guard lock(gate->mutex);
        // Set only after the call has returned, so the answer cannot arrive before the time-out.
        // Without it the handler's thread would wait for ever.
        gate->done = true;
    }
    gate->released.notify_all();
    EXPECT_EQ(response.httpStatusCode(), 0);
    EXPECT_FALSE(response.succeed());
    EXPECT_FALSE(response.error().empty());
}

TEST(GatewayEntityTests, DescriptionsHideSecrets) {
    // The token and the cookie are given to the settings, but the description shows the endpoint
    // alone.
    const GatewaySettingsEntity settings("https://portal.skyloom.test/api", {"X-Csrf-Token", kCsrfToken},
                                         {{"s", {"s", "cookie-value", "", "", false, false, {}}}});
    EXPECT_EQ(settings.description(), R"({ apiEndpoint: "https://portal.skyloom.test/api" })");

    const CSRFTokenEntity token("X-Csrf-Token", kCsrfToken);
    EXPECT_EQ(token.description(), R"({"TokenName":"X-Csrf-Token","TokenValue":"xxx"})");
    // Masking applies to the description only; the field keeps the real value, which the gateway
    // has to send.
    EXPECT_EQ(token.TokenValue, kCsrfToken);

    // A present payload is shown as xxx and a missing one as <nil>, so the text tells whether
    // there was one without showing what it held.
    EXPECT_EQ(GatewayResponseEntity<Probe>(true, 200, Probe{"x"}).description(),
              R"(GatewayResponseEntity(succeed: true, httpStatusCode: 200, error: "", payload: xxx))");
    EXPECT_EQ(GatewayResponseEntity<Probe>(false, 0, std::nullopt, "boom").description(),
              R"(GatewayResponseEntity(succeed: false, httpStatusCode: 0, error: "boom", payload: <nil>))");
}

TEST(GatewayEntityTests, TokenRequiresBothKeys) {
    const auto& json = JsonUtility::shared();
    // An unknown key such as x is ignored, whereas a missing key or a value that is not text
    // throws in the cases below.
    EXPECT_EQ(json.decode<CSRFTokenEntity>(R"({"TokenName":"n","TokenValue":"v","x":1})").TokenValue, "v");
    for (const auto* text : {R"({"TokenName":"n"})", R"({"TokenValue":"v"})", R"({"TokenName":1,"TokenValue":"v"})"}) {
        EXPECT_THROW(json.decode<CSRFTokenEntity>(text), JsonSerializationError) << text;
    }
    // An empty token still writes both keys, so its JSON meets the rule that decoding needs both.
    EXPECT_EQ(json.encodeToString(CSRFTokenEntity::empty()), R"({"TokenName":"","TokenValue":""})");
}

TEST_F(ApiGatewayTests, AnAnswerThatTricklesEndsAtTheDeadline) {
    // A byte every 200 ms for up to 30 s, then the JSON: never silent for the time-out, never done in time.
    const auto stopped = std::make_shared<std::atomic<bool>>(false);
    fServer.respondWith([stopped](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/json",
                                              [stopped](std::size_t offset, httplib::DataSink& sink) {
                                                  // The offset counts the bytes sent so far, so 150
                                                  // blanks at 200 ms each make up the 30 seconds. The
                                                  // flag ends the answer early once the test has what
                                                  // it needs.
                                                  if (stopped->load() || offset >= 150) {
                                                      sink.write("{}", 2);
                                                      sink.done();
                                                      return true;
                                                  }
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
                                                  // Blanks before a JSON value are allowed, so a
                                                  // client that waited to the end would get a valid
                                                  // answer and succeed. A failed write returns false,
                                                  // which tells httplib to stop.
                                                  return sink.write(" ", 1);
                                              });
    });
    ShortTimeoutGateway gateway(makeSettings(fServer.url()), std::make_shared<JsonConverterService>(),
                                std::make_shared<FixedClientIdProvider>());
    // A byte arrives about every 0.2 seconds, so the 2-second time-out for silence does not
    // strike, and it is the 3-second deadline that has to end the call.
    gateway.setTimeout(2);
    gateway.setDeadline(3);
    const auto start = std::chrono::steady_clock::now();
    const auto response = gateway.makeApiRequestAsync<Probe>("/api/session", ApiGateway::HttpMethods::get);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    stopped->store(true);
    EXPECT_FALSE(response.succeed());
    EXPECT_EQ(response.httpStatusCode(), 0);
    // The limit is loose on purpose: far enough above 3 seconds for a slow machine, yet below the
    // 30 seconds the whole answer would take.
    EXPECT_LT(elapsed, std::chrono::seconds(20));
}

} // namespace
} // namespace skyloom
