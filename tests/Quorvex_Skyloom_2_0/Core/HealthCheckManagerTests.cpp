/*
 * Drives the periodic health check by firing manual timers, first against a scripted portal and
 * then through the real gateway to a loopback HTTPS server. A tick starts a ping off the main
 * thread, and its outcome makes the manager retry, alert its delegate or stop the timer. Timer
 * changes and alerts arrive through the main thread's queue, so tests fire the timer, wait for the
 * shared pool and drain that queue before they look at results. The recording doubles are shared
 * between threads and guard their state with a mutex.
 */
#include "Core/AppMetricDimensionsProvider.h"
#include "Core/HealthCheckManager.h"
#include "Localization/TranslationLabels.h"
#include "Gateway/QuaselPortalApiGatewayFactory.h"
#include "Json/JsonConverterService.h"
#include "Metrics/MetricLogPublisher.h"
#include "Metrics/MetricService.h"
#include "Metrics/Metrics.h"
#include "Quorvex_Skyloom_2_0/Core/CoreTestDoubles.h"
#include "SkyloomMirelClientServices/Support/TrustedTestCa.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/LoopbackHttpsServer.h"
#include "TestSupport/WaitUntil.h"
#include "Threading/WaitingThreadPool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <thread>

namespace skyloom {
namespace {

using test::drainMainThread;
using test::ManualTimerFactory;
using test::waitUntil;

// A portal whose pings answer from a script, optionally holding each ping
// until the test lets it go. Pings beyond the script succeed.
class ScriptedPortal : public IQuaselPortalApiGatewayFactory {
public:
    // Only pingAsync has behaviour here; the other calls return empty results to satisfy the
    // interface.
    class Gateway : public IQuaselPortalApiGateway {
    public:
        explicit Gateway(ScriptedPortal& portal) : fPortal(portal) {}
        std::optional<GetSessionsModel> getSessions() override { return std::nullopt; }
        std::optional<StackModel> getStack() override { return std::nullopt; }
        std::optional<ThemeModel> getTheme() override { return std::nullopt; }
        std::vector<CatalogModel> getCatalogs() override { return {}; }
        std::optional<UserSessionModel> launchUserSession(bool, const std::optional<std::string>&) override {
            return std::nullopt;
        }
        std::optional<EndSessionModel> endUserSessionAsync() override { return std::nullopt; }
        std::optional<UserSessionModel> describeUserSession(const std::string&) override { return std::nullopt; }
        std::optional<RegionalSettingResponseModel>
        setPersistedRegionalSettingsAsync(const RegionalSettingsRequest&) override {
            return std::nullopt;
        }
        PingResult pingAsync() override { return fPortal.ping(); }
        std::optional<GetFeedBackUrlResponseModel> getFeedbackUrl() override { return std::nullopt; }
        std::optional<SendFeedBackModel> sendFeedbackAsync(const SendFeedbackRequest&) override { return std::nullopt; }

    private:
        // A plain reference that doesn't keep the portal alive, so the portal must outlive the
        // gateways it creates.
        ScriptedPortal& fPortal;
    };

    std::shared_ptr<IQuaselPortalApiGateway> create(std::shared_ptr<GatewaySettingsEntity> settings) override {
        std::lock_guard lock(fMutex);
        // Noted once per gateway, not per ping, so the length of this list tells how many gateways
        // a check has created.
        endpoints.push_back(settings->apiEndpoint());
        return std::make_shared<Gateway>(*this);
    }

    // Replaces the whole script. With hold set, pings block until release is called, which lets a
    // test act while one is under way.
    void script(std::deque<bool> answers, bool hold = false) {
        std::lock_guard lock(fMutex);
        fAnswers = std::move(answers);
        fHold = hold;
    }
    void release() {
        std::lock_guard lock(fMutex);
        // Changed under the same mutex that the waiting ping checks it with, so the wake-up can't
        // slip in between its check and its wait.
        fHold = false;
        fReleased.notify_all();
    }
    // The counter is atomic, so a test can poll it without taking the mutex.
    int pings() const { return fPings.load(); }

    std::vector<std::string> endpoints;

private:
    PingResult ping() {
        std::unique_lock lock(fMutex);
        // Counted before the wait, so a test can see that a held ping has started although it
        // hasn't answered yet.
        ++fPings;
        // Waiting gives up the mutex, which is what allows release to take it and clear the flag.
        // The condition also covers spurious wake-ups.
        fReleased.wait(lock, [this] { return !fHold; });
        // The answer is read before it is popped, and an exhausted script counts as success: after
        // {false, true} a third ping would succeed.
        const bool success = fAnswers.empty() || fAnswers.front();
        if (!fAnswers.empty()) {
            fAnswers.pop_front();
        }
        return success ? PingResult{true, std::nullopt, true} : PingResult{false, "HTTP 401", true};
    }

    std::mutex fMutex;
    std::condition_variable fReleased;
    std::deque<bool> fAnswers;
    bool fHold = false;
    std::atomic<int> fPings = 0;
};

class RecordingHeartBeat : public IHeartBeatDelegate {
public:
    void stopStreamingWithAlert(const std::string& alertMessage, bool shouldNavigateHome) override {
        std::lock_guard lock(fMutex);
        // isMainThread is evaluated on the thread that delivers the alert, so the test can later
        // check where it came from.
        alerts.push_back({alertMessage, shouldNavigateHome, isMainThread()});
    }
    std::size_t count() {
        std::lock_guard lock(fMutex);
        return alerts.size();
    }

    struct Alert {
        std::string message;
        bool shouldNavigateHome;
        bool onMainThread;
    };
    // Tests read this directly, without the mutex, so they should do so only once the pool and the
    // main thread have settled. count takes the lock.
    std::vector<Alert> alerts;

private:
    std::mutex fMutex;
};

class HealthCheckManagerTest : public testing::Test {
protected:
    void SetUp() override { fManager->setHeartBeatDelegate(fDelegate); }

    // The one running timer's tick, then until the check has settled.
    void tickAndSettle(int expectedPings) {
        const auto running = fTimers->running();
        // Returns from this helper alone if it fails, and the test goes on to its own checks.
        ASSERT_EQ(running.size(), 1u);
        running.front()->fire();
        // More pings than expected would pass as well, so the tests compare the exact count
        // afterwards.
        ASSERT_TRUE(waitUntil([&] { return fPortal->pings() >= expectedPings; }));
        // The pool comes first, because a check that finishes there may still post its alert or
        // timer stop to the main thread, which the drain then runs.
        WaitingThreadPool::shared().waitForDone();
        drainMainThread();
    }

    test::CapturedLog fLog;
    std::shared_ptr<CurrentUserContext> fContext = test::signedInContext();
    std::shared_ptr<ScriptedPortal> fPortal = std::make_shared<ScriptedPortal>();
    std::shared_ptr<ManualTimerFactory> fTimers = std::make_shared<ManualTimerFactory>();
    std::shared_ptr<RecordingHeartBeat> fDelegate = std::make_shared<RecordingHeartBeat>();
    // Built last, since it takes the context, portal and timer factory declared above it.
    std::shared_ptr<HealthCheckManager> fManager = std::make_shared<HealthCheckManager>(fContext, fPortal, fTimers);
};

TEST_F(HealthCheckManagerTest, ARestartReplacesTheRunningTimer) {
    EXPECT_EQ(fManager->healthCheckIntervalInSecs(), 1200.0);
    // 600000 / 1000.0 is 600 seconds, different from the default of 1200, so the two timers can be
    // told apart by their interval.
    fManager->startHealthCheck(600000 / 1000.0);
    fManager->startHealthCheck(fManager->healthCheckIntervalInSecs());

    // The factory remembers stopped timers too, so two were made in total while running() returns
    // only the second.
    ASSERT_EQ(fTimers->timers.size(), 2u);
    EXPECT_TRUE(fTimers->timers[0]->invalidated);
    EXPECT_EQ(fTimers->timers[0]->interval, 600.0);
    const auto running = fTimers->running();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running.front()->name, "healthCheck");
    EXPECT_EQ(running.front()->interval, 1200.0);
    EXPECT_TRUE(running.front()->repeats);
    // Starting the check doesn't ping by itself; the first ping waits for the first tick.
    EXPECT_EQ(fPortal->pings(), 0);
    EXPECT_NE(fLog.text().find("already exists. Stopping the timer before creating new timer."), std::string::npos);
}

TEST_F(HealthCheckManagerTest, TimersAreMadeAndStoppedOnTheMainThreadWhoeverCalls) {
    std::thread([this] { fManager->startHealthCheck(600.0); }).join();
    // The worker has already finished, yet there is no timer: the call only queued the work, and
    // the drain below carries it out on the main thread.
    EXPECT_TRUE(fTimers->timers.empty());
    drainMainThread();
    ASSERT_EQ(fTimers->timers.size(), 1u);
    EXPECT_TRUE(fTimers->timers[0]->madeOnMainThread);

    std::thread([this] { fManager->stopHealthCheck(); }).join();
    drainMainThread();
    EXPECT_TRUE(fTimers->running().empty());
}

TEST_F(HealthCheckManagerTest, AFailedPingThatSucceedsOnRetryKeepsTheCheckRunning) {
    fManager->startHealthCheck(600.0);
    // The first ping fails and the first retry succeeds, so one tick makes two pings and no alert.
    fPortal->script({false, true});

    tickAndSettle(2);

    EXPECT_EQ(fPortal->pings(), 2);
    // A single entry for two pings shows that the retry went through the gateway already created.
    EXPECT_EQ(fPortal->endpoints, std::vector<std::string>{"https://portal.example/api"});
    EXPECT_EQ(fDelegate->count(), 0u);
    EXPECT_EQ(fTimers->running().size(), 1u);
    const auto log = fLog.text();
    EXPECT_NE(log.find("Retrying health check (3 attempts left)"), std::string::npos);
    EXPECT_NE(log.find("Health check successful"), std::string::npos);
}

TEST_F(HealthCheckManagerTest, FourFailedPingsEndTheSessionOnceAndStopTheCheck) {
    fManager->startHealthCheck(600.0);
    // Four failures are the first ping plus three retries. The log message about 3 attempts counts
    // the retries only.
    fPortal->script({false, false, false, false});

    tickAndSettle(4);

    EXPECT_EQ(fPortal->pings(), 4);
    ASSERT_EQ(fDelegate->alerts.size(), 1u);
    EXPECT_EQ(fDelegate->alerts[0].message,
              TranslationLabels::localize("SessionAuthTimeoutText", "SessionAuthTimeoutText"));
    EXPECT_TRUE(fDelegate->alerts[0].shouldNavigateHome);
    EXPECT_TRUE(fDelegate->alerts[0].onMainThread);
    EXPECT_TRUE(fTimers->running().empty());
    EXPECT_NE(fLog.text().find("Health check failed after 3 attempts"), std::string::npos);

    // A late tick of the stopped timer must be ignored. The script is used up, so a ping would now
    // succeed quietly; the unchanged count of 4 is what shows that none was made.
    fTimers->timers[0]->fireLate();
    WaitingThreadPool::shared().waitForDone();
    drainMainThread();
    EXPECT_EQ(fPortal->pings(), 4);
    EXPECT_EQ(fDelegate->count(), 1u);
}

TEST_F(HealthCheckManagerTest, AContextWithoutTokenStopsTheCheckWithoutPingOrAlert) {
    fManager->startHealthCheck(600.0);
    // The check starts with a signed-in context and loses it before the tick, so the missing token
    // is noticed when the timer fires and not at the start.
    fContext->resetSessionState();

    fTimers->running().front()->fire();
    WaitingThreadPool::shared().waitForDone();
    drainMainThread();

    EXPECT_EQ(fPortal->pings(), 0);
    EXPECT_EQ(fDelegate->count(), 0u);
    EXPECT_TRUE(fTimers->running().empty());
    EXPECT_NE(fLog.text().find("No API Endpoint or CSRF Token available in current user context"), std::string::npos);
}

TEST_F(HealthCheckManagerTest, ACheckInFlightWhenStoppedOrRestartedNeitherRetriesNorAlerts) {
    struct Case {
        const char* name;
        std::function<void(HealthCheckManager&)> interrupt;
        // Stopping leaves no timer, while a restart leaves exactly the new one; the outcome of the
        // old check must not stop it.
        std::size_t runningAfter;
    };
    const std::vector<Case> cases{
        {"session closed", [](HealthCheckManager& m) { m.stopHealthCheck(); }, 0},
        {"next session started", [](HealthCheckManager& m) { m.startHealthCheck(1200.0); }, 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // New doubles for each case let the ping and alert counts start at zero; only the
        // signed-in context is shared.
        auto portal = std::make_shared<ScriptedPortal>();
        auto timers = std::make_shared<ManualTimerFactory>();
        auto delegate = std::make_shared<RecordingHeartBeat>();
        auto manager = std::make_shared<HealthCheckManager>(fContext, portal, timers);
        manager->setHeartBeatDelegate(delegate);
        manager->startHealthCheck(600.0);
        // All four answers fail, so an uninterrupted check would make four pings and alert once.
        // Holding them makes sure the interruption arrives during the first ping.
        portal->script({false, false, false, false}, true);

        timers->running().front()->fire();
        // The tick has to reach the portal before the interruption, otherwise the check might be
        // cancelled before it pinged at all.
        ASSERT_TRUE(waitUntil([&] { return portal->pings() == 1; }));
        testCase.interrupt(*manager);
        portal->release();
        WaitingThreadPool::shared().waitForDone();
        drainMainThread();

        // The held ping still returns its failure after release, but it belongs to a check that
        // was stopped or replaced, so it is dropped without a retry or an alert.
        EXPECT_EQ(portal->pings(), 1);
        EXPECT_EQ(delegate->count(), 0u);
        EXPECT_EQ(timers->running().size(), testCase.runningAfter);
    }
}

TEST_F(HealthCheckManagerTest, StoppingWithoutATimerDoesNothing) {
    fManager->stopHealthCheck();
    drainMainThread();
    EXPECT_TRUE(fTimers->timers.empty());
    // The log line about stopping is expected only when there is a timer to stop.
    EXPECT_EQ(fLog.text().find("Stopping health check timer"), std::string::npos);
}

class FixedClientId : public ISkyloomClientIdProvider {
public:
    std::string getClientId() override { return "0F8FAD5B-D9CB-469F-A165-70867728950E"; }
    std::string getUserAgent() override { return "MacClient/2.0.7 ClientID: " + getClientId(); }
};

// A user context signed in at the endpoint with the cookies, its metrics bootstrapped.
std::shared_ptr<CurrentUserContext> signedInAt(const std::string& endpoint, const CookiesDict& cookies,
                                               const std::shared_ptr<FixedClientId>& clientId) {
    auto context = std::make_shared<CurrentUserContext>();
    // The metrics read their dimensions from this same context, so it has to be created first.
    Metrics::bootstrap(std::make_shared<MetricService>(std::make_shared<AppMetricDimensionsProvider>(clientId, context),
                                                       std::make_shared<MetricLogPublisher>()));
    StartCatalogRequestEntity request;
    request.ApiEndpoint = endpoint;
    request.CSRFToken = CSRFTokenEntity("X-Csrf-Token", "csrf-secret");
    request.Region = "region-a";
    context->updatePortalContext(request, cookies);
    return context;
}

// A check of the context through the real portal gateway.
std::shared_ptr<HealthCheckManager> checkOn(const std::shared_ptr<CurrentUserContext>& context,
                                            const std::shared_ptr<ManualTimerFactory>& timers,
                                            const std::shared_ptr<FixedClientId>& clientId) {
    // Unlike the scripted portal, this factory sends real HTTP requests, so the context's endpoint
    // must point at a test server.
    return std::make_shared<HealthCheckManager>(
        context, std::make_shared<QuaselPortalApiGatewayFactory>(std::make_shared<JsonConverterService>(), clientId),
        timers);
}

// Only a ping the portal answered as failed counts against the sign-in: one that could not be made (here a
// refused connection) is logged, not retried, and leaves the session and the check running.
TEST(HealthCheckManagerPortalTest, OnlyPingsThePortalAnsweredAsFailedEndTheSession) {
    // A 401 is an answer, so it is retried: one ping and three retries make 4 attempts, then one
    // alert, and the check stops. A refused connection is tried once and leaves the timer running.
    const struct {
        const char* name;
        bool portalListens;
        std::size_t alerts;
        std::size_t attempts;
        bool stillChecking;
    } cases[] = {
        {"the portal refuses the sign-in", true, 1, 4, false},
        {"the portal cannot be reached", false, 0, 1, true},
    };
    test::CapturedLog log;
    const auto clientId = std::make_shared<FixedClientId>();
    const test::TrustedTestCa trust;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log spans both cases, so attempts are counted as a difference: the first case leaves
        // 4 lines, and the second expects 5 - 4 = 1.
        const auto attemptsBefore = log.count("makeApiRequest: /api/sping failed");
        auto portal = std::make_unique<test::LoopbackHttpsServer>();
        portal->answer(401);
        // Taken while the server still exists. Destroying it afterwards leaves a well-formed
        // address on which nothing listens, which gives the refused connection.
        const auto endpoint = portal->url("/");
        if (!c.portalListens) {
            portal.reset();
        }
        const auto context = signedInAt(endpoint, {}, clientId);
        const auto timers = std::make_shared<ManualTimerFactory>();
        const auto delegate = std::make_shared<RecordingHeartBeat>();
        const auto manager = checkOn(context, timers, clientId);
        manager->setHeartBeatDelegate(delegate);
        manager->startHealthCheck(600.0);
        drainMainThread();
        ASSERT_EQ(timers->running().size(), 1u);

        timers->running().front()->fire();
        WaitingThreadPool::shared().waitForDone();
        drainMainThread();

        EXPECT_EQ(delegate->count(), c.alerts);
        EXPECT_EQ(log.count("makeApiRequest: /api/sping failed") - attemptsBefore, c.attempts);
        EXPECT_EQ(timers->running().size(), c.stillChecking ? 1u : 0u);
        // Empty in the unreachable case, where no request could have been received.
        if (portal) {
            for (const auto& sent : portal->requests()) {
                EXPECT_EQ(sent.method + " " + sent.path, "GET /api/sping");
                EXPECT_EQ(sent.header("X-Csrf-Token"), "csrf-secret");
            }
        }
        // The token is expected in the request header but must not show up in the log, on failed
        // requests either.
        EXPECT_EQ(log.text().find("csrf-secret"), std::string::npos);
        manager->setHeartBeatDelegate(nullptr);
    }
}

// The ping's cookie refresh reaches the user context, which every later call is made from: the next ping goes out
// with the new value. Only cookies the context holds by name are refreshed.
TEST(HealthCheckManagerPortalTest, APingsRefreshedCookiesReachTheUserContext) {
    test::CapturedLog log;
    const test::TrustedTestCa trust;
    const auto clientId = std::make_shared<FixedClientId>();
    test::LoopbackHttpsServer portal;
    // Both pings get this same reply. It refreshes "session", which the context holds, brings
    // "stranger", which it doesn't, and leaves "route" out.
    portal.answer(200, "{}", {{"Set-Cookie", "session=refreshed; Path=/; Secure"}, {"Set-Cookie", "stranger=s1"}});
    const CookiesDict cookies{{"session", {"session", "signed-in", "", "/", true, true, {}}},
                              {"route", {"route", "r1", "", "/", false, false, {}}}};
    const auto context = signedInAt(portal.url("/"), cookies, clientId);
    const auto timers = std::make_shared<ManualTimerFactory>();
    const auto manager = checkOn(context, timers, clientId);
    manager->startHealthCheck(600.0);
    drainMainThread();
    ASSERT_EQ(timers->running().size(), 1u);

    // Two ticks are needed: the first still sends the old cookie and receives the new one, and
    // only the second can show the new one going out. Each round settles completely, so the
    // refresh is stored before the next ping.
    for (int tick = 0; tick < 2; ++tick) {
        timers->running().front()->fire();
        WaitingThreadPool::shared().waitForDone();
        drainMainThread();
    }

    const auto held = context->cookies();
    EXPECT_EQ(held.at("session").value, "refreshed");
    EXPECT_EQ(held.at("session").path, "/");
    // A cookie that the reply doesn't mention keeps its value.
    EXPECT_EQ(held.at("route").value, "r1");
    EXPECT_EQ(held.count("stranger"), 0u);
    const auto requests = portal.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Cookie"), "session=signed-in; route=r1");
    EXPECT_EQ(requests[1].header("Cookie"), "session=refreshed; route=r1");
    // Cookie values are kept out of the log, like the token.
    EXPECT_EQ(log.text().find("refreshed"), std::string::npos);
    // The pings succeeded, so the check is still running and has to be stopped here; the stop may
    // be queued, hence the drain.
    manager->stopHealthCheck();
    drainMainThread();
}

} // namespace
} // namespace skyloom
