/*
 * Plays a portal over loopback HTTPS for tests: the test stores canned answers through the
 * setters, and answer() picks one by request path. Both sides share that state under fMutex,
 * because a request is served while the test goes on running. A held path has its answer chosen
 * first and sent only after release().
 */
#include "Quorvex_Skyloom_2_0/Pages/Catalog/LoopbackPortal.h"

#include "Gateway/GatewayTransportConfiguration.h"
#include "TestSupport/TestCertificates.h"

namespace skyloom::test {

LoopbackPortal::LoopbackPortal() {
    GatewayTransportConfiguration configuration;
    configuration.caBundlePath = TestCertificates::shared().caCertificate;
    // This is static state outside the object, so the destructor puts a default configuration
    // back. With two portals alive at once, the first one destroyed would reset it for the other.
    GatewayTransportConfiguration::setCurrent(configuration);
    server.respondWith(
        [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
}

LoopbackPortal::~LoopbackPortal() {
    // Handlers blocked in answer() wait without a timeout, so they are let go before the server
    // member is destroyed.
    release();
    GatewayTransportConfiguration::setCurrent({});
}

// Both arguments go in unescaped: status gets quotes around it, while pollingInformation must
// already be JSON. An empty argument leaves its key out, so session("ACTIVE") ends in
// "instanceStatus":"ACTIVE"}.
std::string LoopbackPortal::session(const std::string& status, const std::string& pollingInformation) {
    std::string json = R"({"connectionInformation":{"webSocketUrl":"wss://gw.skyloom.test/gateway/ws",)"
                       R"("zentraConnectionAuthToken":"sessionId=s-1&QuaselAuthToken=tok","sessionId":"s-1"})";
    if (!status.empty()) {
        json += R"(,"instanceStatus":")" + status + "\"";
    }
    if (!pollingInformation.empty()) {
        json += R"(,"onDemandPollingInformation":)" + pollingInformation;
    }
    return json + "}";
}

void LoopbackPortal::setCatalogs(std::string json, int status) {
    std::lock_guard lock(fMutex);
    fCatalogs = std::move(json);
    fCatalogStatus = status;
}

void LoopbackPortal::setExistingSessions(bool existing) {
    std::lock_guard lock(fMutex);
    fExistingSessions = existing;
}

void LoopbackPortal::queueLaunch(std::vector<std::string> sessions) {
    std::lock_guard lock(fMutex);
    // Replaces whatever was still queued rather than adding to it.
    fLaunches.assign(sessions.begin(), sessions.end());
}

void LoopbackPortal::queueDescribe(std::vector<std::string> sessions) {
    std::lock_guard lock(fMutex);
    fDescribes.assign(sessions.begin(), sessions.end());
}

void LoopbackPortal::setIcon(const std::string& path, std::string bytes) {
    std::lock_guard lock(fMutex);
    fIcons[path] = std::move(bytes);
}

void LoopbackPortal::hold(const std::string& path) {
    std::lock_guard lock(fMutex);
    fHeld.insert(path);
}

void LoopbackPortal::release() {
    std::lock_guard lock(fMutex);
    fHeld.clear();
    fReleased.notify_all();
}

int LoopbackPortal::count(const std::string& path) const {
    return static_cast<int>(requestsTo(path).size());
}

std::vector<LoopbackHttpsServer::Request> LoopbackPortal::requestsTo(const std::string& path) const {
    std::vector<LoopbackHttpsServer::Request> found;
    for (const auto& request : server.requests()) {
        if (request.path == path) {
            found.push_back(request);
        }
    }
    return found;
}

int LoopbackPortal::waiting() const {
    std::lock_guard lock(fMutex);
    return fWaiting;
}

std::string LoopbackPortal::next(std::deque<std::string>& queue) {
    if (queue.empty()) {
        return {};
    }
    // Copied before the pop destroys it. A queue of A, B answers A, B, B and so on; callers hold
    // fMutex.
    auto front = queue.front();
    if (queue.size() > 1) {
        queue.pop_front();
    }
    return front;
}

void LoopbackPortal::answer(const httplib::Request& request, httplib::Response& response) {
    // No connection outlives its answer, so the server stops at once at the end of a test.
    response.set_header("Connection", "close");
    std::unique_lock lock(fMutex);
    int status = 200;
    std::string body;
    std::string type = "application/json";
    if (request.path == "/api/catalog") {
        status = fCatalogStatus;
        body = fCatalogs;
    } else if (request.path == "/api/stack") {
        body = R"({"qid":"qid:nimbara:svc:region-1:987:stack/Team/Sales"})";
    } else if (request.path == "/api/session") {
        body = fExistingSessions ? "{\"sessions\":[" + session("ACTIVE") + "]}" : R"({"sessions":[]})";
    } else if (request.path == launchPath()) {
        body = next(fLaunches);
    } else if (request.path == describePath()) {
        // Icons are looked up last, so an icon stored under one of the fixed paths is never
        // served.
        body = next(fDescribes);
    } else if (const auto icon = fIcons.find(request.path); icon != fIcons.end()) {
        body = icon->second;
        type = "image/png";
    } else {
        status = 404;
    }
    // Status and body are already local copies, so setters called during the hold don't change
    // this answer. The wait gives up the lock, which lets other requests, setters and release()
    // proceed.
    if (fHeld.count(request.path) > 0) {
        ++fWaiting;
        fReleased.wait(lock, [this, &request] { return fHeld.count(request.path) == 0; });
        --fWaiting;
    }
    response.status = status;
    if (!body.empty()) {
        response.set_content(body, type);
    }
}

} // namespace skyloom::test
