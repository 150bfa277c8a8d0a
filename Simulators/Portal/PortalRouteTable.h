#pragma once

#include "PortalErrorVariant.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace skyloom::simulator {

// The portal's routes by name, each with the error variant it answers with.
// Routes may be added, replaced and switched to an error variant while the
// server runs: the server hands every request to dispatch(). Any thread.
class PortalRouteTable {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&, const std::smatch&)>;
    // Answers a request that a session route refuses (the response is then
    // sent as it is), or does nothing and returns true.
    using SessionCheck = std::function<bool(const httplib::Request&, httplib::Response&)>;

    struct Route {
        std::string name;
        std::string method;
        // Matched against the whole path.
        std::string pathPattern;
        // An API route: refused without the portal session's cookies and token.
        bool needsSession = true;
        Handler handler;
    };

    explicit PortalRouteTable(SessionCheck sessionCheck);

    // Adds the route, or replaces the one of the same name.
    void add(Route route);
    std::vector<std::string> routeNames() const;
    // The named route as it answers now, so that a replacement may hand requests back to it; none when no route has
    // the name.
    std::optional<Route> route(const std::string& name) const;
    // False when no route has the name.
    bool setErrorVariant(const std::string& routeName, PortalErrorVariant variant);
    PortalErrorVariant errorVariant(const std::string& routeName) const;
    void setSlowDelay(std::chrono::milliseconds delay);

    // Answers the request by the most recently added route whose method and
    // path match; 404 when none does. Returns the route's name, empty when none matched.
    std::string dispatch(const httplib::Request& request, httplib::Response& response);
    // Lets every request that a "never" variant holds go (with 503).
    void releaseHeldRequests();

private:
    struct Entry {
        Route route;
        std::regex pattern;
        PortalErrorVariant variant = PortalErrorVariant::none;
    };

    // Returns false when the variant answered the request itself.
    bool applyVariant(PortalErrorVariant variant, httplib::Response& response);

    SessionCheck fSessionCheck;
    mutable std::mutex fMutex;
    std::condition_variable fReleased;
    bool fReleasing = false;
    std::chrono::milliseconds fSlowDelay{3000};
    std::vector<Entry> fEntries;
};

} // namespace skyloom::simulator
