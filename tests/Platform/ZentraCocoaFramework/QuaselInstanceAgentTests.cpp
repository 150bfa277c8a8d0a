/*
 * Tests the simulated instance's agent over a client connection, and then the console that steers
 * the instance. A request is built by one of the helpers, encoded with Thrift and sent on the
 * agent's custom channel; the reply comes back through the channel's message handler into an
 * inbox, from which the test thread takes and decodes it. Replies are taken in order of arrival
 * and not looked up by request id, so each test has to take every message it causes before it asks
 * for the next. The fixture connects and waits for the channel to open before a test body starts.
 */
#include "LoopbackInstance.h"

#include "QuaselInstanceAgent.h"
#include "QuaselThriftCodec.h"
#include "StreamingInstanceConsole.h"
#include "ZentraCocoaClient.h"

#include <gtest/gtest.h>

#include <deque>

namespace skyloom::test {
namespace {

using simulator::QuaselInstanceAgent;
using simulator::QuaselThriftCodec;

// The cases below lean on these values: an application missing from this list cannot be launched,
// and a logon succeeds with this pair of name and password.
simulator::QuaselAgentSettings agentSettings() {
    simulator::QuaselAgentSettings settings;
    settings.applications = {"editor-app", "sheet-app"};
    settings.logonUsername = "fleet-user";
    settings.logonPassword = "fleet-password";
    return settings;
}

// The generated __set_ methods also mark an optional field as present. A plain assignment would
// leave that mark unset, and Thrift would then leave the field out when writing the message.
quasel::ClientMessage request(quasel::ClientMessageType::type type, const std::string& requestId) {
    quasel::ClientMessage message;
    message.__set_messageType(type);
    message.__set_requestId(requestId);
    return message;
}

quasel::ClientMessage launch(const std::string& requestId, const std::string& appId) {
    auto message = request(quasel::ClientMessageType::LaunchApp, requestId);
    quasel::LaunchAppRequest launchRequest;
    launchRequest.__set_appId(appId);
    message.__set_launchAppReq(launchRequest);
    return message;
}

// The user name is always the one the agent knows, so a refused logon built here comes down to the
// password.
quasel::ClientMessage logon(const std::string& requestId, const std::string& password) {
    auto message = request(quasel::ClientMessageType::Logon, requestId);
    quasel::LogonRequest logonRequest;
    logonRequest.__set_username("fleet-user");
    logonRequest.__set_password(password);
    message.__set_logonReq(logonRequest);
    return message;
}

// The window handle is the same in every request, so two switches to one application differ in
// nothing but their id and in what the agent has done in between.
quasel::ClientMessage switchWindow(const std::string& requestId, const std::string& appId) {
    auto message = request(quasel::ClientMessageType::SwitchWindow, requestId);
    quasel::SwitchWindowRequest switchRequest;
    switchRequest.__set_windowHandle(4711);
    switchRequest.__set_applicationId(appId);
    message.__set_switchWindowReq(switchRequest);
    return message;
}

// The time zone is fixed to one the agent supports, which leaves the locale as the reason for a
// refusal.
quasel::ClientMessage setRegional(const std::string& requestId, const std::string& locale) {
    auto message = request(quasel::ClientMessageType::SetRegionalSettings, requestId);
    quasel::RegionalSettings settings;
    settings.__set_locale(locale);
    settings.__set_timezone("Europe/Berlin");
    quasel::SetRegionalSettingsRequest setRequest;
    setRequest.__set_regionalSettings(settings);
    message.__set_setRegionalSettingsRequest(setRequest);
    return message;
}

// A client connected to an instance with the agent, talking on the data channel.
class QuaselAgentOverTheConnection : public testing::Test {
protected:
    // Agent and channel are set before the connect, so both are in place when the session starts.
    // A failed assertion here keeps the test body from running.
    void SetUp() override {
        instance.server().setAgent(agent);
        auto channel = std::make_shared<zentra::ZentraCocoaCustomChannel>();
        channel->setNamespace(QuaselInstanceAgent::kChannelNamespace);
        channel->setName(QuaselInstanceAgent::kChannelName);
        // Status 0 counts as open; any other status, also a later one, turns the flag off again.
        // The handlers share ownership of the inbox, so a late call does not reach into a
        // destroyed fixture.
        channel->setStatusHandler([inbox = inbox](qint32 status) { inbox->open = status == 0; });
        channel->setMessageHandler([inbox = inbox](const QByteArray& bytes) {
            std::lock_guard lock(inbox->mutex);
            inbox->messages.push_back(bytes);
        });
        client = instance.makeClient();
        client->setCustomChannels({channel});
        ASSERT_TRUE(probe.connect(*client));
        // A completed connect does not by itself show that the channel is open, so the status is
        // waited for separately before anything is sent.
        ASSERT_TRUE(waitUntil([&] { return inbox->open.load(); }));
    }

    // Takes the oldest message, waiting for one if the inbox is empty, and gives nothing when none
    // arrives. The lock is released between the wait and the removal; that does no harm, since the
    // handler only adds at the back and the test thread alone removes.
    std::optional<quasel::ServerMessage> nextServerMessage() {
        if (!waitUntil([&] {
                std::lock_guard lock(inbox->mutex);
                return !inbox->messages.empty();
            })) {
            return std::nullopt;
        }
        std::lock_guard lock(inbox->mutex);
        const auto bytes = inbox->messages.front();
        inbox->messages.pop_front();
        return QuaselThriftCodec::decode<quasel::ServerMessage>(bytes);
    }

    // Returns whatever message comes next, without comparing ids. A message left in the inbox
    // would be taken for this reply and shift all later ones by one, which is why the tests check
    // the request id themselves.
    std::optional<quasel::ServerMessage> ask(const quasel::ClientMessage& message) {
        if (!client->sendCustomChannelMessage(QuaselInstanceAgent::kChannelNamespace, QuaselInstanceAgent::kChannelName,
                                              QuaselThriftCodec::encode(message))) {
            return std::nullopt;
        }
        return nextServerMessage();
    }

    // The mutex guards the messages, which the handler adds while the test thread takes them; the
    // open flag is atomic and needs no lock.
    struct Inbox {
        std::mutex mutex;
        std::deque<QByteArray> messages;
        std::atomic<bool> open = false;
    };

    // Members are destroyed in reverse order, so with the instance first the fixture lets go of
    // its client before the server goes away.
    LoopbackInstance instance;
    std::shared_ptr<QuaselInstanceAgent> agent = std::make_shared<QuaselInstanceAgent>(agentSettings());
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    std::shared_ptr<zentra::ZentraCocoaClient> client;
    ConnectProbe probe;
};

TEST_F(QuaselAgentOverTheConnection, AnswersLaunchAndWindowSwitchWithTheRequestId) {
    struct Case {
        quasel::ClientMessage message;
        bool success;
    };
    // The order matters, as one agent answers all four. A-1 and A-4 ask for the same switch: the
    // first is refused, the second succeeds because A-2 has launched the application in the
    // meantime. The refused launch A-3 changes nothing about that.
    const Case cases[] = {
        {switchWindow("A-1", "editor-app"), false}, // nothing launched yet
        {launch("A-2", "editor-app"), true},
        {launch("A-3", "not-published"), false},
        {switchWindow("A-4", "editor-app"), true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.message.requestId);
        const auto reply = ask(testCase.message);
        ASSERT_TRUE(reply);
        // Each kind of reply has its own body in the message, so the presence mark is checked
        // before that body is read; an absent one would show default values.
        if (testCase.message.messageType == quasel::ClientMessageType::LaunchApp) {
            EXPECT_EQ(reply->messageType, quasel::ServerMessageType::LaunchApp);
            ASSERT_TRUE(reply->__isset.launchAppMessage);
            EXPECT_EQ(reply->launchAppMessage.requestId, testCase.message.requestId);
            EXPECT_EQ(reply->launchAppMessage.success, testCase.success);
        } else {
            EXPECT_EQ(reply->messageType, quasel::ServerMessageType::SwitchWindow);
            ASSERT_TRUE(reply->__isset.switchWindowMessage);
            EXPECT_EQ(reply->switchWindowMessage.requestId, testCase.message.requestId);
            EXPECT_EQ(reply->switchWindowMessage.success, testCase.success);
        }
    }
}

TEST_F(QuaselAgentOverTheConnection, AnswersLogonsWithALogonReply) {
    struct Case {
        quasel::ClientMessage message;
        bool success;
    };
    // L-2 lacks just the last letter of the password, so a comparison of beginnings would not
    // pass. L-4 carries no logon body at all, yet is answered with a refusal in the same kind of
    // reply.
    const Case cases[] = {
        {logon("L-1", "fleet-password"), true},
        {logon("L-2", "fleet-passwor"), false},
        {logon("L-3", ""), false},
        {request(quasel::ClientMessageType::SmartCardLogon, "L-4"), false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.message.requestId);
        const auto reply = ask(testCase.message);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->messageType, quasel::ServerMessageType::Logon);
        ASSERT_TRUE(reply->__isset.logonMessage);
        EXPECT_EQ(reply->logonMessage.requestId, testCase.message.requestId);
        EXPECT_EQ(reply->logonMessage.logonResult.success, testCase.success);
    }
}

TEST_F(QuaselAgentOverTheConnection, AnswersSwitchUserAndRegionalSettings) {
    const auto switched = ask(request(quasel::ClientMessageType::SwitchUser, "U-1"));
    // The reply is tested before its field is read, and the assertion ends the test if either is
    // missing, so the lines after it may dereference it.
    ASSERT_TRUE(switched && switched->__isset.switchUserMessage);
    EXPECT_EQ(switched->switchUserMessage.requestId, "U-1");
    EXPECT_TRUE(switched->switchUserMessage.success);

    const auto supported = ask(request(quasel::ClientMessageType::GetSupportedRegionalSettings, "R-1"));
    ASSERT_TRUE(supported && supported->__isset.getSupportedRegionalSettingsMessage);
    const auto& lists = supported->getSupportedRegionalSettingsMessage;
    EXPECT_EQ(lists.requestId, "R-1");
    // The locale and the time zone looked up here are the ones R-3 applies further down.
    EXPECT_EQ(lists.locales.count("de-DE"), 1u);
    EXPECT_EQ(lists.timezones.count("Europe/Berlin"), 1u);
    EXPECT_FALSE(lists.inputMethods.empty());

    const auto refused = ask(setRegional("R-2", "xx-XX"));
    ASSERT_TRUE(refused && refused->__isset.setRegionalSettingsMessage);
    EXPECT_FALSE(refused->setRegionalSettingsMessage.success);
    // The request named a supported time zone, but the unknown locale refuses it as a whole: the
    // reply still reports UTC, not Europe/Berlin.
    EXPECT_EQ(refused->setRegionalSettingsMessage.regionalSettings.timezone, "UTC");

    // Same time zone as in R-2 with a supported locale: now both values are taken over and
    // reported back.
    const auto applied = ask(setRegional("R-3", "de-DE"));
    ASSERT_TRUE(applied && applied->__isset.setRegionalSettingsMessage);
    EXPECT_EQ(applied->setRegionalSettingsMessage.requestId, "R-3");
    EXPECT_TRUE(applied->setRegionalSettingsMessage.success);
    EXPECT_EQ(applied->setRegionalSettingsMessage.regionalSettings.locale, "de-DE");
    EXPECT_EQ(applied->setRegionalSettingsMessage.regionalSettings.timezone, "Europe/Berlin");
}

TEST_F(QuaselAgentOverTheConnection, SendsNotificationsOnCommand) {
    simulator::StreamingInstanceConsole console(instance.server(), *agent);
    EXPECT_EQ(console.execute("notify logonForm"), "notification logonForm sent to 1 sessions");
    // Taking this message also empties the inbox, so that the loop below starts with the first
    // notification it sends itself.
    const auto form = nextServerMessage();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->messageType, quasel::ServerMessageType::RequestDisplayLogonForm);
    ASSERT_TRUE(form->__isset.requestDisplayLogonFormMessage);
    // The name offered in the form is the logon name from the agent's settings.
    EXPECT_EQ(form->requestDisplayLogonFormMessage.userNames, std::vector<std::string>{"fleet-user"});

    for (const auto& kind : QuaselInstanceAgent::notificationKinds()) {
        SCOPED_TRACE(kind.toStdString());
        // Sent through the server without the console. The result is the number of sessions
        // reached, here the fixture's one client.
        ASSERT_EQ(instance.server().sendChannelMessage(QuaselInstanceAgent::kChannelNamespace,
                                                       QuaselInstanceAgent::kChannelName, *agent->notification(kind)),
                  1);
        const auto notification = nextServerMessage();
        ASSERT_TRUE(notification);
        // The kinds differ in their bodies, so what is checked for all of them is that the message
        // decodes and has its type set.
        EXPECT_TRUE(notification->__isset.messageType);
    }
    // A kind that is not listed yields no message, whereas the loop above could dereference each
    // listed one.
    EXPECT_FALSE(agent->notification("no-such-kind"));
}

TEST_F(QuaselAgentOverTheConnection, IgnoresGarbageAndOtherChannels) {
    ASSERT_TRUE(client->sendCustomChannelMessage(QuaselInstanceAgent::kChannelNamespace,
                                                 QuaselInstanceAgent::kChannelName, "not thrift"));
    // The next request is answered first: nothing came back for the garbage.
    const auto reply = ask(request(quasel::ClientMessageType::SwitchUser, "G-1"));
    ASSERT_TRUE(reply && reply->__isset.switchUserMessage);
    EXPECT_EQ(reply->switchUserMessage.requestId, "G-1");

    bool answered = false;
    // The agent is called directly, since the client has set up no channel but the agent's own.
    // The launch names a published application, so the channel's name is the reason it stays
    // unanswered.
    agent->onChannelMessage("other", "pipe", QuaselThriftCodec::encode(launch("O-1", "editor-app")),
                            [&](const QByteArray&) { answered = true; });
    EXPECT_FALSE(answered);
}

TEST(StreamingInstanceConsole, CommandsDriveTheInstance) {
    LoopbackInstance instance;
    QuaselInstanceAgent agent;
    simulator::StreamingInstanceConsole console(instance.server(), agent);
    auto client = instance.makeClient();
    ConnectProbe probe;

    // The command reads as a count, an error code and a message that runs to the end of the line:
    // one connect fails with code 77 and the text "operator says no".
    EXPECT_TRUE(console.execute("fail 1 77 operator says no").startsWith("the next 1"));
    EXPECT_FALSE(probe.connect(*client));
    EXPECT_EQ(probe.lastError()->code(), 77);
    EXPECT_EQ(probe.lastError()->localizedDescription(), "operator says no");

    // The same client connects again without a new command, which shows that the ordered failure
    // was used up by the one attempt.
    ASSERT_TRUE(probe.connect(*client));
    console.execute("disconnect 9");
    ASSERT_TRUE(probe.waitForDisconnections(1));
    EXPECT_EQ(probe.lastReason(), 9u);

    // A dropped connection is no disconnect the instance announced: the client learns of it from the transport.
    ASSERT_TRUE(probe.connect(*client));
    EXPECT_EQ(console.execute("drop"), "connections dropped");
    // The probe counts from its making, so the second disconnection is waited for here. Waiting
    // for one would return at once, with the reason 9 of the earlier disconnect still the last.
    ASSERT_TRUE(probe.waitForDisconnections(2));
    EXPECT_NE(probe.lastReason(), 9u);

    // A number that cannot be read and a command line the console does not take are both answered
    // with the help text.
    EXPECT_EQ(console.execute("disconnect nine"), simulator::StreamingInstanceConsole::help());
    EXPECT_EQ(console.execute("launch rockets"), simulator::StreamingInstanceConsole::help());
}

} // namespace
} // namespace skyloom::test
