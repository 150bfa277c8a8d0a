/*
 * Keeps a table of HTTP routes and answers requests from it, with errors that can be switched on
 * per route. dispatch() copies the matching entry under the mutex, then runs the error variant,
 * the session check and the handler in that order; either of the first two can end the request.
 * The slow and never variants wait on a condition variable tied to the same mutex, until
 * releaseHeldRequests() signals it. Entries are identified by name, so no two share one.
 */
#include "PortalRouteTable.h"

#include <thread>

namespace skyloom::simulator {

namespace {

void answerError(httplib::Response& response, int status, const std::string& message) {
    response.status = status;
    // The message is spliced into the JSON text unescaped, so it must hold no quotes, backslashes
    // or control characters.
    response.set_content("{\"message\":\"" + message + "\"}", "application/json");
}

} // namespace

PortalRouteTable::PortalRouteTable(SessionCheck sessionCheck) : fSessionCheck(std::move(sessionCheck)) {}

void PortalRouteTable::add(Route route) {
    std::lock_guard lock(fMutex);
    // Compiling the pattern first means that an invalid one throws std::regex_error before the
    // table has changed.
    Entry entry{route, std::regex(route.pathPattern), PortalErrorVariant::none};
    for (auto& existing : fEntries) {
        if (existing.route.name == route.name) {
            // A replacement keeps the switched variant and the old position, so it gains no
            // precedence over routes added since.
            entry.variant = existing.variant;
            existing = std::move(entry);
            return;
        }
    }
    fEntries.push_back(std::move(entry));
}

std::vector<std::string> PortalRouteTable::routeNames() const {
    std::lock_guard lock(fMutex);
    std::vector<std::string> names;
    for (const auto& entry : fEntries) {
        names.push_back(entry.route.name);
    }
    return names;
}

std::optional<PortalRouteTable::Route> PortalRouteTable::route(const std::string& name) const {
    std::lock_guard lock(fMutex);
    for (const auto& entry : fEntries) {
        if (entry.route.name == name) {
            return entry.route;
        }
    }
    return std::nullopt;
}

bool PortalRouteTable::setErrorVariant(const std::string& routeName, PortalErrorVariant variant) {
    std::lock_guard lock(fMutex);
    for (auto& entry : fEntries) {
        if (entry.route.name == routeName) {
            entry.variant = variant;
            return true;
        }
    }
    return false;
}

PortalErrorVariant PortalRouteTable::errorVariant(const std::string& routeName) const {
    std::lock_guard lock(fMutex);
    for (const auto& entry : fEntries) {
        if (entry.route.name == routeName) {
            return entry.variant;
        }
    }
    return PortalErrorVariant::none;
}

void PortalRouteTable::setSlowDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(fMutex);
    fSlowDelay = delay;
}

std::string PortalRouteTable::dispatch(const httplib::Request& request, httplib::Response& response) {
    Route route;
    std::smatch match;
    PortalErrorVariant variant = PortalErrorVariant::none;
    {
        std::lock_guard lock(fMutex);
        const Entry* found = nullptr;
        // The newest route wins, so a route added later can take a path out
        // of a broader pattern.
        for (auto entry = fEntries.rbegin(); entry != fEntries.rend(); ++entry) {
            if (entry->route.method == request.method && std::regex_match(request.path, match, entry->pattern)) {
                found = &*entry;
                break;
            }
        }
        if (!found) {
            answerError(response, 404, "Not Found");
            return {};
        }
        route = found->route;
        variant = found->variant;
        // The match refers into the request's path, which outlives this call.
    }
    // The variant comes before the session check, so a forced error is answered even to a request
    // without cookies. The mutex is free by now: applyVariant() may lock it, and a handler may
    // call back into the table.
    if (!applyVariant(variant, response)) {
        return route.name;
    }
    if (route.needsSession && !fSessionCheck(request, response)) {
        return route.name;
    }
    route.handler(request, response, match);
    return route.name;
}

bool PortalRouteTable::applyVariant(PortalErrorVariant variant, httplib::Response& response) {
    switch (variant) {
    case PortalErrorVariant::none:
        return true;
    case PortalErrorVariant::serverError:
        answerError(response, 500, "Internal Server Error");
        return false;
    case PortalErrorVariant::notFound:
        answerError(response, 404, "Not Found");
        return false;
    case PortalErrorVariant::forbidden:
        answerError(response, 403, "Forbidden");
        return false;
    case PortalErrorVariant::slow: {
        std::unique_lock lock(fMutex);
        // True means the release came before the delay ended, so the request gets 503. After the
        // full delay the result is false and the request goes on to the session check and its
        // handler.
        if (fReleased.wait_for(lock, fSlowDelay, [this] { return fReleasing; })) {
            answerError(response, 503, "Service Unavailable");
            return false;
        }
        return true;
    }
    case PortalErrorVariant::never: {
        std::unique_lock lock(fMutex);
        fReleased.wait(lock, [this] { return fReleasing; });
        answerError(response, 503, "Service Unavailable");
        return false;
    }
    }
    return true;
}

void PortalRouteTable::releaseHeldRequests() {
    {
        std::lock_guard lock(fMutex);
        // The flag is not reset, so later slow and never requests get 503 at once. Setting it
        // under the mutex keeps a waiter from missing the signal between its check and its sleep.
        fReleasing = true;
    }
    fReleased.notify_all();
}

} // namespace skyloom::simulator
