#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>

#include <deque>
#include <optional>

namespace zentra {

// What one connection's pings show: the time a ping takes there and back, and which releases of keys and buttons the
// instance has read. Each ping carries a payload of its own, never used again on this connection; a pong confirms
// something only when it echoes exactly a ping sent here and not answered yet. The instance reads in order and answers
// a ping once it has read what came before it, so such a pong confirms every release written before its ping, and
// answers the pings before it too (a peer may answer only the latest of several). Any other pong (a heartbeat of the
// instance's own, a gateway answering in its place, an echo seen already) confirms nothing.
//
// Threads: owned by its connection, on the worker thread.
class ZentraCocoaPings {
public:
    // The releases kept unconfirmed: as many as a session can be owed; older ones are let go.
    static constexpr qsizetype kMaxUnconfirmedReleases = 64;
    // Pings unanswered that are remembered; an answer to an older one is taken for a foreign pong.
    static constexpr qsizetype kMaxOutstandingPings = 32;

    ZentraCocoaPings();

    // The payload of the next ping, sent at nowMs (any steady clock, in milliseconds).
    QByteArray next(qint64 nowMs);
    void releaseWritten(const QJsonObject& release);
    // The time there and back of the ping the pong answers, when it answers one sent here and not answered yet.
    std::optional<qint64> onPong(const QByteArray& payload, qint64 nowMs);
    // The releases written whose reading the instance has not shown, in the order written; afterwards none.
    QList<QJsonObject> takeUnconfirmed();

private:
    struct Ping {
        QByteArray payload;
        qint64 sentMs;
        // Releases written on this connection before the ping.
        qint64 releasesBefore;
    };
    struct Release {
        qint64 number;
        QJsonObject release;
    };

    // Random for each connection, so that no pong meant for another connection or client matches here.
    const QByteArray fPrefix;
    qint64 fPingsSent = 0;
    qint64 fReleasesWritten = 0;
    std::deque<Ping> fOutstanding;
    std::deque<Release> fUnconfirmed;
};

} // namespace zentra
