#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace zentra {

// The releases sessions are owed: of keys and buttons whose presses an instance heard on a connection that ended
// before it could hear their releases, or before it showed that it read them. The instance keeps a session across
// connections, and there such a key or button would stay held (a drag that never ends); the session's next
// connection, which may be a new client's, sends them before anything else. Hearing a release twice does no harm: the
// key or button is up already.
//
// Each session keeps its own, so that the user's other session connecting meanwhile takes nothing away from it; only
// the few sessions owed releases last keep theirs, each a bounded number of them.
//
// Threads: one store per process, guarded by a mutex: releases are owed on the main thread, where the input is, and
// on the worker thread as a connection ends, and taken on the worker thread as a connection opens.
class ZentraCocoaOwedReleases {
public:
    static constexpr qsizetype kMaxSessions = 4;
    static constexpr qsizetype kMaxReleasesPerSession = 64;

    ZentraCocoaOwedReleases() = delete;

    // Owes the releases, in their order, after those already owed; a release already owed stays where it was.
    static void owe(const QString& sessionId, const QList<QJsonObject>& releases);
    // The releases owed to the session, in the order owed; afterwards none are owed to it.
    static QList<QJsonObject> take(const QString& sessionId);
};

} // namespace zentra
