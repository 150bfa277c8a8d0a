#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace zentra {

// The releases a session is owed: of keys and buttons whose presses the instance heard on a connection that ended
// before it could hear their releases. The instance keeps a session across connections, and there such a key or
// button would stay held (a drag that never ends); the session's next connection, which may be a new client's, sends
// them before anything else. Only the last session owed releases keeps them: the instance of another session never
// heard those presses.
//
// Threads: one store per process, guarded by a mutex: releases are owed on the main thread, where the input is, and
// taken on the worker thread as a connection opens.
class ZentraCocoaOwedReleases {
public:
    ZentraCocoaOwedReleases() = delete;

    static void owe(const QString& sessionId, const QJsonObject& release);
    // The releases owed to the session, in the order owed; afterwards none are owed to any session.
    static QList<QJsonObject> take(const QString& sessionId);
};

} // namespace zentra
