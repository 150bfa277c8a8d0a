/*
 * Matches pongs to the pings of one connection by payload and uses the match to tell which
 * releases were read. Releases are numbered as they are written, and each ping stores the number
 * reached so far, so an answered ping settles the releases up to that number.
 */
#include "Session/ZentraCocoaPings.h"

#include <QRandomGenerator>

#include <algorithm>

namespace zentra {

namespace {

QByteArray randomPrefix() {
    QByteArray bytes(8, Qt::Uninitialized);
    // fillRange counts 32-bit words: 8 bytes are two of them.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes.toHex() + ':';
}

} // namespace

ZentraCocoaPings::ZentraCocoaPings() : fPrefix(randomPrefix()) {}

QByteArray ZentraCocoaPings::next(qint64 nowMs) {
    auto payload = fPrefix + QByteArray::number(++fPingsSent);
    fOutstanding.push_back({payload, nowMs, fReleasesWritten});
    if (static_cast<qsizetype>(fOutstanding.size()) > kMaxOutstandingPings) {
        fOutstanding.pop_front();
    }
    return payload;
}

void ZentraCocoaPings::releaseWritten(const QJsonObject& release) {
    fUnconfirmed.push_back({++fReleasesWritten, release});
    // Dropping the oldest leaves the numbering alone, so later pongs still compare correctly.
    if (static_cast<qsizetype>(fUnconfirmed.size()) > kMaxUnconfirmedReleases) {
        fUnconfirmed.pop_front();
    }
}

std::optional<qint64> ZentraCocoaPings::onPong(const QByteArray& payload, qint64 nowMs) {
    const auto answered = std::find_if(fOutstanding.begin(), fOutstanding.end(),
                                       [&](const Ping& ping) { return ping.payload == payload; });
    if (answered == fOutstanding.end()) {
        return std::nullopt;
    }
    const auto ping = *answered;
    fOutstanding.erase(fOutstanding.begin(), answered + 1);
    // With releases 1 and 2 written, then a ping, then release 3, the pong removes 1 and 2 and
    // leaves 3.
    while (!fUnconfirmed.empty() && fUnconfirmed.front().number <= ping.releasesBefore) {
        fUnconfirmed.pop_front();
    }
    return nowMs - ping.sentMs;
}

QList<QJsonObject> ZentraCocoaPings::takeUnconfirmed() {
    QList<QJsonObject> releases;
    for (auto& unconfirmed : fUnconfirmed) {
        releases.append(std::move(unconfirmed.release));
    }
    fUnconfirmed.clear();
    return releases;
}

} // namespace zentra
