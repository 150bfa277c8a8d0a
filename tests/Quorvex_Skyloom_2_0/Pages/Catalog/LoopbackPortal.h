#pragma once

#include "TestSupport/LoopbackHttpsServer.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace skyloom::test {

// The portal's catalog, stack, session-list, launch and describe routes on a
// loopback HTTPS server, answering what the test set, plus icon files. The
// launch and describe routes answer from queues whose last entry repeats.
// The answers of a path can be held until the test lets them go; a held
// answer is what the portal would have said when the request came. The
// gateway transport trusts the test CA while it lives.
class LoopbackPortal {
public:
    static constexpr const char* fleetName = "fleet-a";
    static constexpr const char* sessionId = "s-1";

    LoopbackPortal();
    ~LoopbackPortal();

    // "https://127.0.0.1:<port>/portal/": the API endpoint the context holds.
    std::string endpoint() const { return server.url("/portal/"); }
    std::string launchPath() const { return std::string("/portal/api/fleet/") + fleetName + "/session"; }
    std::string describePath() const { return std::string("/api/session/") + sessionId; }

    void setCatalogs(std::string json, int status = 200);
    void setExistingSessions(bool existing);
    void queueLaunch(std::vector<std::string> sessions);
    void queueDescribe(std::vector<std::string> sessions);
    void setIcon(const std::string& path, std::string bytes);
    // Answers of the path wait for release().
    void hold(const std::string& path);
    void release();

    // How many requests reached the path so far.
    int count(const std::string& path) const;
    // The requests that reached the path, in order.
    std::vector<LoopbackHttpsServer::Request> requestsTo(const std::string& path) const;
    // Requests waiting on a hold.
    int waiting() const;

    // A session model as the portal sends it.
    static std::string session(const std::string& status, const std::string& pollingInformation = "");

private:
    void answer(const httplib::Request& request, httplib::Response& response);
    static std::string next(std::deque<std::string>& queue);

    mutable std::mutex fMutex;
    std::condition_variable fReleased;
    std::string fCatalogs = "[]";
    int fCatalogStatus = 200;
    bool fExistingSessions = false;
    std::deque<std::string> fLaunches;
    std::deque<std::string> fDescribes;
    std::map<std::string, std::string> fIcons;
    std::set<std::string> fHeld;
    int fWaiting = 0;

public:
    // Last, so that it stops before the state its answers use goes.
    LoopbackHttpsServer server;
};

} // namespace skyloom::test
