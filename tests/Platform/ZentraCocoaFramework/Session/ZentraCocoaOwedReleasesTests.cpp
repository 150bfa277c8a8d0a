#include "Session/ZentraCocoaOwedReleases.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace zentra {
namespace {

QJsonObject release(const QString& key) {
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("keyEvent")},
                       {QStringLiteral("key"), key},
                       {QStringLiteral("pressed"), false}};
}

QString keysOf(const QList<QJsonObject>& releases) {
    QStringList keys;
    for (const auto& owed : releases) {
        keys.append(owed.value(QStringLiteral("key")).toString());
    }
    return keys.join(QLatin1Char(' '));
}

// Each session keeps what it is owed while others are owed theirs and take them; a release owed again stays where it
// was; only the sessions owed releases last keep theirs, and each a bounded number, the oldest going first.
TEST(ZentraCocoaOwedReleases, EachOfTheLastSessionsKeepsItsOwnBoundedReleases) {
    ZentraCocoaOwedReleases::owe(QStringLiteral("first"), {release("A"), release("B")});
    ZentraCocoaOwedReleases::owe(QStringLiteral("second"), {release("C")});
    ZentraCocoaOwedReleases::owe(QStringLiteral("first"), {release("A"), release("D")});
    EXPECT_EQ(keysOf(ZentraCocoaOwedReleases::take(QStringLiteral("second"))), "C");
    EXPECT_EQ(keysOf(ZentraCocoaOwedReleases::take(QStringLiteral("second"))), "");
    EXPECT_EQ(keysOf(ZentraCocoaOwedReleases::take(QStringLiteral("first"))), "A B D");

    for (qsizetype session = 0; session <= ZentraCocoaOwedReleases::kMaxSessions; ++session) {
        ZentraCocoaOwedReleases::owe(QString::number(session), {release(QString::number(session))});
    }
    EXPECT_EQ(keysOf(ZentraCocoaOwedReleases::take(QStringLiteral("0"))), "");
    for (qsizetype session = 1; session <= ZentraCocoaOwedReleases::kMaxSessions; ++session) {
        EXPECT_EQ(keysOf(ZentraCocoaOwedReleases::take(QString::number(session))), QString::number(session));
    }

    QList<QJsonObject> many;
    for (qsizetype key = 0; key < ZentraCocoaOwedReleases::kMaxReleasesPerSession + 2; ++key) {
        many.append(release(QString::number(key)));
    }
    ZentraCocoaOwedReleases::owe(QStringLiteral("busy"), many);
    const auto kept = ZentraCocoaOwedReleases::take(QStringLiteral("busy"));
    ASSERT_EQ(kept.size(), ZentraCocoaOwedReleases::kMaxReleasesPerSession);
    EXPECT_EQ(kept.front(), release("2"));
}

} // namespace
} // namespace zentra
