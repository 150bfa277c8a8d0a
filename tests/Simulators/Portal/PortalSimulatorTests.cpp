/*
 * Runs the client's portal gateway, feedback service and HTTP transport against a portal simulator
 * on the loopback address. Typically a test loads the portal page for the session cookies, takes
 * the token from the portal's catalog request, builds a gateway from both and checks the answers
 * and what the simulator recorded. The transport configuration is shared by the whole process: the
 * fixture points the portal's host name at its own simulator, and a test must set it again before
 * sending requests to another one. Some tests also let the portal start streaming instances and
 * probe them with a TLS handshake.
 */
#include "PortalSimulator.h"
#include "StreamingInstanceServer.h"

#include "Errors/ServiceError.h"
#include "Feedback/SkyloomFeedbackService.h"
#include "Gateway/CurlHttpTransport.h"
#include "Gateway/QuaselPortalApiGatewayFactory.h"
#include "Gateway/GatewayTransportConfiguration.h"
#include "Gateway/QuaselPortalApiGateway.h"
#include "Json/JsonConverterService.h"
#include "Metrics/MetricService.h"
#include "Session/SkyloomEndpointParser.h"
#include "Metrics/Metrics.h"
#include "SkyloomMirelClientServices/Metrics/MetricTestSupport.h"
#include "SkyloomMirelClientServices/Support/PortalHarness.h"
#include "TestSupport/TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using simulator::PortalErrorVariant;
using simulator::PortalSimulator;

// The client's portal gateway against the simulated portal: the portal page
// hands out the session cookies, and the gateway then calls the API with them
// and the page's token, as the client does after a hand-off.
// Whether the endpoint answers a TLS handshake under a certificate the test CA signed.
bool handshakes(const QUrl& endpoint) {
    QSslSocket socket;
    auto tls = socket.sslConfiguration();
    // The test CA replaces the default list, so a certificate signed by another authority fails
    // the handshake. This has to be set before connecting, because the handshake uses the
    // configuration the socket holds by then.
    tls.setCaCertificates(
        QSslCertificate::fromPath(QString::fromStdString(test::TestCertificates::shared().caCertificate.string())));
    socket.setSslConfiguration(tls);
    // The URL must name a port: QUrl::port() gives -1 without one, which the cast would turn into
    // 65535.
    socket.connectToHostEncrypted(endpoint.host(), static_cast<quint16>(endpoint.port()));
    // Blocks for up to ten seconds. A refused connection, a failed verification and a timeout all
    // give false, so the result does not tell them apart.
    return socket.waitForEncrypted(10000);
}

// Each test gets a portal of its own. fPortal is initialised before the constructor body runs, so
// its port is known when the resolve entry is made.
class PortalSimulatorTest : public testing::Test {
protected:
    PortalSimulatorTest() {
        GatewayTransportConfiguration configuration;
        configuration.caBundlePath = test::TestCertificates::shared().caCertificate;
        configuration.resolve = {"portal-alpha.skyloom.test:" + std::to_string(fPortal.port()) + ":127.0.0.1"};
        GatewayTransportConfiguration::setCurrent(configuration);
        Metrics::bootstrap(std::make_shared<MetricService>(
            std::make_shared<test::FixedDimensionProvider>(WatchtrelClientTypes::Dimensions{}),
            std::make_shared<test::RecordingPublisher>()));
    }
    // Puts back a default configuration, so that the next test does not inherit an entry for a
    // port whose portal is gone.
    ~PortalSimulatorTest() override { GatewayTransportConfiguration::setCurrent({}); }

    static simulator::PortalSimulatorOptions options() {
        simulator::PortalSimulatorOptions options;
        options.certificate = test::TestCertificates::shared().serverCertificate;
        options.key = test::TestCertificates::shared().serverKey;
        // With 2, the launch and the first describe answer CREATING and the second describe
        // answers ACTIVE.
        options.describesUntilActive = 2;
        return options;
    }

    // The cookies that loading the portal page sets on the portal host.
    CookiesDict signInCookies() { return signInCookies(fPortal); }
    static CookiesDict signInCookies(const PortalSimulator& portal) {
        HttpRequest request;
        request.url = portal.portalUrl();
        request.method = "GET";
        const auto response = CurlHttpTransport().send(request);
        // An EXPECT, because a fatal ASSERT returns without a value and so does not fit a function
        // that returns cookies. After a failed load the function goes on and returns whatever
        // cookies the response set.
        EXPECT_EQ(response.statusCode, 200) << response.transportError;
        CookiesDict cookies;
        for (const auto& header : CurlHttpTransport::headerValues(response, "Set-Cookie")) {
            if (auto cookie = HttpCookie::fromSetCookie(header, "portal-alpha.skyloom.test", "/portal")) {
                cookies.emplace(cookie->name, *cookie);
            }
        }
        return cookies;
    }

    std::string cookieHeader() {
        std::string header;
        for (const auto& [name, cookie] : signInCookies()) {
            // Puts "; " before each pair but the first, so cookies a=1 and b=2 give "a=1; b=2".
            header += (header.empty() ? "" : "; ") + name + "=" + cookie.value;
        }
        return header;
    }

    CSRFTokenEntity pageToken() const { return pageToken(fPortal); }
    static CSRFTokenEntity pageToken(const PortalSimulator& portal) {
        const auto token = portal.catalogRequest()["CSRFToken"];
        return {token["TokenName"], token["TokenValue"]};
    }

    QuaselPortalApiGateway gateway(CSRFTokenEntity token, CookiesDict cookies) {
        return gateway(fPortal, std::move(token), std::move(cookies));
    }
    // Takes the portal as a parameter for tests that start a second simulator. Endpoint, token and
    // cookies must come from the same portal, since another portal has a different token.
    static QuaselPortalApiGateway gateway(const PortalSimulator& portal, CSRFTokenEntity token, CookiesDict cookies) {
        return QuaselPortalApiGateway(
            std::make_shared<GatewaySettingsEntity>(portal.apiEndpoint(), std::move(token), std::move(cookies)),
            std::make_shared<JsonConverterService>(), std::make_shared<test::FixedClientIdProvider>());
    }

    PortalSimulator fPortal{options()};
};

TEST_F(PortalSimulatorTest, TheGatewayReadsEveryAnswerOfTheSignedInPortal) {
    auto portal = gateway(pageToken(), signInCookies());

    const auto catalogs = portal.getCatalogs();
    ASSERT_EQ(catalogs.size(), 1u);
    EXPECT_EQ(catalogs[0].fleetName, "demo-fleet");
    EXPECT_EQ(catalogs[0].fleetType, "ON_DEMAND");
    ASSERT_TRUE(catalogs[0].applications);
    EXPECT_EQ(catalogs[0].applications->at(1).displayName, "Terminal");
    EXPECT_EQ(portal.getStack()->qid, "qid:nimbara:skyloom:region-a:123456789012:stack/demo-stack");
    EXPECT_TRUE(portal.getTheme()->isValid());
    EXPECT_TRUE(portal.pingAsync().success);

    // A fleet launch is CREATING for two describes, then ACTIVE with the instance's connection data.
    const auto launched = portal.launchUserSession(true, "demo-fleet");
    ASSERT_TRUE(launched);
    EXPECT_EQ(launched->instanceStatus, "CREATING");
    // This is the wait the client is told to keep. The test describes at once and still reaches
    // ACTIVE, so progress depends on the number of describes and not on time.
    EXPECT_EQ(launched->onDemandPollingInformation->nextRetryIntervalInMillis, 1000);
    const auto sessionId = *launched->connectionInformation->sessionId;
    EXPECT_EQ(portal.describeUserSession(sessionId)->instanceStatus, "CREATING");
    const auto active = portal.describeUserSession(sessionId);
    EXPECT_EQ(active->instanceStatus, "ACTIVE");
    EXPECT_EQ(active->connectionInformation->webSocketUrl, "wss://gateway.skyloom.test:8443/ws");
    // The client appends the connection token to the WebSocket URL and reads the instance's session from it.
    const auto data = SkyloomEndpointParser().parse(*active->connectionInformation->webSocketUrl + "?" +
                                                        *active->connectionInformation->zentraConnectionAuthToken,
                                                    TransportType::TCP, "");
    EXPECT_EQ(data.sessionID, "session-1");
    EXPECT_NE(data.authToken.find("QuaselAuthToken=instance-token"), std::string::npos);
    EXPECT_EQ(portal.getSessions()->sessions->size(), 1u);

    EXPECT_EQ(portal.endUserSessionAsync()->redirectURL, fPortal.url("/signed-out"));
    EXPECT_TRUE(portal.getSessions()->sessions->empty());
    EXPECT_THROW(portal.launchUserSession(true, "other-fleet"), QuaselPortalApiError);

    // The refused launch above is among these requests, so it too must have carried the token and
    // the cookies. Calling rfind with position 0 makes a prefix test, which leaves the portal page
    // out.
    for (const auto& request : fPortal.requests()) {
        if (request.path.rfind("/api/", 0) == 0) {
            EXPECT_TRUE(request.carriedToken && request.carriedCookies) << request.path;
        }
    }
}

TEST_F(PortalSimulatorTest, AnApiCallWithoutTheSessionCookiesOrTheTokenIsRefused) {
    // "Neither" expects 401 and not 403, which fixes the order of precedence: missing cookies win
    // over a bad token.
    const struct {
        const char* name;
        bool withToken;
        bool withCookies;
        int status;
    } cases[] = {{"no cookies", true, false, 401}, {"no token", false, true, 403}, {"neither", false, false, 401}};
    for (const auto& c : cases) {
        auto portal = gateway(c.withToken ? pageToken() : CSRFTokenEntity("x-portal-csrf-token", "guess"),
                              c.withCookies ? signInCookies() : CookiesDict{});
        EXPECT_THROW(portal.getCatalogs(), QuaselPortalApiError) << c.name;
        EXPECT_FALSE(portal.pingAsync().success) << c.name;
        // The last request is the ping, so this is the status of the ping. The getCatalogs call is
        // checked through its exception alone.
        EXPECT_EQ(fPortal.requests().back().status, c.status) << c.name;
    }
}

TEST_F(PortalSimulatorTest, ARouteAnswersWithTheErrorVariantSetForIt) {
    auto portal = gateway(pageToken(), signInCookies());
    const struct {
        PortalErrorVariant variant;
        int status;
    } cases[] = {{PortalErrorVariant::serverError, 500},
                 {PortalErrorVariant::notFound, 404},
                 {PortalErrorVariant::forbidden, 403}};
    for (const auto& c : cases) {
        // Each variant replaces the one before it; nothing resets the route between rounds.
        ASSERT_TRUE(fPortal.setErrorVariant("launch", c.variant));
        try {
            // Caught by hand and not with EXPECT_THROW, so that the status in the error can be
            // compared. If no exception comes, ADD_FAILURE fails the test and the loop still goes
            // on.
            portal.launchUserSession(true, "demo-fleet");
            ADD_FAILURE() << c.status;
        } catch (const QuaselPortalApiError& error) {
            EXPECT_EQ(error.httpStatusCode(), c.status);
        }
        // Other routes keep answering.
        EXPECT_EQ(portal.getCatalogs().size(), 1u);
    }
    EXPECT_FALSE(fPortal.setErrorVariant("no-such-route", PortalErrorVariant::serverError));
    fPortal.setErrorVariant("launch", PortalErrorVariant::none);
    EXPECT_TRUE(portal.launchUserSession(true, "demo-fleet"));
}

// A portal given an update folder serves its files under /installers/, so that a local run can offer an update; the
// folder's files are all it serves there, and a portal given none serves no feed.
TEST_F(PortalSimulatorTest, ServesAnUpdateFeedOnlyFromTheFolderItIsGiven) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("updates/linux/global"));
    QFile feed(root.filePath("updates/linux/global/appcast.xml"));
    ASSERT_TRUE(feed.open(QIODevice::WriteOnly));
    feed.write("<rss/>");
    feed.close();
    // Placed beside the served folder, so that the request climbing out of it aims at a file that
    // exists. Without the file, a 404 for that request would prove nothing.
    QFile secret(root.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    auto withUpdates = options();
    withUpdates.updateFolder = root.filePath("updates").toStdString();
    PortalSimulator updates(withUpdates);
    GatewayTransportConfiguration configuration;
    configuration.caBundlePath = test::TestCertificates::shared().caCertificate;
    // The new configuration replaces the fixture's, so fPortal needs its entry again. The host is
    // the same in both entries, and the port tells the portals apart.
    configuration.resolve = {"portal-alpha.skyloom.test:" + std::to_string(updates.port()) + ":127.0.0.1",
                             "portal-alpha.skyloom.test:" + std::to_string(fPortal.port()) + ":127.0.0.1"};
    GatewayTransportConfiguration::setCurrent(configuration);

    // In the third path "%2e%2e" is ".." percent-encoded, so it names secret.txt outside the
    // folder.
    const struct {
        const char* name;
        const PortalSimulator& portal;
        const char* path;
        int status;
    } cases[] = {{"the feed", updates, "/installers/linux/global/appcast.xml", 200},
                 {"a file that is not there", updates, "/installers/linux/global/notes.txt", 404},
                 {"a file beside the folder", updates, "/installers/%2e%2e/secret.txt", 404},
                 {"a portal without a feed", fPortal, "/installers/linux/global/appcast.xml", 404}};
    for (const auto& c : cases) {
        HttpRequest request;
        request.url = c.portal.url(c.path);
        request.method = "GET";
        const auto response = CurlHttpTransport().send(request);
        EXPECT_EQ(response.statusCode, c.status) << c.name << ": " << response.transportError;
        // Compares two booleans, so the feed must come back in the 200 case and must not come back
        // in the 404 cases.
        EXPECT_EQ(response.body == "<rss/>", c.status == 200) << c.name;
    }
}

TEST_F(PortalSimulatorTest, ALaterRouteTakesItsPathOutOfABroaderOne) {
    // The portal is already running here; the route only has to be added before the gateway asks
    // for its path.
    fPortal.routes().add({"feedback-url", "GET", "/api/session/feedbackUrl", true,
                          [](const httplib::Request&, httplib::Response& response, const std::smatch&) {
                              response.set_content(R"({"feedbackUrl":"https://feedback.skyloom.test/"})",
                                                   "application/json");
                          }});
    auto portal = gateway(pageToken(), signInCookies());
    EXPECT_EQ(portal.getFeedbackUrl()->feedbackUrl, "https://feedback.skyloom.test/");
    EXPECT_THROW(portal.describeUserSession("user-session-9"), QuaselPortalApiError);
}

TEST_F(PortalSimulatorTest, FeedbackReachesThePortalThroughTheFeedbackService) {
    const auto cookies = signInCookies();
    EXPECT_EQ(gateway(pageToken(), cookies).getFeedbackUrl()->feedbackUrl, fPortal.url("/feedback-form"));

    // The service gets a factory and not a finished gateway, so the endpoint, token and cookies
    // are passed with each send.
    SkyloomFeedbackService service(std::make_shared<QuaselPortalApiGatewayFactory>(
        std::make_shared<JsonConverterService>(), std::make_shared<test::FixedClientIdProvider>()));
    const SendFeedbackRequest request("The stream stuttered", 2,
                                      FeedbackUserMetaDataModel("demo-stack", "region-a", false, "123456789012",
                                                                "demo-user", "SAML", std::nullopt, false));
    service.sendFeedback(request, fPortal.apiEndpoint(), pageToken(), cookies);
    ASSERT_EQ(fPortal.feedback().size(), 1u);
    EXPECT_EQ(fPortal.feedback()[0]["description"], "The stream stuttered");
    EXPECT_EQ(fPortal.feedback()[0]["rating"], 2);
    EXPECT_EQ(fPortal.feedback()[0]["userMetaData"]["stackName"], "demo-stack");

    // Refused without the session, or by an error variant: the service fails and nothing is recorded.
    EXPECT_THROW(service.sendFeedback(request, fPortal.apiEndpoint(), pageToken(), {}), ServiceError);
    fPortal.setErrorVariant("feedback", PortalErrorVariant::serverError);
    EXPECT_THROW(service.sendFeedback(request, fPortal.apiEndpoint(), pageToken(), cookies), ServiceError);
    EXPECT_EQ(fPortal.feedback().size(), 1u);
}

TEST_F(PortalSimulatorTest, RegionalSettingsArePersistedByName) {
    auto portal = gateway(pageToken(), signInCookies());
    // The second request names LOCALE alone. LOCALE goes from "de_DE" to "fr_FR" while TIME_ZONE
    // keeps "Europe/Berlin", so a request updates the settings it names and leaves the rest.
    EXPECT_TRUE(portal.setPersistedRegionalSettingsAsync(RegionalSettingsRequest(
        std::vector<RegionalSettingModel>{{"TIME_ZONE", "Europe/Berlin"}, {"LOCALE", "de_DE"}})));
    EXPECT_TRUE(portal.setPersistedRegionalSettingsAsync(
        RegionalSettingsRequest(std::vector<RegionalSettingModel>{{"LOCALE", "fr_FR"}})));
    EXPECT_EQ(fPortal.regionalSettings(),
              (std::map<std::string, std::string>{{"LOCALE", "fr_FR"}, {"TIME_ZONE", "Europe/Berlin"}}));

    // A body that is not the client's shape is refused.
    HttpRequest request;
    // Sent without the gateway, so the headers are set by hand. The token and cookies are valid,
    // which leaves the entry without a value as the reason for the 400; otherwise the answer would
    // be 401 or 403.
    request.url = fPortal.url("/api/enduser/regionalSettings");
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"},
                       {PortalSimulator::kCsrfTokenName, pageToken().TokenValue},
                       {"Cookie", cookieHeader()}};
    request.body = R"({"regionalSettings":[{"regionalSettingName":"LOCALE"}]})";
    EXPECT_EQ(CurlHttpTransport().send(request).statusCode, 400);
    EXPECT_EQ(fPortal.regionalSettings().at("LOCALE"), "fr_FR");
}

TEST_F(PortalSimulatorTest, EachLaunchedSessionLeadsToALiveInstanceOfItsOwn) {
    auto startingOptions = options();
    startingOptions.startInstances = true;
    // With 0 the launch itself answers ACTIVE, so no describe is needed.
    startingOptions.describesUntilActive = 0;
    PortalSimulator portal(startingOptions);
    ASSERT_TRUE(portal.instances());
    // Starting from the current configuration keeps the CA bundle while the resolve list is
    // replaced. That drops the entry for fPortal, which this test does not call. It must happen
    // before signInCookies(portal), which already sends a request.
    GatewayTransportConfiguration configuration = GatewayTransportConfiguration::current();
    configuration.resolve = {"portal-alpha.skyloom.test:" + std::to_string(portal.port()) + ":127.0.0.1"};
    GatewayTransportConfiguration::setCurrent(configuration);

    // The qualified name is needed because the new variable already hides the fixture's gateway()
    // inside its own initialiser.
    auto gateway = PortalSimulatorTest::gateway(portal, pageToken(portal), signInCookies(portal));

    std::vector<PreSessionData> connections;
    for (int launch = 0; launch < 2; ++launch) {
        const auto session = gateway.launchUserSession(true, "demo-fleet");
        ASSERT_TRUE(session);
        ASSERT_EQ(session->instanceStatus, "ACTIVE");
        const auto& information = *session->connectionInformation;
        connections.push_back(SkyloomEndpointParser().parse(
            *information.webSocketUrl + "?" + *information.zentraConnectionAuthToken, TransportType::TCP, ""));

        // The endpoint answers a TLS handshake under the certificate the test CA signed.
        const QUrl endpoint(QString::fromStdString(*information.webSocketUrl));
        EXPECT_EQ(endpoint.scheme(), "wss");
        // The endpoint has to carry the loopback address itself, because the QSslSocket in
        // handshakes() does not use the transport's resolve list.
        EXPECT_EQ(endpoint.host(), "127.0.0.1");
        EXPECT_TRUE(handshakes(endpoint));
        // Without this the second launch would answer with the same session, and the two
        // connections would not differ.
        ASSERT_TRUE(gateway.endUserSessionAsync()) << "the next launch makes a new session";
    }
    // Ended sessions stay in the list in launch order: two entries remain although both sessions
    // were ended, and index 1 belongs to the second launch.
    ASSERT_EQ(portal.instances()->instances().size(), 2u);
    EXPECT_NE(connections[0].sessionID, connections[1].sessionID);
    EXPECT_NE(connections[0].authToken, connections[1].authToken);
    EXPECT_EQ(connections[1].sessionID, portal.instances()->instances()[1].sessionId);
}

TEST_F(PortalSimulatorTest, EndingTheSessionsStopsTheirInstances) {
    auto startingOptions = options();
    startingOptions.startInstances = true;
    startingOptions.describesUntilActive = 0;
    PortalSimulator portal(startingOptions);
    GatewayTransportConfiguration configuration = GatewayTransportConfiguration::current();
    configuration.resolve = {"portal-alpha.skyloom.test:" + std::to_string(portal.port()) + ":127.0.0.1"};
    GatewayTransportConfiguration::setCurrent(configuration);
    auto gateway = PortalSimulatorTest::gateway(portal, pageToken(portal), signInCookies(portal));
    const auto first = gateway.launchUserSession(true, "demo-fleet");
    const auto again = gateway.launchUserSession(true, "demo-fleet");
    ASSERT_TRUE(first && again);
    EXPECT_EQ(again->connectionInformation->sessionId, first->connectionInformation->sessionId)
        << "launching again answers with the user's session";
    const auto started = portal.instances()->instances();
    ASSERT_EQ(started.size(), 1u);
    const QUrl endpoint(QString::fromStdString(started[0].gatewayEndpoint));
    // Shows that the endpoint answered before the session ended, so that the failed handshake
    // below can be put down to the stop.
    ASSERT_TRUE(handshakes(endpoint));

    ASSERT_TRUE(gateway.endUserSessionAsync());

    EXPECT_FALSE(portal.instances()->instances()[0].running);
    // Starts as true, so the check below passes only if the callback has run and written false.
    // The callback writes through a reference to this local, so it has to run before onInstance
    // returns.
    bool listening = true;
    ASSERT_TRUE(portal.instances()->onInstance(
        0, [&](simulator::StreamingInstanceServer& server) { listening = server.isListening(); }));
    EXPECT_FALSE(listening);
    EXPECT_FALSE(handshakes(endpoint));
    // endUserSessionAsync has already stopped this instance, so a second stop returns false.
    EXPECT_FALSE(portal.instances()->stop(started[0].sessionId)) << "an instance stops once";
    // value() throws when the list is absent, so a missing list is not taken for an empty one.
    EXPECT_TRUE(gateway.getSessions()->sessions.value().empty());
}

TEST_F(PortalSimulatorTest, TheSecretsAreFreshForEachPortal) {
    // Both portals live at the same time and have the same options, so the difference in their
    // tokens does not come from the settings.
    PortalSimulator other(options());
    EXPECT_NE(other.catalogRequest()["CSRFToken"]["TokenValue"], fPortal.catalogRequest()["CSRFToken"]["TokenValue"]);
    EXPECT_EQ(fPortal.catalogRequest()["ApiEndpoint"], fPortal.apiEndpoint());
    EXPECT_EQ(fPortal.secrets().size(), 3u) << "the token and the two cookies";
}

} // namespace
} // namespace skyloom
