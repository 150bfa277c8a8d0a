/*
 * Keeps what sessions are owed in one list for the whole process. Both calls lock the same mutex,
 * which the private functions here do not take themselves. owe() moves the session's entry to the
 * end, so trimming from the front drops the session owed longest ago, and take() removes the entry
 * it hands out.
 */
#include "Session/ZentraCocoaOwedReleases.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace zentra {

namespace {

struct SessionOwed {
    QString sessionId;
    QList<QJsonObject> releases;
};

// The sessions, the one owed last at the end.
struct Owed {
    std::mutex mutex;
    QList<SessionOwed> sessions;
};

Owed& owed() {
    static Owed store;
    return store;
}

} // namespace

void ZentraCocoaOwedReleases::owe(const QString& sessionId, const QList<QJsonObject>& releases) {
    if (sessionId.isEmpty() || releases.isEmpty()) {
        return;
    }
    auto& store = owed();
    std::lock_guard lock(store.mutex);
    auto& sessions = store.sessions;
    const auto found = std::find_if(sessions.begin(), sessions.end(),
                                    [&](const SessionOwed& session) { return session.sessionId == sessionId; });
    // A session already in the list keeps its releases but gives up its place; after the erase,
    // found must not be used.
    SessionOwed session{sessionId, {}};
    if (found != sessions.end()) {
        session = std::move(*found);
        sessions.erase(found);
    }
    for (const auto& release : releases) {
        if (!session.releases.contains(release)) {
            session.releases.append(release);
        }
    }
    // The oldest go first: with 70 after the merge, 6 are removed from the front and 64 stay.
    if (session.releases.size() > kMaxReleasesPerSession) {
        session.releases.remove(0, session.releases.size() - kMaxReleasesPerSession);
    }
    sessions.append(std::move(session));
    // A call adds at most one entry, so removing one restores the limit.
    if (sessions.size() > kMaxSessions) {
        sessions.removeFirst();
    }
}

QList<QJsonObject> ZentraCocoaOwedReleases::take(const QString& sessionId) {
    auto& store = owed();
    std::lock_guard lock(store.mutex);
    auto& sessions = store.sessions;
    const auto found = std::find_if(sessions.begin(), sessions.end(),
                                    [&](const SessionOwed& session) { return session.sessionId == sessionId; });
    if (found == sessions.end()) {
        return {};
    }
    auto releases = std::move(found->releases);
    sessions.erase(found);
    return releases;
}

} // namespace zentra
