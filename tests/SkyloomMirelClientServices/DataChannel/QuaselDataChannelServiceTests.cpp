/*
 * Exercises the data channel service end to end over a loopback channel: a request call sends a
 * client message and blocks until a server message with the same request id arrives or its timeout
 * runs out. Most tests therefore start the request on a worker, take the sent message from the
 * channel to learn its id, deliver a reply and then collect the result. Messages that answer no
 * request go to a delegate instead. The remaining tests look at what is left behind after
 * failures, what the log contains and which metrics are published.
 */
#include "DataChannel/QuaselDataChannelService.h"

#include "Errors/ServiceError.h"
#include "Metrics/MetricService.h"
#include "Metrics/Metrics.h"
#include "Metrics/QueuedMetricPublisher.h"
#include "SkyloomMirelClientServices/DataChannel/LoopbackChannel.h"
#include "SkyloomMirelClientServices/Metrics/MetricTestSupport.h"
#include "TestSupport/CapturedLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <sstream>

namespace skyloom {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

// Keeps the notifications in the order they arrive. The lock lets the service call it from a
// different thread than the one that reads.
class RecordingDelegate : public IDataChannelNotificationDelegate {
public:
    void handleNotificationMessage(const quasel::ServerMessage& message) override {
        std::lock_guard lock(fMutex);
        fReceived.push_back(message);
    }

    // Returns a copy, so the caller can look through it without holding the lock.
    std::vector<quasel::ServerMessage> received() const {
        std::lock_guard lock(fMutex);
        return fReceived;
    }

private:
    mutable std::mutex fMutex;
    std::vector<quasel::ServerMessage> fReceived;
};

class QuaselDataChannelServiceTests : public testing::Test {
protected:
    // One value serves for all three timeouts. Ten seconds is far more than a loopback reply
    // needs, so in these tests only a reply that never comes would run into it.
    explicit QuaselDataChannelServiceTests(std::chrono::milliseconds timeout = 10s)
        : fService(QuaselDataChannelService::Timeouts{timeout, timeout, timeout}) {
        // The metrics are installed through a static call and not passed to the service, so each
        // test puts in its own publisher before it makes a request.
        Metrics::bootstrap(std::make_shared<MetricService>(
            std::make_shared<test::FixedDimensionProvider>(WatchtrelClientTypes::Dimensions{}), fMetrics));
        fService.configure(fChannel, fDelegate);
    }

    // "<name>=<value>" of every metric published, in order.
    std::vector<std::string> metrics() const {
        std::vector<std::string> lines;
        for (const auto& datum : fMetrics->published()) {
            const auto name = datum.metricName.value_or("");
            // Durations differ from run to run and cannot be compared, so they are left out. The
            // other values are printed as whole numbers: a success of 1.0 becomes "name=1", and a
            // missing value shows as -1.
            if (!name.ends_with(".time")) {
                lines.push_back(name + "=" + std::to_string(static_cast<int>(datum.value.value_or(-1))));
            }
        }
        return lines;
    }

    // Runs a request on a worker thread, as the application does.
    template <class Request> auto start(Request&& request) {
        // The caller has to keep the returned future: the destructor of a future from std::async
        // waits for the task, so dropping it would block the test before it could deliver the
        // reply.
        return std::async(std::launch::async, std::forward<Request>(request));
    }

    // Turns the outcome into text to compare. Only ServiceError is caught, so an exception of
    // another type still fails the test.
    std::string errorOf(const std::function<void()>& request) {
        try {
            request();
        } catch (const ServiceError& error) {
            return error.what();
        }
        return "no error";
    }

    test::CapturedLog fLog;
    std::shared_ptr<test::RecordingPublisher> fMetrics = std::make_shared<test::RecordingPublisher>();
    // Must be declared before fChannel, which takes a reference to it as its receiver.
    QuaselDataChannelService fService;
    std::shared_ptr<test::LoopbackChannel> fChannel = std::make_shared<test::LoopbackChannel>(fService);
    std::shared_ptr<RecordingDelegate> fDelegate = std::make_shared<RecordingDelegate>();
};

// For tests in which a request is meant to run out of time: 200 ms keeps them short. A valid reply
// should not be expected here, as a slow machine could miss it.
class QuaselDataChannelServiceTimeoutTests : public QuaselDataChannelServiceTests {
protected:
    QuaselDataChannelServiceTimeoutTests() : QuaselDataChannelServiceTests(200ms) {}
};

TEST_F(QuaselDataChannelServiceTests, ClientMessageCarriesTypeFreshIdAndOnlyItsRequest) {
    auto launch = start([&] {
        quasel::LaunchAppRequest request;
        request.appId = "Notepad";
        return fService.launchAppAsync(request);
    });
    const auto sent = fChannel->nextSent();
    EXPECT_EQ(sent.messageType, quasel::ClientMessageType::LaunchApp);
    EXPECT_TRUE(
        std::regex_match(sent.requestId, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << sent.requestId;
    EXPECT_EQ(sent.launchAppReq.appId, "Notepad");
    // A message with just the expected fields is built and compared as a whole, so a stray request
    // field is found without naming each one.
    auto onlyLaunch = quasel::ClientMessage();
    onlyLaunch.messageType = sent.messageType;
    onlyLaunch.requestId = sent.requestId;
    onlyLaunch.__set_launchAppReq(sent.launchAppReq);
    EXPECT_EQ(sent, onlyLaunch) << "no other request field is set";

    // The worker is blocked inside launchAppAsync until this reply is delivered.
    fChannel->deliver(test::launchAppReply(sent.requestId));
    ASSERT_TRUE(launch.get());

    auto again = start([&] { return fService.launchAppAsync({}); });
    const auto second = fChannel->nextSent();
    EXPECT_NE(second.requestId, sent.requestId);
    fChannel->deliver(test::launchAppReply(second.requestId));
    again.get();
}

TEST_F(QuaselDataChannelServiceTests, ConcurrentRequestsGetTheirOwnRepliesInAnyOrder) {
    auto launch = start([&] { return fService.launchAppAsync({}); });
    auto regional = start([&] { return fService.getSupportedRegionalSettingsAsync({}); });
    auto window = start([&] { return fService.switchWindowAsync({}); });
    // The three workers may send in any order, so the ids are filed by message type and not by
    // position.
    std::map<quasel::ClientMessageType::type, std::string> ids;
    for (int i = 0; i < 3; ++i) {
        const auto sent = fChannel->nextSent();
        ids[sent.messageType] = sent.requestId;
    }
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(fService.pendingRequestCount(), 3u);

    // The replies follow an order of their own, so a service that handed them out by arrival and
    // not by request id would mix them up.
    fChannel->deliver(test::switchWindowReply(ids[quasel::ClientMessageType::SwitchWindow]));
    fChannel->deliver(
        test::supportedRegionalSettingsReply(ids[quasel::ClientMessageType::GetSupportedRegionalSettings]));
    fChannel->deliver(test::launchAppReply(ids[quasel::ClientMessageType::LaunchApp], false));

    const auto launched = launch.get();
    ASSERT_TRUE(launched);
    EXPECT_EQ(launched->requestId, ids[quasel::ClientMessageType::LaunchApp]);
    // An unsuccessful reply is still a reply: it is returned to the caller and does not become an
    // exception.
    EXPECT_FALSE(launched->success);
    const auto supported = regional.get();
    ASSERT_TRUE(supported);
    EXPECT_EQ(supported->locales.at("fr-FR"), "French (France)");
    EXPECT_EQ(window.get()->requestId, ids[quasel::ClientMessageType::SwitchWindow]);
    EXPECT_EQ(fService.pendingRequestCount(), 0u);
}

// The agent may answer before the request has begun to wait: here, inside the send.
TEST_F(QuaselDataChannelServiceTests, ReplyArrivingBeforeTheWaitIsReturned) {
    // Delivers the reply on the sending thread before the send returns, so the service must have
    // registered the request before it sends.
    fChannel->onSend(
        [&](const quasel::ClientMessage& sent) { fChannel->deliver(test::launchAppReply(sent.requestId)); });
    const auto started = std::chrono::steady_clock::now();
    const auto reply = fService.launchAppAsync({});
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->success);
    // Half of the 10 s timeout: a request that kept the early reply but missed its signal would
    // sit out the full wait and fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(QuaselDataChannelServiceTimeoutTests, ReplyAfterTheTimeoutIsDroppedAndLeavesNothingBehind) {
    EXPECT_EQ(errorOf([&] { fService.setRegionalSettingsAsync({}); }),
              "QuaselDataChannelService sendMessageAndWaitForResponse had error: "
              "Could not received server response since request TimeOut");
    // The message went out before the timeout and is still queued, so this returns at once with
    // the id of the abandoned request.
    const auto sent = fChannel->nextSent();
    EXPECT_EQ(fService.pendingRequestCount(), 0u);

    // The kind of reply does not matter here; the lookup goes by request id, and that id is no
    // longer waiting.
    auto late = test::launchAppReply(sent.requestId);
    fChannel->deliver(late);
    EXPECT_EQ(fService.pendingRequestCount(), 0u);
    const auto log = fLog.text();
    EXPECT_THAT(log, HasSubstr("Wait event for requestId: " + sent.requestId + " timed out"));
    EXPECT_THAT(log, HasSubstr("No WaitEvent for requestId: " + sent.requestId + " found to be signaled"));
}

TEST_F(QuaselDataChannelServiceTests, FailedSendThrowsTheViewersMessageAndLeavesNothingBehind) {
    fChannel->failSends("protocolAdapter is nil");
    EXPECT_EQ(errorOf([&] { fService.switchUserAsync({}); }),
              "QuaselDataChannelService sendMessageAndWaitForResponse had error: "
              "Could not send client message via quasel custom channel: protocolAdapter is nil");
    // The request is registered before it is sent, so a failed send has to take its entry out
    // again.
    EXPECT_EQ(fService.pendingRequestCount(), 0u);
    // The channel does not count a send it refuses.
    EXPECT_EQ(fChannel->sentCount(), 0u);
}

TEST_F(QuaselDataChannelServiceTests, RequestsFailAtOnceBeforeConfigureAndAfterReset) {
    const std::string notConfigured = "QuaselDataChannelService getConfiguredSender had error: "
                                      "QuaselDataChannelService sender has been not configured";
    QuaselDataChannelService fresh;
    EXPECT_FALSE(fresh.isConfigured());
    // The error names getConfiguredSender: the request stops before anything is registered or
    // sent, so it does not wait for a timeout.
    EXPECT_EQ(errorOf([&] { fresh.logonAsync({}); }), notConfigured);

    EXPECT_TRUE(fService.isConfigured());
    fService.reset();
    EXPECT_FALSE(fService.isConfigured());
    EXPECT_EQ(errorOf([&] { fService.launchAppAsync({}); }), notConfigured);
    EXPECT_EQ(errorOf([&] { fService.smartCardLogonAsync({}); }), notConfigured);
    EXPECT_EQ(fChannel->sentCount(), 0u);
    EXPECT_EQ(fService.pendingRequestCount(), 0u);
}

TEST_F(QuaselDataChannelServiceTests, ResetDoesNotCancelAWaitingRequest) {
    auto launch = start([&] { return fService.launchAppAsync({}); });
    const auto sent = fChannel->nextSent();
    // Reset takes away the sender, but the waiting request stays registered, and a reply with its
    // id still completes it.
    fService.reset();
    fChannel->deliver(test::launchAppReply(sent.requestId));
    EXPECT_TRUE(launch.get());
}

TEST_F(QuaselDataChannelServiceTests, GarbageIsLoggedAndDroppedWithoutDisturbingAWaitingRequest) {
    auto launch = start([&] { return fService.launchAppAsync({}); });
    const auto sent = fChannel->nextSent();

    // Has the waiting request's id and a valid reply body, but no message type.
    quasel::ServerMessage withoutType;
    withoutType.__set_launchAppMessage(test::launchAppReply(sent.requestId).launchAppMessage);
    // A type outside the enumeration cannot even be held in a message: written by hand.
    const auto unknownType = R"({"1":{"i32":99},"5":{"rec":{"1":{"str":")" + sent.requestId + R"("},"2":{"tf":1}}}})";
    // The reverse case: a message type without the body that belongs to it.
    quasel::ServerMessage withoutField;
    withoutField.__set_messageType(quasel::ServerMessageType::LaunchApp);

    // The inputs fail at different depths: empty, not JSON, cut off, JSON of the wrong shape,
    // bytes that are not UTF-8, and last the three messages that lack a type, have an unknown one
    // or have no body.
    for (const auto& bytes : {std::string(), std::string("not json"), std::string("{\"1\":"), std::string("[1,2]"),
                              std::string("\xff\xfe{}", 4), test::LoopbackChannel::encode(withoutType), unknownType,
                              test::LoopbackChannel::encode(withoutField)}) {
        fChannel->deliverBytes(bytes);
    }
    // Two of the inputs contain the id of the waiting request, yet neither may complete it,
    // because without a known type the body is not used.
    EXPECT_EQ(fService.pendingRequestCount(), 1u) << "the request still waits";
    EXPECT_TRUE(fDelegate->received().empty());

    // A proper reply after all the garbage shows that the service goes on working and the request
    // was left intact.
    fChannel->deliver(test::launchAppReply(sent.requestId));
    EXPECT_TRUE(launch.get());

    const auto log = fLog.text();
    EXPECT_THAT(log, HasSubstr("Received message could not be processed: QuaselDataChannelService "
                               "onReceivedCustomChannelMessage had error: Received server message type is nil"));
    EXPECT_THAT(log, HasSubstr("Received message could not be processed: QuaselDataChannelService "
                               "handleServerMessage has LaunchAppMessage nil"));
}

TEST_F(QuaselDataChannelServiceTimeoutTests, ReplyWithAnUnknownRequestIdWakesNobody) {
    auto window = start([&] { return fService.switchWindowAsync({}); });
    const auto sent = fChannel->nextSent();
    // Right kind of reply, wrong id: the waiting request must not take it and runs into its 200 ms
    // timeout.
    fChannel->deliver(test::switchWindowReply("00000000-0000-0000-0000-000000000000"));
    EXPECT_EQ(errorOf([&] { window.get(); }), "QuaselDataChannelService sendMessageAndWaitForResponse had error: "
                                              "Could not received server response since request TimeOut");
    EXPECT_THAT(fLog.text(),
                HasSubstr("No WaitEvent for requestId: 00000000-0000-0000-0000-000000000000 found to be signaled"));
}

// The request id of a reply is the instance's text: logged, it stays inside its own line and within bounds.
TEST_F(QuaselDataChannelServiceTimeoutTests, ARequestIdFromTheInstanceCannotForgeOrFloodLogLines) {
    // A line break followed by text in the form of a log line; written out as it is, the second
    // half would look like an entry of its own.
    const std::string forged = "x\n2026-01-01 00:00:00.000 [Severe] [main] [Forged.cpp:1] forged > forged line";
    // 4 MiB of a single letter, all of it in the request id.
    const std::string flood(4 * 1024 * 1024, 'f');
    fChannel->deliver(test::switchWindowReply(forged));
    fChannel->deliver(test::switchWindowReply(flood));

    const auto log = fLog.text();
    // The line break comes out as a backslash and an n, so the text stays within one line.
    EXPECT_THAT(log, HasSubstr("No WaitEvent for requestId: x\\n2026-01-01 00:00:00.000 [Severe]"));
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // Every line of the log is checked, since a forged line could appear anywhere. The bound
        // of 9 KiB, or 9216 characters, can only hold if the 4 MiB id is cut.
        EXPECT_FALSE(line.starts_with("2026-01-01")) << line;
        EXPECT_LT(line.size(), 9u * 1024u) << line.substr(0, 200);
    }
}

TEST_F(QuaselDataChannelServiceTimeoutTests, OnlyTheDataChannelIsDecoded) {
    auto launch = start([&] { return fService.launchAppAsync({}); });
    const auto sent = fChannel->nextSent();
    // Namespace and name both have to match: the right id is delivered once with a wrong name and
    // once with a wrong namespace, and neither copy may answer the request.
    fChannel->deliver(test::launchAppReply(sent.requestId), "quasel", "OtherChannel");
    fChannel->deliver(test::launchAppReply(sent.requestId), "other", "QuaselMessageChannel");
    fChannel->deliver(test::logonFormNotification(), "other", "QuaselMessageChannel");
    // The request ends by timeout, which shows that none of the deliveries reached it.
    EXPECT_THROW(launch.get(), ServiceError);
    EXPECT_TRUE(fDelegate->received().empty());
}

// A reply that carries the request id but not the operation's message is no error.
TEST_F(QuaselDataChannelServiceTests, ReplyWithoutTheOperationsMessageGivesNone) {
    auto launch = start([&] { return fService.launchAppAsync({}); });
    const auto sent = fChannel->nextSent();
    // The id matches, so the request stops waiting, but a switch-window body holds nothing for a
    // launch. The caller gets an empty optional and not an exception.
    fChannel->deliver(test::switchWindowReply(sent.requestId));
    EXPECT_EQ(launch.get(), std::nullopt);
}

TEST_F(QuaselDataChannelServiceTests, NotificationsReachTheDelegateWholeEvenAfterReset) {
    fChannel->deliver(test::logonFormNotification());
    // Reset clears only the sender; the delegate stays, so the second notification arrives like
    // the first.
    fService.reset();
    fChannel->deliver(test::logonFormNotification());

    const auto received = fDelegate->received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], test::logonFormNotification());
    // The delegate gets the user names in full, while the log line below gives only their number.
    EXPECT_EQ(received[0].requestDisplayLogonFormMessage.userNames, (std::vector<std::string>{"alice", "bob"}));
    EXPECT_THAT(fLog.text(), HasSubstr("Received RequestDisplayLogonFormMessage notification message with description: "
                                       "RequestDisplayLogonFormMessage(userNames: 2 user names, "
                                       "passwordLogonEnabled: true, smartCardLogonEnabled: nil)"));
}

TEST_F(QuaselDataChannelServiceTests, NotificationsWithoutADelegateAreLoggedAndDropped) {
    // Never configured, so it has no delegate at all, the first of the two ways to lack one.
    QuaselDataChannelService unconfigured;
    test::LoopbackChannel channel(unconfigured);
    channel.deliver(test::logonFormNotification());

    auto gone = std::make_shared<RecordingDelegate>();
    fService.configure(fChannel, gone);
    // Drops the only strong reference. The service does not keep the delegate alive, so it must
    // notice that this one is gone and log it as it does a missing one.
    gone.reset();
    fChannel->deliver(test::logonFormNotification());

    // With a live delegate again, a notification that has a type but no body is still not passed
    // on.
    quasel::ServerMessage withoutField;
    withoutField.__set_messageType(quasel::ServerMessageType::LogonResult);
    fService.configure(fChannel, fDelegate);
    fChannel->deliver(withoutField);
    EXPECT_TRUE(fDelegate->received().empty());

    const auto log = fLog.text();
    const std::string noDelegate = "Received message could not be processed: QuaselDataChannelService "
                                   "raiseResponseRecievedEvent has dataChannelNotificationDelegate nil";
    // The message has to appear twice, once for the service that was never configured and once for
    // the delegate that has expired.
    const auto first = log.find(noDelegate);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(noDelegate, first + 1), std::string::npos) << "the expired delegate too";
    EXPECT_THAT(log, HasSubstr("QuaselDataChannelService handleServerMessage has LogonResultMessage nil"));
}

TEST_F(QuaselDataChannelServiceTests, SmartCardLogonIsAnsweredByALogonReply) {
    auto logon = start([&] { return fService.smartCardLogonAsync({}); });
    const auto sent = fChannel->nextSent();
    // The request and its reply differ in type: a SmartCardLogon goes out and an ordinary Logon
    // message comes back, matched by the id alone.
    EXPECT_EQ(sent.messageType, quasel::ClientMessageType::SmartCardLogon);
    // The request is empty, so only the isset flag can show that it was carried.
    EXPECT_TRUE(sent.__isset.smartCardLogonRequest);
    fChannel->deliver(test::logonReply(sent.requestId, true));
    const auto reply = logon.get();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->requestId, sent.requestId);
    EXPECT_TRUE(reply->logonResult.success);
}

TEST_F(QuaselDataChannelServiceTests, PasswordsNeverReachTheLog) {
    auto logon = start([&] {
        quasel::LogonRequest request;
        request.username = "alice";
        request.password = "S3cret-Passw0rd";
        return fService.logonAsync(request);
    });
    const auto sent = fChannel->nextSent();
    // The password must reach the instance unchanged; it is only the log that has to leave it out.
    EXPECT_EQ(sent.logonReq.password, "S3cret-Passw0rd");
    fChannel->deliver(test::logonReply(sent.requestId, false));
    const auto reply = logon.get();
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->logonResult.success);

    const auto log = fLog.text();
    // A sent message is logged by type and id, which is enough to follow an exchange without its
    // contents.
    EXPECT_THAT(log, HasSubstr("Sending Message (messageType: Logon, requestId: " + sent.requestId + ")"));
    EXPECT_THAT(log, Not(HasSubstr("S3cret-Passw0rd")));
}

TEST_F(QuaselDataChannelServiceTests, EveryExchangeIsCountedUnderItsMessageType) {
    fChannel->onSend(
        [&](const quasel::ClientMessage& sent) { fChannel->deliver(test::launchAppReply(sent.requestId)); });
    fService.launchAppAsync({});
    // From here on sends are refused before the handler is reached, so the launch reply set up
    // above is not delivered for the logon.
    fChannel->failSends("sendCustomChannelMessage returned false");
    EXPECT_THROW(fService.logonAsync({}), ServiceError);
    fService.reset();
    EXPECT_THROW(fService.switchUserAsync({}), ServiceError);

    // Each exchange publishes a pair: success=1 with error=0, or success=0 with error=1. The
    // switch-user call finds no sender and adds nothing.
    EXPECT_EQ(metrics(),
              (std::vector<std::string>{"QuaselDataChannel.LaunchApp.success=1", "QuaselDataChannel.LaunchApp.error=0",
                                        "QuaselDataChannel.Logon.success=0", "QuaselDataChannel.Logon.error=1"}))
        << "a request without a sender is not counted";
    // The duration is published ahead of the pair, but metrics() filters it out, so it is checked
    // on the raw list.
    EXPECT_EQ(fMetrics->published().front().metricName, "QuaselDataChannel.LaunchApp.time");
}

// The request's metrics are queued: a publisher that does not move holds up no request, and once it moves the
// metrics of every request arrive in the order they were taken.
TEST_F(QuaselDataChannelServiceTests, AStalledMetricPublisherHoldsUpNoRequest) {
    const auto stalled = std::make_shared<test::GatedPublisher>();
    const auto queue = std::make_shared<QueuedMetricPublisher>(stalled);
    Metrics::bootstrap(std::make_shared<MetricService>(
        std::make_shared<test::FixedDimensionProvider>(WatchtrelClientTypes::Dimensions{}), queue));
    // The reply must fit the request, because a body of the other kind would give an empty result
    // and fail the check on the second request.
    fChannel->onSend([&](const quasel::ClientMessage& sent) {
        fChannel->deliver(sent.messageType == quasel::ClientMessageType::LaunchApp
                              ? test::launchAppReply(sent.requestId)
                              : test::switchWindowReply(sent.requestId));
    });

    auto requests = start([&] {
        fService.launchAppAsync({});
        // Waits until the first metric has arrived at the stalled publisher, so the second request
        // really runs while the publisher is held.
        stalled->waitForArrivals(1);
        return fService.switchWindowAsync({});
    });
    // Waits with a limit before calling get, so a request held up by the publisher is reported as
    // such and does not just block the test.
    ASSERT_EQ(requests.wait_for(10s), std::future_status::ready) << "a request waited for the metric publisher";
    EXPECT_TRUE(requests.get());

    // The publisher has to be opened before waiting for the queue, which cannot empty while it is
    // held.
    stalled->open();
    // Without this wait the list below could be read while metrics are still on their way.
    queue->waitUntilPublished();
    std::vector<std::string> names;
    for (const auto& datum : stalled->published()) {
        names.push_back(datum.metricName.value_or(""));
    }
    // Three metrics per request, in the order time, success, error, with those of the launch
    // wholly before those of the window switch.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "QuaselDataChannel.LaunchApp.time", "QuaselDataChannel.LaunchApp.success",
                         "QuaselDataChannel.LaunchApp.error", "QuaselDataChannel.SwitchWindow.time",
                         "QuaselDataChannel.SwitchWindow.success", "QuaselDataChannel.SwitchWindow.error"}));
}

TEST_F(QuaselDataChannelServiceTests, StorageCredentialsAreAlsoCountedByStorageType) {
    fChannel->onSend(
        [&](const quasel::ClientMessage& sent) { fChannel->deliver(test::storageCredentialsReply(sent.requestId)); });
    quasel::SetStorageOAuthCredentialsRequest request;
    request.storageType = quasel::StorageType::BusinessCloudDrive;
    EXPECT_TRUE(fService.setStorageOAuthCredentialsAsync(request));
    // The next request fails for want of a sender, which sets the two counts apart: the message
    // type gets no second pair, but the storage type does.
    fService.reset();
    EXPECT_THROW(fService.setStorageOAuthCredentialsAsync(request), ServiceError);

    // Read in pairs: the successful call counts under the message type and under the storage type,
    // and the failed one only under the storage type, as success=0 and error=1.
    EXPECT_EQ(metrics(), (std::vector<std::string>{
                             "QuaselDataChannel.SetStorageOAuthCredentials.success=1",
                             "QuaselDataChannel.SetStorageOAuthCredentials.error=0",
                             "QuaselDataChannel.SetStorageOAuthCredentials.BusinessCloudDrive.success=1",
                             "QuaselDataChannel.SetStorageOAuthCredentials.BusinessCloudDrive.error=0",
                             "QuaselDataChannel.SetStorageOAuthCredentials.BusinessCloudDrive.success=0",
                             "QuaselDataChannel.SetStorageOAuthCredentials.BusinessCloudDrive.error=1",
                         }));
}

} // namespace
} // namespace skyloom
