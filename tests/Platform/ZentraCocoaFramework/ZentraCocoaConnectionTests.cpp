/*
 * Connects real clients to an instance on the loopback interface and checks what each caller is
 * told: one completion per connect, and one disconnection for a session that was established and
 * then ended. A test usually takes a client from a LoopbackInstance and connects it through a
 * ConnectProbe, which gathers both kinds of report; Counts holds completions first, disconnections
 * second. Signal spies on the server show the instance's side of the same events. Reports arrive
 * from another thread, so a test waits for one before it reads the reason or the error, and
 * compares settled counts to catch a report that comes twice.
 */
#include "LoopbackInstance.h"
#include "TestSupport/LoopbackHttpsServer.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/TestCertificates.h"

#include "Session/ZentraCocoaConnection.h"
#include "ZentraCocoaClient.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace skyloom::test {
namespace {

using test::errorCode;
using zentra::ZentraCocoaClient;
using zentra::ZentraCocoaErrorCode;

TEST(ZentraCocoaConnection, ConnectsOverWssAndDisconnectsByUserOnce) {
    LoopbackInstance instance;
    QSignalSpy ended(&instance.server(), &simulator::StreamingInstanceServer::sessionEnded);
    auto client = instance.makeClient();
    ASSERT_TRUE(client);
    ConnectProbe probe;

    ASSERT_TRUE(probe.connect(*client));
    EXPECT_EQ(client->status(), ZentraCocoaClient::StatusConnected);
    EXPECT_EQ(instance.server().establishedSessionCount(), 1);
    EXPECT_EQ(client->info().transportType, zentra::ZentraCocoaClientInfo::TransportWebSocket);

    client->disconnect();
    ASSERT_TRUE(probe.waitForDisconnections(1));
    EXPECT_EQ(probe.lastReason(), ZentraCocoaClient::ReasonDisconnectByUser);
    // The server learns of the end separately from the client's own report, so its signal is
    // waited for too; its first argument is the reason the client sent.
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
    EXPECT_EQ(ended.at(0).at(0).toUInt(), ZentraCocoaClient::ReasonDisconnectByUser);

    // The connection has already ended, so this call must add nothing: the counts stay at one
    // completion and one disconnection.
    client->disconnect();
    EXPECT_EQ(probe.settledCounts(), ConnectProbe::Counts(1, 1));
    EXPECT_EQ(client->status(), ZentraCocoaClient::StatusDisconnected);
    EXPECT_TRUE(probe.calledOffMainThread());
}

TEST(ZentraCocoaConnection, ReportsEachReasonTheInstanceEndsWith) {
    LoopbackInstance instance;
    // 0..12 as named by the protocol; 17 has no name and must still arrive unchanged.
    for (const quint32 reason : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 17u}) {
        // The instance is shared by all fourteen rounds, while client and probe are new in each,
        // so every round counts from zero.
        SCOPED_TRACE(reason);
        auto client = instance.makeClient();
        ConnectProbe probe;
        ASSERT_TRUE(probe.connect(*client));

        instance.server().disconnectSessions(reason);
        ASSERT_TRUE(probe.waitForDisconnections(1));
        EXPECT_EQ(probe.lastReason(), reason);
        EXPECT_EQ(client->status(), ZentraCocoaClient::StatusDisconnected);

        // The instance has ended the session already; a disconnect by the user afterwards must not
        // add a second report.
        client->disconnect();
        EXPECT_EQ(probe.settledCounts(), ConnectProbe::Counts(1, 1));
    }
}

TEST(ZentraCocoaConnection, RefusesWrongCredentials) {
    LoopbackInstance instance;
    QSignalSpy refused(&instance.server(), &simulator::StreamingInstanceServer::sessionRefused);
    // The second target is the right token with one character added, which a comparison of
    // prefixes would let through. The last has the right token but names another session, so the
    // token alone must not be enough.
    const std::vector<zentra::ZentraCocoaSessionTarget> wrongTargets{
        LoopbackInstance::target(QStringLiteral("not-the-token")),
        LoopbackInstance::target(LoopbackInstance::kToken + QStringLiteral("x")),
        LoopbackInstance::target(QString()),
        LoopbackInstance::target(LoopbackInstance::kToken, QStringLiteral("another-session")),
    };
    for (const auto& target : wrongTargets) {
        auto client = instance.makeClient();
        ConnectProbe probe;
        EXPECT_FALSE(probe.connect(*client, std::nullopt, target));
        ASSERT_TRUE(probe.lastError());
        EXPECT_EQ(probe.lastError()->code(), errorCode(ZentraCocoaErrorCode::AuthorizationDenied));
        // The error text must not give the token away. Every string contains the empty one, so the
        // case with the empty token would fail this check without the second condition.
        EXPECT_FALSE(probe.lastError()->localizedDescription().contains(target.authToken()) &&
                     !target.authToken().isEmpty());
        EXPECT_EQ(probe.settledCounts(), ConnectProbe::Counts(1, 0));
        EXPECT_EQ(client->status(), ZentraCocoaClient::StatusDisconnected);
    }
    // As many refusals as targets shows that each attempt got as far as the instance and was
    // turned down there, not earlier in the client.
    EXPECT_EQ(refused.size(), static_cast<int>(wrongTargets.size()));
    EXPECT_EQ(instance.server().establishedSessionCount(), 0);
}

TEST(ZentraCocoaConnection, QuicFailsAtOnceWithCodeEightWithoutTouchingTheNetwork) {
    LoopbackInstance instance;
    QSignalSpy hellos(&instance.server(), &simulator::StreamingInstanceServer::helloReceived);
    auto client = instance.makeClient(ZentraCocoaClient::TransportQuic);
    ASSERT_TRUE(client);
    ConnectProbe probe;

    EXPECT_FALSE(probe.connect(*client));
    ASSERT_TRUE(probe.lastError());
    EXPECT_EQ(probe.lastError()->code(), 8);
    // Even a failure decided without the network is delivered off the main thread, as the reports
    // of a real connection are, so a caller meets the same threading in both cases.
    EXPECT_TRUE(probe.calledOffMainThread());
    EXPECT_EQ(probe.settledCounts(), ConnectProbe::Counts(1, 0));
    // The spy was set before the client was made, so a count of zero means that no introduction
    // reached the instance at any time.
    EXPECT_EQ(hellos.size(), 0);
    EXPECT_EQ(client->status(), ZentraCocoaClient::StatusDisconnected);
}

TEST(ZentraCocoaConnection, AutoAndWebSocketSelectionsConnectOverTheWebSocket) {
    LoopbackInstance instance;
    for (const auto selection : {ZentraCocoaClient::TransportAuto, ZentraCocoaClient::TransportWebSocket}) {
        auto client = instance.makeClient(selection);
        ConnectProbe probe;
        EXPECT_TRUE(probe.connect(*client));
        // The selection keeps what the caller asked for: after connecting with TransportAuto it
        // still reads TransportAuto, not the transport that was used.
        EXPECT_EQ(client->transportSelection(), selection);
        client->disconnect();
        ASSERT_TRUE(probe.waitForDisconnections(1));
    }
}

TEST(ZentraCocoaConnection, InstanceRefusesTheNextConnectsWithTheChosenCode) {
    LoopbackInstance instance;
    // Arms exactly two refusals, so the third connect is the first that can succeed.
    instance.server().failNextConnects(2, 42, QStringLiteral("instance busy"));
    auto client = instance.makeClient();
    ConnectProbe probe;

    // The same client is used again after each refusal: a failed connect must leave it able to
    // connect, and the instance's own code and text must arrive unchanged.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(probe.connect(*client));
        ASSERT_TRUE(probe.lastError());
        EXPECT_EQ(probe.lastError()->code(), 42);
        EXPECT_EQ(probe.lastError()->localizedDescription(), QStringLiteral("instance busy"));
    }
    EXPECT_TRUE(probe.connect(*client));
    // Two refusals and one success make three completions. A refused connect never counts as a
    // disconnection, and the third session is still up, so the second number is 0.
    EXPECT_EQ(probe.settledCounts(), ConnectProbe::Counts(3, 0));
}

TEST(ZentraCocoaConnection, OffersTheInstancesExtensionDataAfterConnecting) {
    LoopbackInstance instance;
    instance.server().setReconnectInfo(true, 300, QStringLiteral("reconnect-secret"));
    auto client = instance.makeClient();
    ConnectProbe probe;
    // Before the first connect there is nothing to offer; the data exists only once the instance
    // has sent it.
    EXPECT_FALSE(client->extensionData());

    ASSERT_TRUE(probe.connect(*client));
    ASSERT_TRUE(client->extensionData());
    // The extension data is JSON text handed over as it is, so the caller parses it; the three
    // values set on the server sit together under reconnectInfo.
    const auto info =
        QJsonDocument::fromJson(client->extensionData()->toUtf8()).object().value("reconnectInfo").toObject();
    EXPECT_EQ(info.value("reconnectEnabled"), QJsonValue(true));
    EXPECT_EQ(info.value("reconnectTimeout"), QJsonValue(300));
    EXPECT_EQ(info.value("reconnectToken"), QJsonValue("reconnect-secret"));
}

TEST(ZentraCocoaConnection, NoExtensionDataWhenTheInstanceSendsNone) {
    LoopbackInstance instance;
    auto client = instance.makeClient();
    ConnectProbe probe;
    ASSERT_TRUE(probe.connect(*client));
    // Data that was never sent must read as absent, so that a caller can tell it from data with
    // empty content.
    EXPECT_FALSE(client->extensionData());
}

TEST(ZentraCocoaConnection, AConnectInterruptedAfterTheIntroductionCompletesOnce) {
    struct Case {
        const char* name;
        std::function<void(LoopbackInstance&, ZentraCocoaClient&)> interrupt;
        ZentraCocoaErrorCode expected;
    };
    const Case cases[] = {
        {"the instance vanishes", [](LoopbackInstance& instance, ZentraCocoaClient&) { instance.server().shutdown(); },
         ZentraCocoaErrorCode::TransportFailed},
        {"the user disconnects", [](LoopbackInstance&, ZentraCocoaClient& client) { client.disconnect(); },
         ZentraCocoaErrorCode::Cancelled},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case needs an instance of its own, because the first one shuts its server down.
        LoopbackInstance instance;
        QSignalSpy hellos(&instance.server(), &simulator::StreamingInstanceServer::helloReceived);
        // With its greeting held back the instance takes the introduction but never finishes the
        // connect, so the client stays in StatusConnecting until the interruption.
        instance.server().holdGreetings(true);
        auto client = instance.makeClient();
        ConnectProbe probe;

        client->connectAsync(LoopbackInstance::target(), std::nullopt, probe.disconnection(), probe.completion());
        // The hello marks the point the test is about. Interrupting without waiting for it could
        // hit the connection while it is still being opened.
        ASSERT_TRUE(waitUntil([&] { return hellos.size() == 1; }));
        EXPECT_EQ(client->status(), ZentraCocoaClient::StatusConnecting);
        testCase.interrupt(instance, *client);

        ASSERT_TRUE(probe.waitForCompletions(1));
        ASSERT_TRUE(probe.lastError());
        EXPECT_EQ(probe.lastError()->code(), errorCode(testCase.expected));
        client->disconnect();
        // No session was established, so the interruption is told through the completion alone:
        // one completion with an error, no disconnection, and nothing more from the late
        // disconnect.
        EXPECT_EQ(probe.settledCounts(), ConnectProbe::Counts(1, 0));
        EXPECT_EQ(client->status(), ZentraCocoaClient::StatusDisconnected);
    }
}

TEST(ZentraCocoaConnection, ReportsATransportErrorWhenTheInstanceVanishesWhileConnected) {
    LoopbackInstance instance;
    auto client = instance.makeClient();
    ConnectProbe probe;
    ASSERT_TRUE(probe.connect(*client));

    // The same shutdown during a connect fails the completion; here the connect has completed
    // already, so the loss must come as a disconnection with a reason.
    instance.server().shutdown();
    ASSERT_TRUE(probe.waitForDisconnections(1));
    EXPECT_EQ(probe.lastReason(), ZentraCocoaClient::ReasonTransportError);
    client->disconnect();
    EXPECT_EQ(probe.settledCounts(), ConnectProbe::Counts(1, 1));
}

// A network that goes silent closes nothing: the instance reads, writes and answers nothing, pings included. The
// connection is reported lost, as a transport error, once nothing has come for the bound, and no sooner than the last
// answered ping allows; the instance, speaking again, takes the next connection.
TEST(ZentraCocoaConnection, AnInstanceThatFallsSilentIsReportedLostWithinTheBound) {
    using zentra::ZentraCocoaConnection;
    LoopbackInstance instance;
    auto client = instance.makeClient();
    ConnectProbe probe;
    ASSERT_TRUE(probe.connect(*client));

    QElapsedTimer silent;
    instance.server().setSilent(true);
    silent.start();
    // The wait runs 10 s past the bound, longer than the 5 s allowed below, so a report that is
    // somewhat late fails on its measured time and not on a missing report.
    ASSERT_TRUE(
        waitUntil([&] { return probe.disconnectionCount() == 1; }, ZentraCocoaConnection::kSilenceTimeoutMs + 10000));
    const auto reportedMs = silent.elapsed();
    EXPECT_EQ(probe.lastReason(), ZentraCocoaClient::ReasonTransportError);
    // The last answered ping may be almost one interval old when the silence begins, and the bound
    // counts from it. Were the bound 30 s and the interval 10 s, a report after 20 s would still
    // be right.
    EXPECT_GE(reportedMs, ZentraCocoaConnection::kSilenceTimeoutMs - ZentraCocoaConnection::kPingIntervalMs);
    EXPECT_LE(reportedMs, ZentraCocoaConnection::kSilenceTimeoutMs + 5000);

    instance.server().setSilent(false);
    auto next = instance.makeClient();
    ConnectProbe nextProbe;
    EXPECT_TRUE(nextProbe.connect(*next));
    // The first probe is read only after another client has connected, which shows that the lost
    // connection reports nothing more once the instance speaks again.
    EXPECT_EQ(probe.settledCounts(), ConnectProbe::Counts(1, 1));
}

TEST(ZentraCocoaConnection, DroppingTheClientStillReportsOnce) {
    LoopbackInstance instance;
    QSignalSpy hellos(&instance.server(), &simulator::StreamingInstanceServer::helloReceived);
    QSignalSpy ended(&instance.server(), &simulator::StreamingInstanceServer::sessionEnded);

    ConnectProbe connected;
    auto client = instance.makeClient();
    ASSERT_TRUE(connected.connect(*client));
    // Letting go of a connected client counts as the user disconnecting: the caller still gets its
    // report, and the instance is told the same reason.
    client.reset();
    ASSERT_TRUE(connected.waitForDisconnections(1));
    EXPECT_EQ(connected.lastReason(), ZentraCocoaClient::ReasonDisconnectByUser);
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
    EXPECT_EQ(ended.at(0).at(0).toUInt(), ZentraCocoaClient::ReasonDisconnectByUser);

    instance.server().holdGreetings(true);
    ConnectProbe connecting;
    client = instance.makeClient();
    client->connectAsync(LoopbackInstance::target(), std::nullopt, connecting.disconnection(), connecting.completion());
    // The spy has already counted the first client's hello, so the second client's brings it to
    // two.
    ASSERT_TRUE(waitUntil([&] { return hellos.size() == 2; }));
    // Dropped while the greeting is held back, the client must still complete the pending connect,
    // here as cancelled; a caller waiting for the completion would otherwise wait forever.
    client.reset();
    ASSERT_TRUE(connecting.waitForCompletions(1));
    EXPECT_EQ(connecting.lastError()->code(), errorCode(ZentraCocoaErrorCode::Cancelled));

    EXPECT_EQ(connected.settledCounts(), ConnectProbe::Counts(1, 1));
    EXPECT_EQ(connecting.settledCounts(), ConnectProbe::Counts(1, 0));
}

TEST(ZentraCocoaConnection, ASecondConnectWhileConnectedIsRefusedAndLeavesTheFirstStanding) {
    LoopbackInstance instance;
    auto client = instance.makeClient();
    ConnectProbe first;
    ASSERT_TRUE(first.connect(*client));

    // A probe of its own keeps the refused connect's reports apart from those of the standing
    // session.
    ConnectProbe second;
    EXPECT_FALSE(second.connect(*client));
    EXPECT_EQ(second.lastError()->code(), errorCode(ZentraCocoaErrorCode::InvalidState));
    EXPECT_EQ(client->status(), ZentraCocoaClient::StatusConnected);
    EXPECT_EQ(instance.server().establishedSessionCount(), 1);

    client->disconnect();
    ASSERT_TRUE(first.waitForDisconnections(1));
    // The end of the session goes to the callbacks of the connect that made it. The refused
    // connect has had its one completion and must not hear of a disconnection.
    EXPECT_EQ(second.settledCounts(), ConnectProbe::Counts(1, 0));
    EXPECT_EQ(first.settledCounts(), ConnectProbe::Counts(1, 1));
}

TEST(ZentraCocoaConnection, VerifiesTheInstancesCertificate) {
    struct Case {
        const char* name;
        LoopbackInstance::Certificate certificate;
        std::optional<QString> store;
    };
    // Trust fails in two ways: the instance's certificate does not come from the CA handed over,
    // or it does come from the test CA but that CA was not handed over and the system store does
    // not know it.
    const Case cases[] = {
        {"untrusted certificate, test CA handed over", LoopbackInstance::Certificate::Untrusted,
         LoopbackInstance::caStore()},
        {"test CA certificate, system store only", LoopbackInstance::Certificate::Trusted, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LoopbackInstance instance(testCase.certificate);
        QSignalSpy hellos(&instance.server(), &simulator::StreamingInstanceServer::helloReceived);
        auto client = instance.makeClient(ZentraCocoaClient::TransportWebSocket, testCase.store);
        ConnectProbe probe;
        EXPECT_FALSE(probe.connect(*client));
        ASSERT_TRUE(probe.lastError());
        EXPECT_EQ(probe.lastError()->code(), errorCode(ZentraCocoaErrorCode::CertificateRejected));
        // The certificate is judged before the client introduces itself, so an instance that fails
        // the check never gets a hello.
        EXPECT_EQ(hellos.size(), 0);
    }
}

// A client made after the certificate store's file changed trusts what the file holds now, not what it held before.
TEST(ZentraCocoaConnection, ACertificateStoreIsReadAgainOnceItsFileChanged) {
    LoopbackInstance instance;
    TemporaryFolder folder;
    const auto store = folder.file("store.pem");
    const auto& certificates = TestCertificates::shared();
    std::filesystem::copy_file(certificates.caCertificate, store);
    const auto storePath = QString::fromStdString(store.string());
    {
        // This connect proves that the store works before it is changed. The block ends the client
        // and its connection before the file is overwritten.
        auto client = instance.makeClient(ZentraCocoaClient::TransportWebSocket, storePath);
        ConnectProbe probe;
        ASSERT_TRUE(probe.connect(*client));
    }

    // The path stays the same and only the content changes, so trust remembered by path alone
    // would let the next connect succeed. The instance accepted above must now be rejected.
    std::filesystem::copy_file(certificates.untrustedCertificate, store,
                               std::filesystem::copy_options::overwrite_existing);
    auto client = instance.makeClient(ZentraCocoaClient::TransportWebSocket, storePath);
    ConnectProbe probe;
    EXPECT_FALSE(probe.connect(*client));
    ASSERT_TRUE(probe.lastError());
    EXPECT_EQ(probe.lastError()->code(), errorCode(ZentraCocoaErrorCode::CertificateRejected));

    // A file without any certificate is refused when the client is made, not later when it
    // connects.
    writeFile(store, "no certificate here");
    EXPECT_EQ(instance.makeClient(ZentraCocoaClient::TransportWebSocket, storePath), nullptr);
}

TEST(ZentraCocoaConnection, FailsOnAPathTheInstanceDoesNotServe) {
    LoopbackInstance instance;
    // The certificate store is the right one and only the path differs, so the failure can be put
    // down to the path.
    auto client = instance.makeClient(ZentraCocoaClient::TransportWebSocket, LoopbackInstance::caStore(),
                                      QStringLiteral("/elsewhere"));
    ConnectProbe probe;
    EXPECT_FALSE(probe.connect(*client));
    EXPECT_EQ(probe.lastError()->code(), errorCode(ZentraCocoaErrorCode::TransportFailed));
}

// A gateway in front of the instance that answers the upgrade with an error status was reached, so the network
// works: the failure says which status came back, and a connection that could not be made at all stays a transport
// failure.
TEST(ZentraCocoaConnection, AnUpgradeAnsweredWithAnErrorStatusIsToldApartFromAFailedConnection) {
    LoopbackHttpsServer gateway;
    // The port is the only thing that varies, so the gateway and the closed port below are tried
    // with the same settings and their different errors come from what answers there.
    const auto clientOf = [](int port) {
        return ZentraCocoaClient::init(QStringLiteral("test-client"), QStringLiteral("127.0.0.1"),
                                       static_cast<quint16>(port), 0, ZentraCocoaClient::TransportWebSocket, nullptr,
                                       LoopbackInstance::kPath, std::nullopt, LoopbackInstance::caStore(), 10000);
    };
    for (const int status : {502, 503, 504, 403, 404, 500}) {
        SCOPED_TRACE(status);
        gateway.answer(status, "<html><body>Bad Gateway</body></html>", {{"Content-Type", "text/html"}});
        auto client = clientOf(gateway.port());
        ConnectProbe probe;
        EXPECT_FALSE(probe.connect(*client));
        ASSERT_TRUE(probe.lastError());
        EXPECT_EQ(probe.lastError()->code(), errorCode(ZentraCocoaErrorCode::UpgradeRefused))
            << probe.lastError()->localizedDescription().toStdString();
        // One error code covers all six statuses, so the text has to carry the number: for 502 it
        // must contain "502".
        EXPECT_TRUE(probe.lastError()->localizedDescription().contains(QString::number(status)));
    }
    int closedPort = 0;
    {
        // Making a server and letting it go yields a port that was free a moment ago and where it
        // no longer listens, so the connection itself fails and no status comes back.
        LoopbackHttpsServer gone;
        closedPort = gone.port();
    }
    auto client = clientOf(closedPort);
    ConnectProbe probe;
    EXPECT_FALSE(probe.connect(*client));
    ASSERT_TRUE(probe.lastError());
    EXPECT_EQ(probe.lastError()->code(), errorCode(ZentraCocoaErrorCode::TransportFailed));
}

TEST(ZentraCocoaConnection, StatusChangesAreObservedWithOldAndNewValues) {
    LoopbackInstance instance;
    auto client = instance.makeClient();
    // The observer may run on another thread while the test goes on, so the list is written and
    // read under this lock.
    std::mutex mutex;
    std::vector<std::pair<quint32, quint32>> changes;
    auto observation = client->observeStatus([&](const quint32& oldValue, const quint32& newValue) {
        std::lock_guard lock(mutex);
        changes.emplace_back(oldValue, newValue);
    });
    ConnectProbe probe;
    ASSERT_TRUE(probe.connect(*client));
    client->disconnect();
    ASSERT_TRUE(probe.waitForDisconnections(1));
    // Ends the observation before the client connects again, so that the second connect shows
    // whether a dropped observer is still called.
    observation.reset();
    ASSERT_TRUE(probe.connect(*client));

    std::lock_guard lock(mutex);
    // One connect and one disconnect make three changes, each starting from the value the last one
    // ended with. An observation that outlived its reset would add two more from the second
    // connect, five in all.
    const std::vector<std::pair<quint32, quint32>> expected{
        {ZentraCocoaClient::StatusDisconnected, ZentraCocoaClient::StatusConnecting},
        {ZentraCocoaClient::StatusConnecting, ZentraCocoaClient::StatusConnected},
        {ZentraCocoaClient::StatusConnected, ZentraCocoaClient::StatusDisconnected}};
    EXPECT_EQ(changes, expected);
}

TEST(ZentraCocoaConnection, InitGivesNoClientForUnusableSettings) {
    const auto certificates = LoopbackInstance::caStore();
    // Each of the four refused calls has one unusable value: an empty host, a transport selection
    // of 3, a host with a space in it, and a certificate file that does not exist.
    EXPECT_FALSE(ZentraCocoaClient::init("c", "", 443, 0, 1, nullptr, "/ws", std::nullopt, std::nullopt, 10000));
    EXPECT_FALSE(
        ZentraCocoaClient::init("c", "127.0.0.1", 443, 0, 3, nullptr, "/ws", std::nullopt, std::nullopt, 10000));
    EXPECT_FALSE(
        ZentraCocoaClient::init("c", "bad host", 443, 0, 1, nullptr, "/ws", std::nullopt, std::nullopt, 10000));
    EXPECT_FALSE(ZentraCocoaClient::init("c", "127.0.0.1", 443, 0, 1, nullptr, "/ws", std::nullopt,
                                         QStringLiteral("/nonexistent/ca.pem"), 10000));
    // This differs from the refused call above only in naming a certificate file that exists,
    // which shows that the file was the reason for the refusal.
    EXPECT_TRUE(
        ZentraCocoaClient::init("c", "127.0.0.1", 443, 0, 1, nullptr, "/ws", std::nullopt, certificates, 10000));
    // A first port of 0 is accepted beside a second port of 8443, as are a path left out and a
    // last argument of 0. No server runs in this test, so making a client does not depend on
    // reaching one.
    EXPECT_TRUE(
        ZentraCocoaClient::init("c", "127.0.0.1", 0, 8443, 2, nullptr, std::nullopt, std::nullopt, std::nullopt, 0));
}

} // namespace
} // namespace skyloom::test
