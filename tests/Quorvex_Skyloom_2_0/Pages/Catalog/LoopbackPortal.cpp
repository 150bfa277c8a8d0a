#include "Quorvex_Skyloom_2_0/Pages/Catalog/LoopbackPortal.h"

#include "Gateway/GatewayTransportConfiguration.h"
#include "TestSupport/TestCertificates.h"

namespace skyloom::test {

LoopbackPortal::LoopbackPortal() {
    GatewayTransportConfiguration configuration;
    configuration.caBundlePath = TestCertificates::shared().caCertificate;
    GatewayTransportConfiguration::setCurrent(configuration);
    server.respondWith(
        [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
}

LoopbackPortal::~LoopbackPortal() {
    release();
    GatewayTransportConfiguration::setCurrent({});
}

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

void LoopbackPortal::holdDescribe() {
    std::lock_guard lock(fMutex);
    fHoldDescribe = true;
}

void LoopbackPortal::holdIcons() {
    std::lock_guard lock(fMutex);
    fHoldIcons = true;
}

void LoopbackPortal::release() {
    std::lock_guard lock(fMutex);
    fHoldDescribe = false;
    fHoldIcons = false;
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
    auto front = queue.front();
    if (queue.size() > 1) {
        queue.pop_front();
    }
    return front;
}

void LoopbackPortal::waitIfHeld(std::unique_lock<std::mutex>& lock, bool& held) {
    ++fWaiting;
    fReleased.wait(lock, [&held] { return !held; });
    --fWaiting;
}

void LoopbackPortal::answer(const httplib::Request& request, httplib::Response& response) {
    // No connection outlives its answer, so the server stops at once at the end of a test.
    response.set_header("Connection", "close");
    std::unique_lock lock(fMutex);
    const auto json = [&response](int status, const std::string& body) {
        response.status = status;
        response.set_content(body, "application/json");
    };
    if (request.path == "/api/catalog") {
        json(fCatalogStatus, fCatalogs);
    } else if (request.path == "/api/stack") {
        json(200, R"({"qid":"qid:nimbara:svc:region-1:987:stack/Team/Sales"})");
    } else if (request.path == "/api/session") {
        json(200, fExistingSessions ? "{\"sessions\":[" + session("ACTIVE") + "]}" : R"({"sessions":[]})");
    } else if (request.path == launchPath()) {
        json(200, next(fLaunches));
    } else if (request.path == describePath()) {
        waitIfHeld(lock, fHoldDescribe);
        json(200, next(fDescribes));
    } else if (const auto icon = fIcons.find(request.path); icon != fIcons.end()) {
        waitIfHeld(lock, fHoldIcons);
        response.status = 200;
        response.set_content(icon->second, "image/png");
    } else {
        response.status = 404;
    }
}

} // namespace skyloom::test
