#include "MirelClientViewerLib/Support/ScriptedAdapterFactory.h"
#include "MirelClientViewerLib/Viewer/ViewerManagerFixture.h"

#include "TestSupport/LoopbackHttpsServer.h"
#include "Threading/MainThread.h"

#include <QPointer>
#include <QSignalSpy>

#include <atomic>
#include <future>

namespace skyloom::test {
namespace {

using ::testing::_;
using ::testing::AtLeast;
using ::testing::AtMost;
using ::testing::InSequence;
using ::testing::SaveArg;

using Instance = simulator::StreamingInstanceServer;
using LeaveAnswer = std::function<void(ViewerLeaveSessionChoice)>;

// The popup's answer to the end-session question, given at once.
auto answerConfirmation(bool yes) {
    return [yes](const std::string&, const std::string&, const std::function<void(bool)>& answered) {
        answered(yes);
    };
}
using ViewerSessionLifeCycle = ViewerManagerFixture;

std::ptrdiff_t firstIndexOf(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) - keys.begin();
}

TEST_F(ViewerSessionLifeCycle, AStartConnectsStreamsAndShowsTheFirstLayoutInTheMainWindow) {
    std::shared_ptr<const ViewerConnectEvent> connected;
    {
        InSequence order;
        EXPECT_CALL(*delegate, onViewerStarted());
        EXPECT_CALL(*delegate, onProtocolConnected(_)).WillOnce(SaveArg<0>(&connected));
        EXPECT_CALL(*delegate, onStreamingStarted());
    }
    EXPECT_CALL(*delegate, onDisplayChannelReady());
    EXPECT_CALL(*delegate, onDisplayResolutionChangeUpdated(_)).Times(AtLeast(1));

    startStreaming();

    ASSERT_TRUE(connected);
    EXPECT_TRUE(connected->succeed());
    EXPECT_FALSE(connected->isFallback());
    EXPECT_EQ(connected->errorMessage(), "");
    const auto keys = translatedKeys();
    EXPECT_LT(firstIndexOf(keys, "TransitionTextConnecting"), firstIndexOf(keys, "TransitionTextConnected"));
    ASSERT_LT(firstIndexOf(keys, "TransitionTextConnected"), std::ptrdiff_t(keys.size()));

    const auto main = mainWindow();
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->isVisible());
    ASSERT_TRUE(main->getReceivedDisplayHead());
    EXPECT_EQ(harness.headShownBy(main->getStreamingView()), 0);
    EXPECT_EQ(layoutManager->windowControllers().size(), 1u);
}

// The adapter asks for a layout as it connects and the viewer asks again as its start goes on; the first streaming
// mode is the one in force. The instance draws the picture whole once all the same: the second answer is mapped onto
// the window as the first was and the mode is not sent again, since either would have the instance start the head
// over. A last request's answer tells that the instance has read everything the start sent.
TEST_F(ViewerSessionLifeCycle, AStartHasTheInstanceDrawItsPictureWholeOnce) {
    QSignalSpy startedOver(&harness.server(), &Instance::headsStartedOver);
    QSignalSpy answered(&harness.server(), &Instance::layoutAnswered);
    auto config = configuration();
    config->viewerUserSettings->DisplayStreamingMode = "BestQuality";
    startStreaming(config);
    ASSERT_TRUE(waitUntil([&] {
        return log.count("ZENTRA Protocol Layout Received") == 2 &&
               log.count("Setting display mode for streaming session to: Best quality") == 1;
    }));
    ASSERT_EQ(answered.size(), 2);
    viewer->getProtocolAdapter()->requestNewLayout(false);
    ASSERT_TRUE(waitUntil([&] { return answered.size() == 3; }));
    EXPECT_EQ(startedOver.size(), 1);
}

TEST_F(ViewerSessionLifeCycle, TheClientInfoBecomesTheAdapterConfigurationAndShortcutMap) {
    struct Row {
        std::string transport;
        ProtocolTransportSelection expected;
    };
    const std::vector<Row> rows{{" TCP ", ProtocolTransportSelection::TCP},
                                {"tcp\n", ProtocolTransportSelection::TCP},
                                {"udp", ProtocolTransportSelection::UDP},
                                {"", ProtocolTransportSelection::UDP}};
    for (const auto& row : rows) {
        auto client = clientInfo(row.transport);
        client->shortcutKeys = {{ViewerShortcutType::ControlAlt, ViewerShortcutKey::Enter},
                                {ViewerShortcutType::ControlAlt, ViewerShortcutKey::F12},
                                {ViewerShortcutType::ControlShift, ViewerShortcutKey::F8}};
        ASSERT_TRUE(start(client).success) << "transport '" << row.transport << "'";
        const auto configuration = adapterFactory->configurations().back();
        EXPECT_EQ(configuration->transportSelection, row.expected) << "transport '" << row.transport << "'";
        EXPECT_EQ(configuration->webUrlPath, AdapterHarness::kPath);
        EXPECT_EQ(configuration->sessionTarget->sessionId, AdapterHarness::kSessionId);
        ASSERT_EQ(configuration->customChannels.size(), 1u);
        EXPECT_EQ(configuration->customChannels[0]->getName(), "QuaselMessageChannel");
        const ProtocolShortcutsMap expected{{ProtocolShortcutType::ControlAlt, {"Enter", "F12"}},
                                            {ProtocolShortcutType::ControlShift, {"F8"}}};
        EXPECT_EQ(adapterFactory->shortcuts().back(), expected);
    }
}

TEST_F(ViewerSessionLifeCycle, StopClosesTheSessionReportsItAndForgetsTheConfiguration) {
    startStreaming();
    const auto adapter = viewer->getProtocolAdapter();
    {
        InSequence order;
        EXPECT_CALL(*delegate, onStreamingStopped(false, true));
        EXPECT_CALL(*delegate, onViewerStopped());
    }
    EXPECT_TRUE(viewer->stop(true).success);

    EXPECT_EQ(viewer->getViewerConfiguration(), nullptr);
    EXPECT_EQ(viewer->getProtocolAdapter(), adapter);
    EXPECT_TRUE(waitUntil([&] { return adapter->state() == ProtocolState::disconnected; }));
    EXPECT_TRUE(waitUntil([&] { return layoutManager->windowControllers().empty(); }));
}

TEST_F(ViewerSessionLifeCycle, EndingTheSessionAsksFirstAndADeclineChangesNothing) {
    const auto config = configuration();
    startStreaming(config);
    EXPECT_CALL(*popup, showConfirmAlert("End Session", ::testing::HasSubstr("Do you want to end your session?"), _))
        .WillOnce(answerConfirmation(false))
        .WillOnce(answerConfirmation(true));
    EXPECT_CALL(*delegate, onStreamingStopped(_, _)).Times(0);
    EXPECT_TRUE(viewer->stopAndEndSession(false).success);
    EXPECT_EQ(viewer->getViewerConfiguration(), config);
    EXPECT_EQ(viewer->getProtocolAdapter()->state(), ProtocolState::streaming);
    ::testing::Mock::VerifyAndClearExpectations(delegate.get());

    EXPECT_CALL(*delegate, onStreamingStopped(true, false));
    EXPECT_CALL(*delegate, onViewerStopped());
    EXPECT_TRUE(viewer->stopAndEndSession(false).success);
    EXPECT_EQ(viewer->getViewerConfiguration(), nullptr);
}

TEST_F(ViewerSessionLifeCycle, CustomChannelMessagesTravelBothWaysOnlyWithAnAdapter) {
    const auto before = viewer->sendCustomChannelMessage({"quasel", "QuaselMessageChannel"}, "hello");
    EXPECT_FALSE(before.success);
    EXPECT_EQ(before.errorMessage, "protocolAdapter is nil");

    EXPECT_CALL(*delegate, onCustomChannelOpened(::testing::Field(&ViewerCustomChannel::name, "QuaselMessageChannel")));
    std::promise<std::string> received;
    EXPECT_CALL(*delegate, onReceivedCustomChannelMessage(_, _))
        .WillOnce([&](const ViewerCustomChannel& channel, const std::string& data) {
            received.set_value(channel.description() + " " + data);
        });
    QSignalSpy sent(&harness.server(), &simulator::StreamingInstanceServer::channelMessageReceived);
    startStreaming();
    ASSERT_TRUE(waitUntil([&] {
        return harness.server().sendChannelMessage("quasel", "QuaselMessageChannel", "from the instance") == 1;
    }));
    auto answer = received.get_future();
    ASSERT_TRUE(waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), "quasel.QuaselMessageChannel from the instance");

    EXPECT_TRUE(viewer->sendCustomChannelMessage({"quasel", "QuaselMessageChannel"}, "from the viewer").success);
    ASSERT_TRUE(waitUntil([&] { return sent.size() == 1; }));
    EXPECT_EQ(sent.first().at(2).toByteArray(), "from the viewer");
}

TEST_F(ViewerSessionLifeCycle, ASecondStartWhileOneRunsFailsAndLeavesTheFirstAlone) {
    harness.server().holdGreetings(true);
    QSignalSpy introduced(&harness.server(), &simulator::StreamingInstanceServer::helloReceived);
    const auto firstConfig = configuration();
    EXPECT_CALL(*delegate, onViewerStarted()).Times(1);
    auto first = startAsync(clientInfo(), firstConfig, false);
    ASSERT_TRUE(waitUntil([&] { return introduced.size() == 1; }));

    const auto second = start(clientInfo(), configuration());
    EXPECT_FALSE(second.success);
    EXPECT_EQ(second.errorMessage, "A session start is already in progress");
    EXPECT_EQ(viewer->getViewerConfiguration(), firstConfig);
    EXPECT_EQ(adapterFactory->adapterCount(), 1u);

    // The instance vanishes: the first start ends on its own, with its own failure.
    harness.server().shutdown();
    ASSERT_TRUE(waitUntil([&] { return first.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
    EXPECT_FALSE(first.get().success);
}

TEST_F(ViewerSessionLifeCycle, AStartWithoutDelegateFailsWithAnInformationCard) {
    viewer->setMirelViewerDelegate({});
    std::shared_ptr<const ViewerInfoJobItem> card;
    EXPECT_CALL(*notifications, addInfoJob(_)).WillOnce(SaveArg<0>(&card));
    const auto result = start(clientInfo());
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errorMessage, std::nullopt);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title(), "Unexpected error occurred");
    EXPECT_EQ(card->message(), "An Unexpected error has happened");
    EXPECT_EQ(viewer->getViewerConfiguration(), nullptr);
    EXPECT_EQ(adapterFactory->adapterCount(), 0u);
}

// A failed start names the failures the user can act on: a session the instance refused (its sign-in is no longer
// valid, trying again cannot help) and an instance that cannot be reached; others carry no message.
TEST_F(ViewerSessionLifeCycle, AFailedConnectFailsTheStartAndStopsTheViewer) {
    const struct {
        qint64 code;
        std::optional<std::string> named;
    } cases[] = {
        {5, std::nullopt},
        {4, "SessionRefusedByInstance"},
        {2, "InstanceUnreachable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        harness.server().failNextConnects(2, c.code, "refused");
        EXPECT_CALL(*delegate, onProtocolConnectFailed(_)).Times(1);
        EXPECT_CALL(*delegate, onViewerStopped()).Times(1);
        EXPECT_CALL(*notifications, addInfoJob(_)).Times(1);
        const auto result = start(clientInfo());
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.errorMessage, c.named);
        EXPECT_EQ(viewer->getViewerConfiguration(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return layoutManager->windowControllers().empty(); }));
        testing::Mock::VerifyAndClearExpectations(delegate.get());
        testing::Mock::VerifyAndClearExpectations(notifications.get());
    }
}

// A gateway in front of the instance that answers the connection with an error status was reached over the network,
// so the failure is named apart from an instance nobody answers for.
TEST_F(ViewerSessionLifeCycle, AnErrorStatusInsteadOfTheConnectionIsNotCalledUnreachable) {
    LoopbackHttpsServer gateway;
    int closedPort = 0;
    {
        LoopbackHttpsServer gone;
        closedPort = gone.port();
    }
    const struct {
        int status;
        std::optional<std::string> named;
    } cases[] = {
        {502, "InstanceAnsweredWithError"},
        {503, "InstanceAnsweredWithError"},
        {404, "InstanceAnsweredWithError"},
        {0, "InstanceUnreachable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status);
        gateway.answer(c.status, "<html><body>Bad Gateway</body></html>", {{"Content-Type", "text/html"}});
        auto client = clientInfo();
        client->webPort = c.status != 0 ? gateway.port() : closedPort;
        EXPECT_CALL(*delegate, onProtocolConnectFailed(_)).Times(1);
        EXPECT_CALL(*notifications, addInfoJob(_)).Times(1);
        const auto result = start(client);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.errorMessage, c.named);
        testing::Mock::VerifyAndClearExpectations(delegate.get());
        testing::Mock::VerifyAndClearExpectations(notifications.get());
    }
}

// A worker sending on a custom channel may still hold the adapter when a new session start replaces it: the adapter,
// whose parts belong to the main thread, is let go of there all the same.
TEST_F(ViewerSessionLifeCycle, AnAdapterAWorkerHeldLastIsReleasedOnTheMainThread) {
    const auto scripted = std::make_shared<ScriptedAdapterFactory>();
    useAdapterFactory(scripted);
    ASSERT_TRUE(start(clientInfo()).success);
    std::promise<void> entered;
    std::promise<void> release;
    const auto released = release.get_future().share();
    std::atomic<bool> destroyed{false};
    std::atomic<bool> destroyedOnMainThread{false};
    {
        const auto first = scripted->adapter(0);
        ASSERT_TRUE(first);
        first->onDestroyed = [&] {
            destroyedOnMainThread = isMainThread();
            destroyed = true;
        };
        ON_CALL(*first, sendCustomChannelMessage(_, _, _)).WillByDefault([&](const auto&, const auto&, const auto&) {
            entered.set_value();
            released.wait();
            return true;
        });
    }
    auto sending = std::async(std::launch::async, [&] {
        return viewer->sendCustomChannelMessage(ViewerCustomChannel{"quasel", "QuaselMessageChannel"}, "ping");
    });
    entered.get_future().wait();

    ASSERT_TRUE(start(clientInfo()).success);
    ASSERT_EQ(scripted->adapterCount(), 2u);
    release.set_value();
    EXPECT_TRUE(sending.get().success);
    EXPECT_TRUE(waitUntil([&] { return destroyed.load(); }));
    EXPECT_TRUE(destroyedOnMainThread);
}

// The main thread never waits for a start: it gets success at once while the start goes on, and a start that fails
// before connecting gives its failure there and then.
TEST_F(ViewerSessionLifeCycle, AStartOnTheMainThreadReturnsAtOnceAndTheSessionStillStarts) {
    EXPECT_TRUE(viewer->start(clientInfo(), configuration(), false).success);
    EXPECT_TRUE(waitUntilStreaming());
    viewer->stop(false);

    viewer->setMirelViewerDelegate(std::weak_ptr<MirelViewerDelegate>());
    EXPECT_FALSE(viewer->start(clientInfo(), configuration(), false).success);
}

// Disconnecting closes the windows and the connection; ending the session asks first. Neither forgets the session:
// the application decides what follows.
TEST_F(ViewerSessionLifeCycle, DisconnectingEndsTheStreamAndEndingTheSessionAsksFirst) {
    struct Row {
        const char* what;
        bool endSession;
        bool confirmed;
        bool stops;
    };
    const Row rows[] = {
        {"disconnect", false, false, true},
        {"end, declined", true, false, false},
        {"end, confirmed", true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto config = configuration();
        startStreaming(config);
        if (row.endSession) {
            EXPECT_CALL(*popup, showConfirmAlert(_, _, _)).WillOnce(answerConfirmation(row.confirmed));
        } else {
            EXPECT_CALL(*popup, showConfirmAlert(_, _, _)).Times(0);
        }
        EXPECT_CALL(*delegate, onStreamingStopped(row.endSession, true)).Times(row.stops ? 1 : 0);
        EXPECT_CALL(*delegate, onViewerStopped()).Times(0);
        viewer->disconnectSession(row.endSession, true);
        if (row.stops) {
            EXPECT_TRUE(waitUntil([&] { return harness.server().establishedSessionCount() == 0; }));
            EXPECT_TRUE(layoutManager->windowControllers().empty());
        } else {
            EXPECT_EQ(viewer->getProtocolAdapter()->state(), ProtocolState::streaming);
            EXPECT_TRUE(mainWindow() && mainWindow()->isVisible());
        }
        EXPECT_EQ(viewer->getViewerConfiguration(), config);
        ::testing::Mock::VerifyAndClearExpectations(delegate.get());
        ::testing::Mock::VerifyAndClearExpectations(popup.get());
        viewer->stop(false);
    }
}

// The user closing the session's main window is asked first, and the close waits for the answer. Cancel keeps the
// window and the stream; Disconnect closes it and leaves the session running on the service; End session ends it as
// well.
TEST_F(ViewerSessionLifeCycle, ClosingTheMainWindowAsksFirstAndFollowsTheAnswer) {
    struct Row {
        const char* what;
        ViewerLeaveSessionChoice answer;
        bool closes;
        bool endsSession;
    };
    const Row rows[] = {
        {"cancel", ViewerLeaveSessionChoice::cancel, false, false},
        {"disconnect", ViewerLeaveSessionChoice::disconnect, true, false},
        {"end session", ViewerLeaveSessionChoice::endSession, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        startStreaming();
        LeaveAnswer answer;
        EXPECT_CALL(*popup, askLeaveSession(_, _, _)).WillOnce(SaveArg<2>(&answer));
        EXPECT_CALL(*delegate, onStreamingStopped(row.endsSession, true)).Times(row.closes ? 1 : 0);
        const QPointer<QWidget> window = mainWindow()->window();
        // As the window manager's close button does: a close event the viewer did not start.
        EXPECT_FALSE(window->close());
        ASSERT_TRUE(answer);
        EXPECT_TRUE(window->isVisible());
        answer(row.answer);
        if (row.closes) {
            EXPECT_TRUE(waitUntil([&] {
                return harness.server().establishedSessionCount() == 0 && layoutManager->windowControllers().empty();
            }));
            EXPECT_TRUE(window.isNull() || !window->isVisible());
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(window && window->isVisible());
            EXPECT_EQ(viewer->getProtocolAdapter()->state(), ProtocolState::streaming);
            EXPECT_EQ(harness.server().establishedSessionCount(), 1);
        }
        ::testing::Mock::VerifyAndClearExpectations(delegate.get());
        ::testing::Mock::VerifyAndClearExpectations(popup.get());
        viewer->stop(false);
        ASSERT_TRUE(waitUntil([&] { return harness.server().establishedSessionCount() == 0; }));
    }
}

// The user's close asks whether to leave the session, and while the question is open the instance ends the session
// for a reason that closes every window (a server error, without automatic reconnection). The session's end closes
// the question, which hears that no session is left, and the window, whose own close was not left under way.
TEST_F(ViewerSessionLifeCycle, ASessionEndingWhileItsLeaveQuestionIsOpenClosesTheQuestionAndTheWindow) {
    constexpr std::uint32_t kInternalServerError = 3;
    auto config = configuration();
    config->viewerFeatureConfiguration->autoReconnectFeature = false;
    startStreaming(config);
    LeaveAnswer answer;
    EXPECT_CALL(*popup, askLeaveSession(_, _, _)).WillOnce(SaveArg<2>(&answer));
    EXPECT_CALL(*popup, closeQuestion()).Times(AtLeast(1)).WillRepeatedly([&] {
        if (auto open = std::exchange(answer, nullptr)) {
            open(ViewerLeaveSessionChoice::noSession);
        }
    });
    // The session's own end is the one stop; the question adds none.
    EXPECT_CALL(*delegate, onStreamingStopped(false, _)).Times(AtMost(1));
    EXPECT_CALL(*delegate, onStreamingStopped(true, _)).Times(0);
    const QPointer<QWidget> window = mainWindow()->window();
    EXPECT_FALSE(window->close());

    harness.server().disconnectSessions(kInternalServerError);

    EXPECT_TRUE(waitUntil([&] { return layoutManager->windowControllers().empty(); }));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_FALSE(answer) << "the question was closed";
    ::testing::Mock::VerifyAndClearExpectations(delegate.get());
    ::testing::Mock::VerifyAndClearExpectations(popup.get());
}

} // namespace
} // namespace skyloom::test
