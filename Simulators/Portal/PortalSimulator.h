#pragma once

#include "PortalErrorVariant.h"
#include "PortalInstanceFleet.h"
#include "PortalRouteTable.h"
#include "PortalSessionStore.h"
#include "PortalSimulatorOptions.h"
#include "PortalUploadService.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace skyloom::simulator {

// A simulated portal on loopback over HTTPS: the signed-in portal page, whose
// script hands the client a catalog or a start-streaming request once it has
// loaded, and the portal API that the client calls afterwards. Loading the
// portal page sets the portal session's cookies on the portal host; every API
// call must carry them and the page's CSRF token header, or it is refused
// (401 without the cookies, 403 without the token).
//
// Routes live in a route table by name ("portal", "bad-request",
// "signed-out", "ping", "catalog", "stack", "theme", "sessions", "launch",
// "describe", "end-session", "feedback-url", "feedback", "regional-settings",
// and the log upload service's "presigned-url" and "upload", which need no
// portal session); further routes can be added, and any route can
// be switched to an error variant while the server runs. The CSRF token and
// cookie values are made fresh per simulator and never printed.
//
// Serves from a thread of its own from construction to destruction; every
// operation may be called from any thread.
class PortalSimulator {
public:
    struct RecordedRequest {
        std::string method;
        std::string path;
        // The route that answered; empty when none matched.
        std::string route;
        int status = 0;
        bool carriedToken = false;
        bool carriedCookies = false;
    };

    // Binds and starts serving; throws std::runtime_error when it cannot.
    explicit PortalSimulator(PortalSimulatorOptions options);
    ~PortalSimulator();
    PortalSimulator(const PortalSimulator&) = delete;
    PortalSimulator& operator=(const PortalSimulator&) = delete;

    int port() const { return fPort; }
    // "https://" + the portal host + ":" + the port, followed by `path`.
    std::string url(const std::string& path) const;
    // The page that hands over; `?handoff=catalog|streaming|none` overrides
    // the configured hand-off for one load.
    std::string portalUrl() const { return url("/portal"); }
    // What the page hands over as ApiEndpoint.
    std::string apiEndpoint() const { return url("/"); }

    PortalRouteTable& routes() { return fRoutes; }
    // The instances started for the sessions handed out; none unless the
    // options ask for them.
    PortalInstanceFleet* instances() { return fInstances.get(); }
    bool setErrorVariant(const std::string& routeName, PortalErrorVariant variant);
    void setHandOff(PortalHandOff handOff);

    // The requests the page hands over; a test may change them. Setting none
    // goes back to the request made from the options.
    nlohmann::json catalogRequest() const;
    void setCatalogRequest(std::optional<nlohmann::json> request);
    nlohmann::json streamingRequest() const;
    void setStreamingRequest(std::optional<nlohmann::json> request);

    std::string csrfTokenName() const { return kCsrfTokenName; }
    // The session cookies that the portal page sets, by name.
    std::vector<std::string> sessionCookieNames() const;
    std::vector<RecordedRequest> requests() const;
    // The feedback the portal received, each as its JSON body.
    std::vector<nlohmann::json> feedback() const;
    // The regional settings the user persisted, by name; a later value replaces an earlier one.
    std::map<std::string, std::string> regionalSettings() const;
    // The origin of the log upload service, "https://" + the portal host + ":" + the port.
    std::string uploadServiceUrl() const { return url(""); }
    std::vector<PortalUploadService::Upload> uploads() const { return fUploadService.uploads(); }
    // Every secret this portal handed out so far: the CSRF token's value, the session cookies' values, the
    // connection tokens of the instances it started and the signed values of the upload forms.
    std::vector<std::string> secrets() const;

    static constexpr const char* kCsrfTokenName = "x-portal-csrf-token";

private:
    PortalSessionStore::InstanceStarter sessionInstanceStarter();
    void addDefaultRoutes();
    void addUserRoutes();
    void handle(const httplib::Request& request, httplib::Response& response);
    bool checkSession(const httplib::Request& request, httplib::Response& response) const;
    bool carriesToken(const httplib::Request& request) const;
    bool carriesCookies(const httplib::Request& request) const;
    void setSessionCookies(httplib::Response& response) const;
    std::optional<nlohmann::json> handOffMessage(const httplib::Request& request) const;
    nlohmann::json defaultCatalogRequest() const;
    nlohmann::json defaultStreamingRequest() const;
    nlohmann::json catalogs() const;

    const PortalSimulatorOptions fOptions;
    // Secrets of this run, made once at construction.
    const std::unique_ptr<PortalInstanceFleet> fInstances;
    const std::string fCsrfTokenValue;
    const std::vector<std::pair<std::string, std::string>> fSessionCookies;
    PortalSessionStore fSessions;
    PortalRouteTable fRoutes;

    mutable std::mutex fMutex;
    PortalHandOff fHandOff;
    std::optional<nlohmann::json> fCatalogRequest;
    std::optional<nlohmann::json> fStreamingRequest;
    std::vector<RecordedRequest> fRequests;
    std::vector<nlohmann::json> fFeedback;
    std::map<std::string, std::string> fRegionalSettings;
    PortalUploadService fUploadService;

    httplib::SSLServer fServer;
    int fPort = 0;
    std::thread fThread;
};

} // namespace skyloom::simulator
