#include "Quorvex_Skyloom_2_0/Pages/PreSessionPageFixture.h"

#include "Controls/TransitionView.h"
#include "Errors/ApplicationError.h"
#include "Models/UserSessionModel.h"
#include "Threading/WaitingThreadPool.h"
#include "Utilities/StringExtensions.h"

#include <QApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <atomic>

namespace skyloom {
namespace {

using testing::_;

class PreSessionPageTest : public test::PreSessionPageFixture {
protected:
    void expectErrorPage(TranslationLabels::Key title, const std::string& description) {
        ASSERT_TRUE(waitForRoute("/error-page"));
        const auto model = shownErrorModel();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->errorTitle(), label(title));
        EXPECT_EQ(model->errorDescription(), description);
        EXPECT_EQ(model->errorReturnAction(), ReturnAction::navigateHome);
    }

    bool overlayShown() const { return fPage->transitionView() && fPage->transitionView()->isOverlayShown(); }
};

TEST_F(PreSessionPageTest, OnlyAnHttpsUrlOfTheServiceIsLoaded) {
    const auto invalid = errorText(TranslationErrorMessages::InvalidApplicationStartUrl);
    const struct {
        std::vector<NavParam> params;
        TranslationLabels::Key title;
        std::string description;
    } cases[] = {
        {{}, TranslationLabels::NavigationError, errorText(TranslationErrorMessages::UnexpectedErrorOccured)},
        {{NavParam("url", std::string())}, TranslationLabels::ValidationError, invalid},
        {{NavParam("url", 42)}, TranslationLabels::ValidationError, invalid},
        {{NavParam("url", std::string("https://evil.test/portal"))}, TranslationLabels::ValidationError, invalid},
        {{NavParam("url", fPortal.url("/portal").replace(0, 5, "http"))}, TranslationLabels::ValidationError, invalid},
        {{NavParam("url", std::string("file:///etc/passwd"))}, TranslationLabels::ValidationError, invalid},
    };
    for (const auto& c : cases) {
        fNavigator->navigate("/pre-session", c.params);
        expectErrorPage(c.title, c.description);
        fNavigator->navigateHome();
    }
    EXPECT_TRUE(fPortal.requests().empty());
    EXPECT_TRUE(logHas("PreSession UrlLoad failed because Url navigation param is invalid"));
    EXPECT_TRUE(logHas("PreSession UrlLoad failed because Url is invalid"));
}

// With the first of two "url" parameters the page loads under the overlay and
// its load timer; a load that is never reported ends on the error page when
// the timer fires.
TEST_F(PreSessionPageTest, ALoadThatIsNeverReportedEndsWhenTheLoadTimerFires) {
    fPortal.setErrorVariant("portal", simulator::PortalErrorVariant::never);
    fNavigator->navigate("/pre-session",
                         {NavParam("url", fPortal.portalUrl()), NavParam("url", std::string("https://other.test/"))});

    EXPECT_TRUE(overlayShown());
    EXPECT_TRUE(fPage->loadUrlInProgress());
    EXPECT_EQ(fPage->loadingUrl(), fPortal.portalUrl());
    const auto timer = runningTimer("PreSessionLoadUrlTimer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval, 60.0);
    EXPECT_FALSE(timer->repeats);
    timer->fire();
    expectErrorPage(TranslationLabels::LoadingApplicationUrlFailed,
                    errorText(TranslationErrorMessages::LoadingApplicationUrlTimeout));
    EXPECT_FALSE(overlayShown());
    EXPECT_TRUE(logHas("Timed out without getting notified by the webkit browser.")) << fLog.allFilesText();
}

// A portal that refuses the connection is reported at once, not when the load
// timer gives up a minute later.
TEST_F(PreSessionPageTest, APortalThatRefusesTheConnectionEndsOnTheErrorPageAtOnce) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const auto port = closed.serverPort();
    closed.close();
    auto url = QUrl(QString::fromStdString(fPortal.portalUrl()));
    url.setPort(port);
    openPortal(url.toString().toStdString());
    ASSERT_NE(runningTimer("PreSessionLoadUrlTimer"), nullptr);

    ASSERT_TRUE(waitForRoute("/error-page")) << "the load timer was never fired";
    const auto model = shownErrorModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->errorTitle(), label(TranslationLabels::LoadingApplicationUrlFailed));
    EXPECT_EQ(model->errorDescription(), errorText(TranslationErrorMessages::PortalUnreachable))
        << "words, not the engine's code";
    EXPECT_EQ(model->errorCode, std::optional<std::string>("net::ERR_CONNECTION_REFUSED"))
        << "the engine's code follows in small type, for support";
    EXPECT_EQ(model->errorStartAddress, url.toString().toStdString()) << "the start page offers the address again";
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(runningTimer("PreSessionLoadUrlTimer"), nullptr);
    EXPECT_TRUE(fPortal.requests().empty());
}

// An HTTP error is a failed load, reported with the web engine's text; a page
// that shows the portal's bad-request text is refused by its content.
TEST_F(PreSessionPageTest, ABadRequestPageEndsOnTheErrorPage) {
    openPortal(fPortal.url("/bad-request"));
    ASSERT_TRUE(waitForRoute("/error-page"));
    EXPECT_EQ(shownErrorModel()->errorTitle(), label(TranslationLabels::LoadingApplicationUrlFailed));
    EXPECT_FALSE(shownErrorModel()->errorDescription().empty());
    fNavigator->navigateHome();

    openPortal(fPortal.url("/portal-error?text=400.%20Bad%20Request"));
    expectErrorPage(TranslationLabels::LoadingApplicationUrlFailed,
                    errorText(TranslationErrorMessages::UnexpectedErrorOccured));
    EXPECT_TRUE(fWith.timerFactory->running().empty());
    fNavigator->navigateHome();

    // "errorPage" alone is an ordinary portal page.
    openPortal(fPortal.url("/portal-error?text=Try%20again"));
    EXPECT_TRUE(waitForPortalTimer());
    EXPECT_EQ(fNavigator->currentRoute(), "/pre-session");
}

// A portal whose server answers with an error status (a portal down behind its web server) is said in plain words
// with the status, never with the engine's error page template.
TEST_F(PreSessionPageTest, APortalServerErrorIsSaidInPlainWords) {
    fPortal.setErrorVariant("portal", simulator::PortalErrorVariant::serverError);
    openPortal(fPortal.portalUrl());
    ASSERT_TRUE(waitForRoute("/error-page"));
    const auto model = shownErrorModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->errorTitle(), label(TranslationLabels::LoadingApplicationUrlFailed));
    EXPECT_EQ(model->errorDescription(),
              "The portal is not available right now: its server answered with the error 500. Try again in a few "
              "minutes.");
    EXPECT_EQ(model->errorStartAddress, std::nullopt) << "loading the portal again may mend a server's fault";
}

// Waiting does not help a page the portal does not have or refuses to show: each class of status is said in words
// that fit it.
TEST_F(PreSessionPageTest, APortalPagesErrorStatusIsSaidInWordsThatFitItsClass) {
    const struct {
        simulator::PortalErrorVariant variant;
        TranslationErrorMessages::Key text;
        const char* status;
    } cases[] = {
        {simulator::PortalErrorVariant::notFound, TranslationErrorMessages::PortalPageNotFound, "404"},
        {simulator::PortalErrorVariant::forbidden, TranslationErrorMessages::PortalAccessDenied, "403"},
    };
    for (const auto& c : cases) {
        fPortal.setErrorVariant("portal", c.variant);
        openPortal(fPortal.portalUrl());
        ASSERT_TRUE(waitForRoute("/error-page")) << c.status;
        const auto model = shownErrorModel();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->errorTitle(), label(TranslationLabels::LoadingApplicationUrlFailed)) << c.status;
        EXPECT_EQ(model->errorDescription(), replacingOccurrences(errorText(c.text), "{0}", c.status)) << c.status;
        EXPECT_EQ(model->errorDescription().find("Try again in a few minutes"), std::string::npos) << c.status;
        // Loading the same address again fails the same way: the way back leads to the start page.
        EXPECT_EQ(fErrorPage->btnReturn()->text().toStdString(), label(TranslationLabels::ReturnToConnect)) << c.status;
        fErrorPage->btnReturn()->click();
        ASSERT_TRUE(waitForRoute("/application-url")) << c.status;
        EXPECT_EQ(std::any_cast<std::string>(fHome->navParams().at(0).Value), fPortal.portalUrl())
            << "the start page offers the address to correct";
    }
}

TEST_F(PreSessionPageTest, APortalThatNeverHandsOverEndsWhenThePortalTimerFires) {
    openPortal(fPortal.portalUrl() + "?handoff=none");
    ASSERT_TRUE(waitForPortalTimer());
    EXPECT_EQ(runningTimer("PreSessionLoadUrlTimer"), nullptr);
    EXPECT_TRUE(overlayShown());
    const auto portalTimer = runningTimer("PreSessionQuaselJsTimer");
    EXPECT_EQ(portalTimer->interval, 60.0);

    // A later page of the portal does not move the deadline.
    fPage->webView()->reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fPortal.requests().size() >= 2; }, waitMs));
    QTest::qWait(500);
    EXPECT_EQ(fWith.timerFactory->timers.size(), 2u);

    portalTimer->fire();
    expectErrorPage(TranslationLabels::LoadingApplicationUrlFailed,
                    errorText(TranslationErrorMessages::UnexpectedErrorOccured));
    EXPECT_FALSE(overlayShown());
    EXPECT_TRUE(logHas("QuaselPortal javascript callback(onStartStreaming/onStartCatalog) did not happen "
                       "within timeout period: 60.0 seconds."));
}

// A portal that does not load, or loads and hands nothing over, keeps the user
// waiting a minute: the wait offers Cancel, and Escape goes back to the page
// the user came from, with no error page later.
TEST_F(PreSessionPageTest, EscapeCancelsTheWaitForAHangingPortal) {
    fPortal.setErrorVariant("portal", simulator::PortalErrorVariant::never);
    const struct {
        const char* name;
        std::string url;
        const char* timer;
    } cases[] = {
        {"the page never loads", fPortal.portalUrl(), "PreSessionLoadUrlTimer"},
        {"the page hands nothing over", fPortal.url("/portal-error?text=Try%20again"), "PreSessionQuaselJsTimer"},
    };
    auto* window = fWindow->window();
    window->show();
    QApplication::setActiveWindow(window);
    for (const auto& c : cases) {
        openPortal(c.url);
        ASSERT_TRUE(QTest::qWaitFor([&] { return runningTimer(c.timer) != nullptr; }, waitMs)) << c.name;
        ASSERT_TRUE(overlayShown()) << c.name;
        auto* cancel = fPage->transitionView()->cancelButton();
        ASSERT_FALSE(cancel->isHidden()) << c.name;
        EXPECT_EQ(cancel->text().toStdString(), label(TranslationLabels::Cancel));

        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);

        EXPECT_EQ(fNavigator->currentRoute(), "/application-url") << c.name;
        EXPECT_TRUE(fWith.timerFactory->running().empty()) << c.name;
        EXPECT_FALSE(overlayShown()) << c.name;
    }
}

// A link's wait cancelled leads to the start page with the portal the link named, not an empty field; what was
// handed to that one visit (the query) is left out.
TEST_F(PreSessionPageTest, ACancelledWaitOffersThePortalOnTheStartPage) {
    fPortal.setErrorVariant("portal", simulator::PortalErrorVariant::never);
    fWindow->window()->show();
    QApplication::setActiveWindow(fWindow->window());
    openPortal(fPortal.portalUrl() + "?ticket=one-visit#top");
    ASSERT_TRUE(QTest::qWaitFor([&] { return runningTimer("PreSessionLoadUrlTimer") != nullptr; }, waitMs));

    QTest::mouseClick(fPage->transitionView()->cancelButton(), Qt::LeftButton);
    // Asked for inside the click, the start page is shown on the loop's next turn.
    QCoreApplication::processEvents();

    ASSERT_EQ(fNavigator->currentRoute(), "/application-url");
    const auto params = fHome->navParams();
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params.front().Name, "url");
    EXPECT_EQ(std::any_cast<std::string>(params.front().Value), fPortal.portalUrl());
}

// The blank page loaded on leaving, and timers that were already due, raise
// no error page over the page the user went to.
TEST_F(PreSessionPageTest, LeavingThePageThenWaitingRaisesNoErrorPage) {
    openPortal(fPortal.portalUrl() + "?handoff=none");
    ASSERT_TRUE(waitForPortalTimer());
    fNavigator->navigateHome();
    EXPECT_TRUE(fWith.timerFactory->running().empty());
    EXPECT_EQ(fPage->loadingUrl(), "");
    EXPECT_FALSE(fPage->loadUrlInProgress());
    EXPECT_TRUE(fPage->contentContainer()->isVisibleTo(fPage.get()));
    EXPECT_FALSE(fPage->btnBack()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fPage->webView()->url() == QUrl("about:blank"); }, waitMs));
    QTest::qWait(1000);

    for (const auto& timer : fWith.timerFactory->timers) {
        timer->fireLate();
    }
    QTest::qWait(200);
    EXPECT_EQ(fNavigator->currentRoute(), "/application-url");
    EXPECT_EQ(fWith.timerFactory->timers.size(), 2u);
}

TEST_F(PreSessionPageTest, ACatalogRequestOpensTheCatalogWithThePortalContext) {
    openPortal(fPortal.portalUrl());
    ASSERT_TRUE(waitForRoute("/app-launcher"));

    const auto& context = *fWith.context;
    EXPECT_EQ(context.apiEndpoint(), fPortal.apiEndpoint());
    EXPECT_EQ(context.csrfToken()->TokenName, fPortal.csrfTokenName());
    EXPECT_EQ(context.csrfToken()->TokenValue, fPortal.catalogRequest()["CSRFToken"]["TokenValue"]);
    EXPECT_EQ(context.region(), "region-a");
    EXPECT_EQ(context.fleetName(), "demo-fleet");
    EXPECT_EQ(context.userName(), "demo-user");
    for (const auto& name : fPortal.sessionCookieNames()) {
        EXPECT_EQ(context.cookies().count(name), 1u) << name;
    }
    EXPECT_EQ(fSettings->lastAccessedRegion(), "region-a");
    EXPECT_EQ(std::count(fJournal->begin(), fJournal->end(), "to catalog -"), 1);
    EXPECT_TRUE(fWith.timerFactory->running().empty());
    // The client's identity reached the portal with the page.
    EXPECT_FALSE(logHas(fPortal.catalogRequest()["CSRFToken"]["TokenValue"].get<std::string>()));
}

TEST_F(PreSessionPageTest, AStreamingRequestStartsStreamingOverTcpWhenNoTransportIsGiven) {
    auto request = fPortal.streamingRequest();
    request.erase("TransportType");
    fPortal.setStreamingRequest(request);
    std::optional<std::string> startedApp;
    std::optional<std::string> regionWhenStarted;
    EXPECT_CALL(*fWith.clientManager, startStreaming(_)).WillOnce([&](const std::optional<std::string>& appId) {
        startedApp = appId;
        regionWhenStarted = fSettings->lastAccessedRegion();
    });

    openPortal(fPortal.portalUrl() + "?handoff=streaming");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fSettings->lastAccessedRegion() == "region-a"; }, waitMs));

    EXPECT_EQ(startedApp, "notepad");
    EXPECT_EQ(regionWhenStarted, std::nullopt);
    const auto data = fWith.context->preSessionData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->transport, TransportType::TCP);
    EXPECT_EQ(data->host, "gateway.skyloom.test");
    EXPECT_EQ(data->webPort, 8443);
    EXPECT_EQ(fWith.context->apiEndpoint(), fPortal.apiEndpoint());
    EXPECT_EQ(fNavigator->currentRoute(), "/pre-session");
}

TEST_F(PreSessionPageTest, TheSignOutLinkOpensItsPageInTheBrowserAndGoesHome) {
    openPortal(fPortal.portalUrl() + "?handoff=none");
    ASSERT_TRUE(waitForPortalTimer());
    fPage->webView()->page()->runJavaScript("document.getElementById('sign-out').click()");

    ASSERT_TRUE(waitForRoute("/application-url"));
    EXPECT_EQ(fWith.urlOpener->opened, std::vector<std::string>{fPortal.url("/signed-out")});
    EXPECT_TRUE(fWith.timerFactory->running().empty());
}

// A request that lacks a required value, or names no endpoint or a foreign one,
// changes nothing in the context.
TEST_F(PreSessionPageTest, ARequestTheContextOrTheServiceHostsRefuseEndsOnTheErrorPage) {
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        std::string description;
    } cases[] = {
        {"no endpoint", [](nlohmann::json& r) { r.erase("ApiEndpoint"); },
         errorText(TranslationErrorMessages::UnexpectedValidationErrorOccured) + "\n" +
             label(TranslationLabels::ApiEndpoint)},
        {"foreign endpoint", [](nlohmann::json& r) { r["ApiEndpoint"] = "https://evil.test/"; },
         errorText(TranslationErrorMessages::UnexpectedErrorOccured)},
        {"plain http endpoint", [&](nlohmann::json& r) { r["ApiEndpoint"] = "http://portal-alpha.skyloom.test/"; },
         errorText(TranslationErrorMessages::UnexpectedErrorOccured)},
        {"no region", [](nlohmann::json& r) { r.erase("Region"); },
         errorText(TranslationErrorMessages::UnexpectedValidationErrorOccured) + "\n" +
             label(TranslationLabels::Region)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fWith.context->resetSessionState();
        fPortal.setCatalogRequest(std::nullopt);
        auto request = fPortal.catalogRequest();
        c.change(request);
        fPortal.setCatalogRequest(request);
        openPortal(fPortal.portalUrl());
        expectErrorPage(TranslationLabels::ValidationError, c.description);
        EXPECT_EQ(fWith.context->apiEndpoint(), std::nullopt);
        EXPECT_FALSE(fWith.context->csrfToken().has_value());
        EXPECT_EQ(fSettings->lastAccessedRegion(), std::nullopt);
        EXPECT_EQ(std::count(fJournal->begin(), fJournal->end(), "to catalog -"), 0);
        fNavigator->navigateHome();
    }
}

TEST_F(PreSessionPageTest, AStreamingRequestWithAForeignGatewayIsRefused) {
    auto request = fPortal.streamingRequest();
    request["GatewayEndpoint"] = "wss://evil.test/ws?sessionId=s1";
    fPortal.setStreamingRequest(request);
    EXPECT_CALL(*fWith.clientManager, startStreaming(_)).Times(0);

    openPortal(fPortal.portalUrl() + "?handoff=streaming");
    expectErrorPage(TranslationLabels::ValidationError, errorText(TranslationErrorMessages::UnexpectedErrorOccured));
    EXPECT_EQ(fWith.context->preSessionData(), std::nullopt);
    EXPECT_EQ(fWith.context->apiEndpoint(), std::nullopt);
}

// The instance dropped a session and the user chose to reconnect it through the portal page, which fails, whichever
// way: the portal's server answers an error, the load is never reported, the page is the portal's bad-request page,
// it hands nothing over, its request is refused, the start fails, the user cancels, or the portal signs out. The
// dropped session is stopped once (unless it was stopped already: the user closed its window, or the failed start
// stopped it), before the main window comes back; no record of it stays. Going back shows the portal of the visit
// before, not the reconnect again, and the next start is a new session, not a reconnect of the stopped one.
struct FailedPortalReconnect {
    enum class Act { wait, fireLoadTimer, firePortalTimer, cancel, signOut };
    enum class Start { succeeds, failsBeforeTheViewer, failsInTheViewer };
    const char* name;
    // The reconnect address's path and query on the portal.
    std::string reconnectPath;
    Act act = Act::wait;
    Start start = Start::succeeds;
    bool portalHangs = false;
    bool foreignGateway = false;
    bool droppedSessionStands = true;
    std::string routeAfter = "/error-page";
};

void PrintTo(const FailedPortalReconnect& entry, std::ostream* out) {
    *out << entry.name;
}

class PreSessionFailedReconnectTest : public test::PreSessionPageFixture,
                                      public testing::WithParamInterface<FailedPortalReconnect> {};

TEST_P(PreSessionFailedReconnectTest, StopsTheDroppedSessionOnceAndTheNextStartIsANewSession) {
    using Act = FailedPortalReconnect::Act;
    using Start = FailedPortalReconnect::Start;
    const auto& entry = GetParam();
    const auto portalBefore = fPortal.portalUrl() + "?handoff=none";
    openPortal(portalBefore);
    ASSERT_TRUE(waitForPortalTimer());

    // A session whose window the user closed has left neither its mark nor its record.
    if (entry.droppedSessionStands) {
        UserSessionModel dropped;
        dropped.instanceStatus = "ACTIVE";
        fWith.context->updateUserSession("", false, false, "", std::nullopt, {}, "", false, dropped, std::nullopt);
        fWith.context->setIsReconnect(true);
    }
    fWindow->minimizeWindow();
    test::DroppedSessionStops stops(fWith, *fWindow);
    std::atomic<int> starts = 0;
    std::atomic<bool> startReconnects = false;
    EXPECT_CALL(*fWith.clientManager, startStreaming(_)).WillRepeatedly([&](const std::optional<std::string>&) {
        startReconnects = fWith.context->isReconnect();
        if (++starts > 1 || entry.start == Start::succeeds) {
            return;
        }
        if (entry.start == Start::failsInTheViewer) {
            // A viewer that fails to start stops the session it held.
            fWith.context->setIsReconnect(false);
        }
        throw ApplicationError::error(TranslationErrorMessages::UnexpectedErrorOccured);
    });
    if (entry.portalHangs) {
        fPortal.setErrorVariant("portal", simulator::PortalErrorVariant::never);
    }
    if (entry.foreignGateway) {
        auto request = fPortal.streamingRequest();
        request["GatewayEndpoint"] = "wss://evil.test/ws?sessionId=s1";
        fPortal.setStreamingRequest(request);
    }

    fNavigator->navigate("/pre-session",
                         {NavParam("url", fPortal.url(entry.reconnectPath)), NavParam("reconnect", true)});
    switch (entry.act) {
    case Act::wait:
        break;
    case Act::fireLoadTimer:
        runningTimer("PreSessionLoadUrlTimer")->fire();
        break;
    case Act::firePortalTimer:
        ASSERT_TRUE(waitForPortalTimer());
        runningTimer("PreSessionQuaselJsTimer")->fire();
        break;
    case Act::cancel:
        fPage->transitionView()->cancelButton()->click();
        break;
    case Act::signOut:
        ASSERT_TRUE(waitForPortalTimer());
        fPage->webView()->page()->runJavaScript("document.getElementById('sign-out').click()");
        break;
    }
    ASSERT_TRUE(waitForRoute(entry.routeAfter));
    WaitingThreadPool::shared().waitForDone();
    QCoreApplication::processEvents();

    const int expectedStops = entry.droppedSessionStands && entry.start != Start::failsInTheViewer ? 1 : 0;
    EXPECT_EQ(stops.count, expectedStops);
    EXPECT_FALSE(stops.windowShownAtStop) << "streaming stops before the main window comes back";
    EXPECT_TRUE(fWindow->isWindowVisible());
    EXPECT_FALSE(fWith.context->isReconnect());
    EXPECT_FALSE(fWith.context->hasInstanceStatus()) << "the dropped session is not taken as running";
    EXPECT_TRUE(fWith.timerFactory->running().empty());
    if (entry.act == Act::cancel) {
        EXPECT_EQ(std::any_cast<std::string>(fHome->navParams().at(0).Value), fPortal.portalUrl())
            << "the start page offers the portal, not the reconnect's address";
    }

    fNavigator->goBack();
    EXPECT_EQ(fNavigator->currentRoute(), "/pre-session");
    EXPECT_EQ(fPage->loadingUrl(), portalBefore) << "going back does not reconnect again";

    fPortal.setErrorVariant("portal", simulator::PortalErrorVariant::none);
    fPortal.setStreamingRequest(std::nullopt);
    const int startsBefore = starts;
    openPortal(fPortal.portalUrl() + "?handoff=streaming");
    ASSERT_TRUE(QTest::qWaitFor([&] { return starts == startsBefore + 1; }, waitMs));
    EXPECT_FALSE(startReconnects) << "a new session starts";
    WaitingThreadPool::shared().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(stops.count, expectedStops) << "the stopped session is not stopped again";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PreSessionFailedReconnectTest,
    testing::Values(
        FailedPortalReconnect{"ServerAnswersAnError", "/bad-request"},
        FailedPortalReconnect{"LoadNeverReported", "/portal", FailedPortalReconnect::Act::fireLoadTimer,
                              FailedPortalReconnect::Start::succeeds, true},
        FailedPortalReconnect{"BadRequestPage", "/portal-error?text=400.%20Bad%20Request"},
        FailedPortalReconnect{"NothingHandedOver", "/portal?handoff=none", FailedPortalReconnect::Act::firePortalTimer},
        FailedPortalReconnect{"HandOffRefused", "/portal?handoff=streaming", FailedPortalReconnect::Act::wait,
                              FailedPortalReconnect::Start::succeeds, false, true},
        FailedPortalReconnect{"StartFailsBeforeTheViewer", "/portal?handoff=streaming",
                              FailedPortalReconnect::Act::wait, FailedPortalReconnect::Start::failsBeforeTheViewer},
        FailedPortalReconnect{"StartFailsInTheViewer", "/portal?handoff=streaming", FailedPortalReconnect::Act::wait,
                              FailedPortalReconnect::Start::failsInTheViewer},
        FailedPortalReconnect{"Cancelled", "/portal", FailedPortalReconnect::Act::cancel,
                              FailedPortalReconnect::Start::succeeds, true, false, true, "/application-url"},
        FailedPortalReconnect{"SignedOut", "/portal?handoff=none", FailedPortalReconnect::Act::signOut,
                              FailedPortalReconnect::Start::succeeds, false, false, true, "/application-url"},
        FailedPortalReconnect{"WindowClosedAlready", "/bad-request", FailedPortalReconnect::Act::wait,
                              FailedPortalReconnect::Start::succeeds, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// While the portal page of a reconnect loads, the user leaves the dropped session (closes its window and leaves it, or
// ends it), whose stop clears the reconnect mark: the session the page then hands back is not started again, and the
// visit ends as a cancelled one does, without a second stop.
TEST_F(PreSessionPageTest, AReconnectsHandBackOfASessionTheUserLeftIsNotStarted) {
    openPortal(fPortal.portalUrl() + "?handoff=none");
    ASSERT_TRUE(waitForPortalTimer());
    fWith.context->setIsReconnect(true);
    EXPECT_CALL(*fWith.clientManager, startStreaming(_)).Times(0);
    EXPECT_CALL(*fWith.clientManager, stopStreaming(_, _)).Times(0);

    fNavigator->navigate("/pre-session",
                         {NavParam("url", fPortal.portalUrl() + "?handoff=streaming"), NavParam("reconnect", true)});
    fWith.context->setIsReconnect(false);
    ASSERT_TRUE(waitForRoute("/application-url"));
    WaitingThreadPool::shared().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fWith.context->isReconnect());
}

// A portal that answers the reconnect with a catalog request leaves the reconnect to the catalog, which waits for the
// dropped session's instance and leaves that session when the wait fails: the portal page stops nothing itself.
TEST_F(PreSessionPageTest, ACatalogRequestHandsTheReconnectToTheCatalog) {
    fWith.context->setIsReconnect(true);
    EXPECT_CALL(*fWith.clientManager, stopStreaming(_, _)).Times(0);

    fNavigator->navigate("/pre-session", {NavParam("url", fPortal.portalUrl()), NavParam("reconnect", true)});
    ASSERT_TRUE(waitForRoute("/app-launcher"));

    const auto params = fCatalogPage->navParams();
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params.front().Name, "reconnect");
    EXPECT_TRUE(std::any_cast<bool>(params.front().Value));
    EXPECT_TRUE(fWith.context->isReconnect()) << "the dropped session still stands";
}

// Setting up the web engine takes tens of milliseconds, which the client's start does not spend before its window
// is up: the page makes its web view when it first loads the portal, and that load then goes out as before.
TEST(PreSessionPageStartTest, TheWebViewIsMadeWhenThePortalIsFirstLoaded) {
    test::prepareWebEngine();
    simulator::PortalSimulatorOptions options;
    options.certificate = test::TestCertificates::shared().serverCertificate;
    options.key = test::TestCertificates::shared().serverKey;
    simulator::PortalSimulator portal(options);
    test::PageCollaborators with;
    auto window = std::make_shared<NavigationWindowController>([] {});
    auto navigator = std::make_shared<NavigationController>(window);
    window->setNavigator(navigator);
    auto journal = std::make_shared<std::vector<std::string>>();
    navigator->Register("/application-url", std::make_shared<test::JournalPage>("home", journal, with));
    auto page = std::make_shared<PreSessionViewController>(
        with.context, with.uiUtility, with.clientManager,
        std::make_shared<QuaselPortalJSBridgeFactory>(std::make_shared<JsonConverterService>(),
                                                      std::make_shared<test::FixedClientIdProvider>()),
        std::make_shared<SkyloomSettingsService>(std::make_shared<JsonConverterService>(),
                                                 std::make_shared<SkyloomUserSettingCategoryProvider>(),
                                                 with.storeFile),
        std::make_shared<SkyloomEndpointParser>(), with.timerFactory);
    navigator->Register("/pre-session", page);
    navigator->navigate("/application-url", {});
    EXPECT_EQ(page->findChild<QWebEngineView*>(), nullptr);

    navigator->navigate("/pre-session", {NavParam("url", portal.portalUrl())});
    auto* view = page->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return view->url() == QUrl(QString::fromStdString(portal.portalUrl())); }, 30000));
    navigator->navigateHome();
    EXPECT_EQ(page->findChildren<QWebEngineView*>().size(), 1);
}

} // namespace
} // namespace skyloom
