#include "Session/ZentraCocoaOwedReleases.h"

#include <mutex>
#include <utility>

namespace zentra {

namespace {

struct Owed {
    std::mutex mutex;
    QString sessionId;
    QList<QJsonObject> releases;
};

Owed& owed() {
    static Owed store;
    return store;
}

} // namespace

void ZentraCocoaOwedReleases::owe(const QString& sessionId, const QJsonObject& release) {
    auto& store = owed();
    std::lock_guard lock(store.mutex);
    if (store.sessionId != sessionId) {
        store.sessionId = sessionId;
        store.releases.clear();
    }
    store.releases.append(release);
}

QList<QJsonObject> ZentraCocoaOwedReleases::take(const QString& sessionId) {
    auto& store = owed();
    std::lock_guard lock(store.mutex);
    auto releases = std::exchange(store.releases, {});
    return std::exchange(store.sessionId, {}) == sessionId ? releases : QList<QJsonObject>{};
}

} // namespace zentra
