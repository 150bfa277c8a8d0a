/*
 * Runs an HTTPS server that plays the streaming portal: its pages, its session API and the message
 * that hands a signed-in user over to the client. The server passes requests to handle(), which
 * lets the route table answer them and then records how each one went. Session routes are guarded
 * by checkSession(), which compares the request with the cookies and the CSRF token made at
 * construction. The mutex guards what tests and server threads share: the hand-off, the two
 * request overrides, the recorded requests, the feedback and the regional settings.
 */
#include "PortalSimulator.h"

#include "PortalPage.h"

#include <QUuid>

#include <stdexcept>

namespace skyloom::simulator {

namespace {

// Id128 leaves out braces and dashes, so the result is 32 hex digits and can stand in a cookie or
// header without quoting.
std::string randomSecret() {
    return QUuid::createUuid().toString(QUuid::Id128).toStdString();
}

void answerJson(httplib::Response& response, const nlohmann::json& body, int status = 200) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

// The value of the named cookie in the request's Cookie header fields.
std::optional<std::string> cookieValue(const httplib::Request& request, const std::string& name) {
    const auto count = request.get_header_value_count("Cookie");
    for (std::size_t i = 0; i < count; ++i) {
        const auto header = request.get_header_value("Cookie", i);
        std::size_t start = 0;
        while (start < header.size()) {
            auto end = header.find(';', start);
            // The last pair of a header has no semicolon after it and runs to the header's end.
            if (end == std::string::npos) {
                end = header.size();
            }
            auto pair = header.substr(start, end - start);
            // Pairs are separated by "; ", so every pair but the first starts with a space. For
            // "a=1; b=2" and the name "b", the second pair " b=2" becomes "b=2" and the result is
            // "2". A pair of nothing but spaces is erased whole, since find_first_not_of() then
            // returns npos.
            pair.erase(0, pair.find_first_not_of(' '));
            // Only the first "=" separates name and value, so a value may hold further ones:
            // "a=b=c" gives "b=c" for the name "a".
            const auto equals = pair.find('=');
            if (equals != std::string::npos && pair.substr(0, equals) == name) {
                return pair.substr(equals + 1);
            }
            start = end + 1;
        }
    }
    return std::nullopt;
}

// Unknown names and the empty one give nullopt, which handOffMessage() takes as a request that
// makes no choice of its own.
std::optional<PortalHandOff> handOffNamed(const std::string& name) {
    if (name == "catalog") {
        return PortalHandOff::catalog;
    }
    if (name == "streaming") {
        return PortalHandOff::streaming;
    }
    if (name == "none") {
        return PortalHandOff::none;
    }
    return std::nullopt;
}

} // namespace

// Members are initialised in the order the class declares them, not in the order written here.
// fOptions has to come first because the others read it, and fInstances before fSessions because
// sessionInstanceStarter() looks at fInstances to decide which starter to give.
PortalSimulator::PortalSimulator(PortalSimulatorOptions options)
    : fOptions(std::move(options)),
      fInstances(fOptions.startInstances
                     ? std::make_unique<PortalInstanceFleet>(fOptions.address, fOptions.certificate, fOptions.key,
                                                             fOptions.instanceStorageFolder)
                     : nullptr),
      fCsrfTokenValue(randomSecret()), fSessionCookies{{"skyloom-portal-session", randomSecret()},
                                                       {"skyloom-portal-user", randomSecret()}},
      fSessions(fOptions, sessionInstanceStarter()),
      fRoutes([this](const httplib::Request& request, httplib::Response& response) {
          return checkSession(request, response);
      }),
      fHandOff(fOptions.handOff), fServer(fOptions.certificate.c_str(), fOptions.key.c_str()) {
    // The server's constructor does not throw for an unusable certificate or key; it only marks
    // the server invalid.
    if (!fServer.is_valid()) {
        throw std::runtime_error("the portal simulator cannot use its certificate or key");
    }
    fRoutes.setSlowDelay(fOptions.slowDelay);
    addDefaultRoutes();
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    // httplib answers GET requests for files found under the mount point by itself, so these
    // downloads reach neither the route table nor the recorded requests. Mounting fails when the
    // folder does not exist.
    if (!fOptions.updateFolder.empty() && !fServer.set_mount_point("/installers", fOptions.updateFolder.string())) {
        throw std::runtime_error("the portal simulator cannot serve the update folder " +
                                 fOptions.updateFolder.string());
    }
    // The pattern takes every path, so the choice of route, including the 404 for an unknown path,
    // is left to the route table. This is why routes can be added while the server runs.
    fServer.Get(".*", handler);
    fServer.Post(".*", handler);
    fServer.Put(".*", handler);
    fServer.Delete(".*", handler);
    fServer.Patch(".*", handler);
    fServer.set_tcp_nodelay(true);
    // Idle kept-alive connections do not hold the server's end for long.
    fServer.set_keep_alive_timeout(1);
    // Port 0 lets the system choose a free port, and a failure there gives a negative number. When
    // a fixed port cannot be bound, fPort keeps its initial value, so the check below relies on
    // that value not being positive.
    if (fOptions.port == 0) {
        fPort = fServer.bind_to_any_port(fOptions.address);
    } else if (fServer.bind_to_port(fOptions.address, fOptions.port)) {
        fPort = fOptions.port;
    }
    if (fPort <= 0) {
        throw std::runtime_error("the portal simulator cannot listen on " + fOptions.address);
    }
    // The socket is bound before the thread starts, so url() gives the real port as soon as the
    // constructor returns, and early connections wait in the queue. Starting the thread last also
    // means that no request meets a half-filled route table.
    fThread = std::thread([this] { fServer.listen_after_bind(); });
}

PortalSimulator::~PortalSimulator() {
    // Held requests have to go first: a handler waiting in the never variant would keep the server
    // from finishing, and join() below would wait for ever. Requests that arrive later are not
    // held either, because the table stays released.
    fRoutes.releaseHeldRequests();
    // stop() only ends a loop that has started.
    while (!fServer.is_running()) {
        std::this_thread::yield();
    }
    fServer.stop();
    fThread.join();
}

// Without a fleet of instances the starter is empty, and the session store then leads every
// session to the instance named in the options.
PortalSessionStore::InstanceStarter PortalSimulator::sessionInstanceStarter() {
    if (!fInstances) {
        return {};
    }
    // The starter and the stop function capture this, so neither may be called once the simulator
    // is gone.
    return [this] {
        const auto instance = fInstances->start();
        return PortalSessionStore::InstanceConnection{instance.gatewayEndpoint,
                                                      instanceQuery(instance.sessionId, instance.token),
                                                      [this, sessionId = instance.sessionId] {
                                                          // The stop function keeps just the session id, by
                                                          // which the fleet finds the instance to stop.
                                                          fInstances->stop(sessionId);
                                                      }};
    };
}

std::vector<std::string> PortalSimulator::secrets() const {
    // The result is a snapshot: instance tokens and signed values are read at the time of the
    // call, so a caller that needs those of a later launch or upload has to ask again.
    std::vector<std::string> secrets{fCsrfTokenValue};
    for (const auto& cookie : fSessionCookies) {
        secrets.push_back(cookie.second);
    }
    if (fInstances) {
        for (const auto& instance : fInstances->instances()) {
            secrets.push_back(instance.token);
        }
    }
    for (auto& value : fUploadService.signedValues()) {
        secrets.push_back(std::move(value));
    }
    return secrets;
}

std::string PortalSimulator::url(const std::string& path) const {
    // The host is the portal's name from the options, not the address the server binds to, so the
    // name has to lead to that address for the client.
    return "https://" + fOptions.portalHost + ":" + std::to_string(fPort) + path;
}

bool PortalSimulator::setErrorVariant(const std::string& routeName, PortalErrorVariant variant) {
    return fRoutes.setErrorVariant(routeName, variant);
}

void PortalSimulator::setHandOff(PortalHandOff handOff) {
    // Server threads read the hand-off while a page is being served, so a change needs the lock
    // and counts from the next page on.
    std::lock_guard lock(fMutex);
    fHandOff = handOff;
}

nlohmann::json PortalSimulator::catalogRequest() const {
    std::lock_guard lock(fMutex);
    // value_or() builds its argument even when an override is set, so defaultCatalogRequest() runs
    // under the lock and must not take fMutex itself.
    return fCatalogRequest.value_or(defaultCatalogRequest());
}

void PortalSimulator::setCatalogRequest(std::optional<nlohmann::json> request) {
    std::lock_guard lock(fMutex);
    // Passing nullopt drops the override, and catalogRequest() goes back to the request built from
    // the options.
    fCatalogRequest = std::move(request);
}

nlohmann::json PortalSimulator::streamingRequest() const {
    std::lock_guard lock(fMutex);
    // As with the catalog request, the default is built under the lock, whether it is used or not.
    return fStreamingRequest.value_or(defaultStreamingRequest());
}

void PortalSimulator::setStreamingRequest(std::optional<nlohmann::json> request) {
    std::lock_guard lock(fMutex);
    fStreamingRequest = std::move(request);
}

std::vector<std::string> PortalSimulator::sessionCookieNames() const {
    std::vector<std::string> names;
    for (const auto& [name, value] : fSessionCookies) {
        names.push_back(name);
    }
    return names;
}

std::vector<PortalSimulator::RecordedRequest> PortalSimulator::requests() const {
    std::lock_guard lock(fMutex);
    // The caller gets a copy, because server threads may append to the list as soon as the lock is
    // released.
    return fRequests;
}

std::vector<nlohmann::json> PortalSimulator::feedback() const {
    std::lock_guard lock(fMutex);
    return fFeedback;
}

std::map<std::string, std::string> PortalSimulator::regionalSettings() const {
    std::lock_guard lock(fMutex);
    return fRegionalSettings;
}

void PortalSimulator::handle(const httplib::Request& request, httplib::Response& response) {
    // The lock is taken only after dispatch(), since handlers lock fMutex themselves and a variant
    // may hold the request for long. Requests are therefore recorded in the order they finish, and
    // one held by the never variant appears only after its release.
    const auto route = fRoutes.dispatch(request, response);
    std::lock_guard lock(fMutex);
    // Token and cookies are noted for open routes too, and the status is the one the route left.
    // The route name is empty when no route matched.
    fRequests.push_back(
        {request.method, request.path, route, response.status, carriesToken(request), carriesCookies(request)});
}

bool PortalSimulator::carriesToken(const httplib::Request& request) const {
    // A missing header reads as an empty string, which cannot equal the token of 32 digits.
    return request.get_header_value(kCsrfTokenName) == fCsrfTokenValue;
}

bool PortalSimulator::carriesCookies(const httplib::Request& request) const {
    for (const auto& [name, value] : fSessionCookies) {
        // A missing cookie gives nullopt, which is unequal to any value, so one absent or changed
        // cookie is enough to fail.
        if (cookieValue(request, name) != value) {
            return false;
        }
    }
    return true;
}

bool PortalSimulator::checkSession(const httplib::Request& request, httplib::Response& response) const {
    // Cookies are checked before the token, so a request with neither gets 401, and 403 means that
    // only the token is missing or wrong. On false the response is already complete, as the route
    // table expects of its session check.
    if (!carriesCookies(request)) {
        answerJson(response, {{"message", "Not signed in"}}, 401);
        return false;
    }
    if (!carriesToken(request)) {
        answerJson(response, {{"message", "Missing or wrong CSRF token"}}, 403);
        return false;
    }
    return true;
}

void PortalSimulator::setSessionCookies(httplib::Response& response) const {
    for (const auto& [name, value] : fSessionCookies) {
        // The header map allows repeated names, so each cookie gets a Set-Cookie field of its own.
        // Secure keeps the cookies to HTTPS, and HttpOnly hides them from the page's scripts.
        response.headers.emplace("Set-Cookie", name + "=" + value + "; Path=/; Secure; HttpOnly; SameSite=Lax");
    }
}

std::optional<nlohmann::json> PortalSimulator::handOffMessage(const httplib::Request& request) const {
    // A "handoff" parameter in the page's query decides for this one request; otherwise the
    // hand-off last set applies. "/portal?handoff=none" shows the page without a message and
    // leaves fHandOff as it is.
    auto handOff = handOffNamed(request.get_param_value("handoff"));
    if (!handOff) {
        // The lock ends with this block, because catalogRequest() and streamingRequest() below
        // take fMutex themselves.
        std::lock_guard lock(fMutex);
        handOff = fHandOff;
    }
    switch (*handOff) {
    case PortalHandOff::catalog:
        return nlohmann::json{{"name", "startNativeCatalog"}, {"version", 1}, {"payload", catalogRequest()}};
    case PortalHandOff::streaming:
        return nlohmann::json{{"name", "startStreamingRequest"}, {"version", 1}, {"payload", streamingRequest()}};
    case PortalHandOff::none:
        return std::nullopt;
    }
    return std::nullopt;
}

nlohmann::json PortalSimulator::defaultCatalogRequest() const {
    // The token's name and value are the pair carriesToken() compares with, so a client that sends
    // them back as a header passes the session check, given the cookies.
    nlohmann::json request{
        {"FleetName", fOptions.fleetName},
        {"ApiEndpoint", apiEndpoint()},
        {"CSRFToken", {{"TokenName", kCsrfTokenName}, {"TokenValue", fCsrfTokenValue}}},
        {"UserName", fOptions.userName},
        {"UserPoolInfo", {{"UserName", fOptions.userName}, {"UserPoolId", "pool-1"}, {"ClientId", "portal-client"}}},
        {"AuthHealthCheckTimerIntervalInMillis", 300000},
        {"Region", fOptions.region},
    };
    // The key is left out, not sent empty, when the options name no application to launch.
    if (!fOptions.launchAppId.empty()) {
        request["AppId"] = fOptions.launchAppId;
    }
    return request;
}

nlohmann::json PortalSimulator::defaultStreamingRequest() const {
    // The endpoint here already carries the instance's query, unlike a launched session, where URL
    // and token are separate. An endpoint without a "?" gets "?sessionId=..." appended, and one
    // that ends in "?a=1" gets "&sessionId=...". The instance is the one from the options, even
    // when sessions start their own.
    nlohmann::json request{
        {"GatewayEndpoint", fOptions.gatewayEndpoint +
                                (fOptions.gatewayEndpoint.find('?') == std::string::npos ? "?" : "&") +
                                instanceQuery(fOptions)},
        {"IsImageBuilder", false},
        {"IsOnDemand", fOptions.fleetType == "ON_DEMAND"},
        {"IsDomainJoined", false},
        {"SessionId", fOptions.instanceSessionId},
        {"ApiEndpoint", apiEndpoint()},
        {"CSRFToken", {{"TokenName", kCsrfTokenName}, {"TokenValue", fCsrfTokenValue}}},
        {"UserName", fOptions.userName},
        {"Region", fOptions.region},
        {"PlatformType", "LINUX"},
        {"ZentraVersion", "2.0.0"},
        {"SessionRemainingTimeInSeconds", 3600},
        {"AuthHealthCheckTimerIntervalInMillis", 300000},
    };
    // The configured launch application comes first, then the first one in the list. With no
    // launch application and a list of "editor" and "viewer" the id is "editor"; with an empty
    // list the key is left out below.
    const auto appId = !fOptions.launchAppId.empty()    ? fOptions.launchAppId
                       : !fOptions.applications.empty() ? fOptions.applications.front().name
                                                        : std::string();
    if (!appId.empty()) {
        request["ApplicationId"] = appId;
    }
    if (!fOptions.transportType.empty()) {
        request["TransportType"] = fOptions.transportType;
    }
    return request;
}

nlohmann::json PortalSimulator::catalogs() const {
    auto applications = nlohmann::json::array();
    for (const auto& application : fOptions.applications) {
        // The name serves as the id as well, so it has to be unique among the configured
        // applications.
        applications.push_back({{"appId", application.name},
                                {"name", application.name},
                                {"displayName", application.displayName},
                                {"enabled", true},
                                {"platforms", {"LINUX"}}});
    }
    // The answer is an array with a single fleet. The outermost braces are the array's list, the
    // next pair is the fleet object and the innermost are its keys.
    return nlohmann::json::array({{{"fleetName", fOptions.fleetName},
                                   {"fleetType", fOptions.fleetType},
                                   {"applications", applications},
                                   {"dynamicApplicationCatalogEnabled", false},
                                   {"lifecycleHooksEnabled", false},
                                   {"desktopViewEnabled", false}}});
}

void PortalSimulator::addDefaultRoutes() {
    using Match = std::smatch;
    using Request = httplib::Request;
    using Response = httplib::Response;
    // This route needs no session because it is the one that starts it: the response sets the
    // cookies that the API routes ask for, and the hand-off message in the page brings the token.
    fRoutes.add({"portal", "GET", "/portal", false, [this](const Request& request, Response& response, const Match&) {
                     setSessionCookies(response);
                     response.set_content(
                         PortalPage::signedIn(fOptions.userName, handOffMessage(request), url("/signed-out")),
                         "text/html");
                 }});
    fRoutes.add({"bad-request", "GET", "/bad-request", false, [](const Request&, Response& response, const Match&) {
                     response.status = 400;
                     response.set_content(PortalPage::badRequest(), "text/html");
                 }});
    // The portal's error view, shown inside an ordinary page with the text it is given.
    fRoutes.add(
        {"portal-error", "GET", "/portal-error", false, [](const Request& request, Response& response, const Match&) {
             response.set_content(PortalPage::errorView(request.get_param_value("text")), "text/html");
         }});
    fRoutes.add({"signed-out", "GET", "/signed-out", false, [](const Request&, Response& response, const Match&) {
                     response.set_content(PortalPage::signedOut(), "text/html");
                 }});
    // The ping refreshes the session cookies.
    fRoutes.add({"ping", "GET", "/api/sping", true, [this](const Request&, Response& response, const Match&) {
                     // The cookies get the same values again, so requests already under way with
                     // the old ones stay valid.
                     setSessionCookies(response);
                     answerJson(response, nlohmann::json::object());
                 }});
    // From "ping" on, the API routes here pass true for needsSession, so their handlers run only
    // after checkSession() has accepted the request.
    fRoutes.add({"catalog", "GET", "/api/catalog", true, [this](const Request&, Response& response, const Match&) {
                     answerJson(response, catalogs());
                 }});
    fRoutes.add({"stack", "GET", "/api/stack", true, [this](const Request&, Response& response, const Match&) {
                     answerJson(response, {{"qid", fOptions.stackQid}, {"redirectUrl", url("/signed-out")}});
                 }});
    fRoutes.add({"theme", "GET", "/api/stack/theme", true, [this](const Request&, Response& response, const Match&) {
                     answerJson(response, {{"themeName", "demo"},
                                           {"titleText", "Skyloom demo portal"},
                                           {"organizationLogoURL", url("/logo.png")},
                                           {"facIconURL", url("/favicon.ico")},
                                           {"stylingName", "default"}});
                 }});
    fRoutes.add({"sessions", "GET", "/api/session", true, [this](const Request&, Response& response, const Match&) {
                     answerJson(response, fSessions.list());
                 }});
    // The launch route follows the API endpoint's path, so any prefix is taken.
    fRoutes.add({"launch", "GET", "(?:/.*)?/api/fleet/([^/]+)/session", true,
                 [this](const Request&, Response& response, const Match& match) {
                     // The prefix group captures nothing, so the fleet name is group 1:
                     // "/v1/api/fleet/demo/session" launches on "demo". Launching is a GET that
                     // changes state, and repeating it returns the session already there.
                     const auto session = fSessions.launch(match[1].str());
                     if (!session) {
                         answerJson(response, {{"message", "No such fleet"}}, 404);
                         return;
                     }
                     answerJson(response, *session);
                 }});
    fRoutes.add({"describe", "GET", "/api/session/([^/]+)", true,
                 [this](const Request&, Response& response, const Match& match) {
                     // The pattern asks for at least one character after the last slash, so a
                     // plain "/api/session" goes to the list route. Each request counts as one
                     // describe and may turn the session active.
                     const auto session = fSessions.describe(match[1].str());
                     if (!session) {
                         answerJson(response, {{"message", "No such session"}}, 404);
                         return;
                     }
                     answerJson(response, *session);
                 }});
    fRoutes.add(
        {"end-session", "DELETE", "/api/session", true, [this](const Request&, Response& response, const Match&) {
             // This shares its path with "sessions" and is told apart by the method. The answer
             // tells the client where to go next, by default the signed-out page.
             answerJson(response, fSessions.endAll(url("/signed-out")));
         }});
    // The order matters, since the table tries the newest route first: the user routes have to
    // follow "describe", and the upload routes, added last, win over all others on a shared path.
    addUserRoutes();
    // The upload service gets a function instead of a fixed address and can so build full URLs on
    // the simulator's host and port. The function captures this and must not outlive the
    // simulator.
    fUploadService.addRoutes(fRoutes, [this](const std::string& path) { return url(path); });
}

void PortalSimulator::addUserRoutes() {
    using Match = std::smatch;
    using Request = httplib::Request;
    using Response = httplib::Response;
    // Added after "describe", whose pattern would otherwise take the path.
    fRoutes.add({"feedback-url", "GET", "/api/session/feedbackUrl", true,
                 [this](const Request&, Response& response, const Match&) {
                     answerJson(response, {{"feedbackUrl", url("/feedback-form")}});
                 }});
    fRoutes.add(
        {"feedback", "POST", "/ctrl/feedback", true, [this](const Request& request, Response& response, const Match&) {
             // With exceptions switched off, malformed JSON gives a discarded value, which is not
             // an object and so ends in the 400 below.
             const auto body = nlohmann::json::parse(request.body, nullptr, false);
             // Each key is tested with contains() before it is read, because reading a missing key
             // of a const object is undefined. The types count as well: a rating of 5 is accepted,
             // "5" is refused.
             if (!body.is_object() || !body.contains("description") || !body["description"].is_string() ||
                 !body.contains("rating") || !body["rating"].is_number() || !body.contains("userMetaData") ||
                 !body["userMetaData"].is_object()) {
                 answerJson(response, {{"message", "Feedback needs a description, a rating and the user's metadata"}},
                            400);
                 return;
             }
             {
                 std::lock_guard lock(fMutex);
                 // The body is kept whole, with any further fields the client sent, so feedback()
                 // shows exactly what arrived.
                 fFeedback.push_back(body);
             }
             answerJson(response, nlohmann::json::object());
         }});
    fRoutes.add(
        {"regional-settings", "POST", "/api/enduser/regionalSettings", true,
         [this](const Request& request, Response& response, const Match&) {
             const auto body = nlohmann::json::parse(request.body, nullptr, false);
             std::map<std::string, std::string> settings;
             const auto refuse = [&response] {
                 answerJson(response, {{"message", "Each regional setting needs a name and a value"}}, 400);
             };
             if (!body.is_object() || !body.contains("regionalSettings") || !body["regionalSettings"].is_array()) {
                 refuse();
                 return;
             }
             // Settings are gathered in a local map first, so one bad entry refuses the whole
             // request and leaves the stored settings untouched. An empty array is accepted and
             // changes nothing.
             for (const auto& setting : body["regionalSettings"]) {
                 // A missing key reads as null, which is not a string, so absent and wrongly typed
                 // fields are refused alike.
                 if (!setting.is_object() || !setting.value("regionalSettingName", nlohmann::json()).is_string() ||
                     !setting.value("regionalSettingValue", nlohmann::json()).is_string()) {
                     refuse();
                     return;
                 }
                 // When a name occurs twice in one request, the later value wins.
                 settings[setting["regionalSettingName"]] = setting["regionalSettingValue"];
             }
             {
                 std::lock_guard lock(fMutex);
                 // merge() moves over only the names the new map lacks, so new values win and the
                 // other stored ones survive. With "locale" as "en" and "zone" as "UTC" stored, a
                 // request that sets "locale" to "de" leaves "de" and "UTC".
                 settings.merge(fRegionalSettings);
                 fRegionalSettings = std::move(settings);
             }
             answerJson(response, nlohmann::json::object());
         }});
}

} // namespace skyloom::simulator
