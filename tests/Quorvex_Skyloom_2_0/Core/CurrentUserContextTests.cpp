/*
 * Checks how the user context stores, replaces and clears the values of a portal hand-off and of
 * the session launched from it. Tests write through the update calls and setters, then read one
 * snapshot, so their assertions see a single consistent state. A hand-off comes first and brings
 * endpoint, token, region and cookies; a session update then adds or overwrites session values,
 * and a reset clears part of both. The last test runs hand-offs, resets and snapshots on several
 * threads at once.
 */
#include "Core/CurrentUserContext.h"
#include "Errors/ApplicationError.h"
#include "Localization/TranslationLabels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace skyloom {
namespace {

// A complete catalog hand-off. ApiEndpoint, CSRFToken and Region are the values whose absence
// makes the context refuse it; tests start from this request and remove or change single fields.
StartCatalogRequestEntity catalogRequest() {
    StartCatalogRequestEntity request;
    request.FleetName = "fleet-a";
    request.ApiEndpoint = "https://portal.example/api";
    request.CSRFToken = CSRFTokenEntity("X-Csrf-Token", "csrf-secret");
    request.Region = "region-a";
    request.UserName = "ada";
    request.AuthHealthCheckTimerIntervalInMillis = 600000;
    request.AppId = "app-1";
    request.SessionContext = "ctx";
    return request;
}

// Leaves out the fleet name, the app id and the health check interval and uses another region, so
// a test can tell whether values of an earlier catalog hand-off were replaced or left behind.
StartStreamingRequestEntity streamingRequest() {
    StartStreamingRequestEntity request;
    request.ApiEndpoint = "https://portal.example/api";
    request.CSRFToken = CSRFTokenEntity("X-Csrf-Token", "csrf-secret");
    request.Region = "region-b";
    request.UserName = "ada";
    request.IsImageBuilder = true;
    request.PlatformType = "RHEL8";
    request.ReconnectEndpoint = "https://portal.example/reconnect";
    return request;
}

// The given value marks the hand-off the cookies came with.
CookiesDict cookies(const std::string& value) {
    HttpCookie cookie;
    cookie.name = "session";
    cookie.value = value;
    return {{"session", cookie}};
}

TEST(CurrentUserContextTest, ANewContextHoldsNothingButItsDefaults) {
    const CurrentUserContext context;
    const auto state = context.snapshot();
    EXPECT_TRUE(state.cookies.empty());
    EXPECT_TRUE(state.catalogs.empty());
    EXPECT_TRUE(state.oAuth2StorageAccessInformation.empty());
    EXPECT_FALSE(state.isAppLaunchStreamingInProgress || state.isExternalSamlSession || state.isReconnect);
    EXPECT_TRUE(state.showStreamingWindowToolbar);
    EXPECT_FALSE(state.apiEndpoint || state.csrfToken || state.region || state.isImageBuilder || state.platformType ||
                 state.userSession || state.sessionRemainingSeconds || state.nimbaraAccountId);
    EXPECT_TRUE(context.isAutomaticDisplayResolution());
    EXPECT_EQ(context.selectedDisplayResolution().name(), ViewerDisplayResolution::automatic().name());
    // The answer has three states: without a platform type it is unset, neither true nor false.
    EXPECT_EQ(context.isNonLinuxPlatform(), std::nullopt);
    EXPECT_FALSE(context.isQuorvexLinux2Platform());
    EXPECT_FALSE(context.hasInstanceStatus());
}

// A refused hand-off stores none of its values and begins no session, whichever required value it lacks.
TEST(CurrentUserContextTest, AHandOffWithoutARequiredValueChangesNothing) {
    // Pairs a field name, which is also expected in the error, with the step that removes that
    // field from an otherwise complete request.
    struct Case {
        const char* missing;
        std::function<void(StartCatalogRequestEntity&)> strip;
    };
    const std::vector<Case> cases{
        {"ApiEndpoint",
         [](StartCatalogRequestEntity& r) {
             r.ApiEndpoint.reset();
         }},
        {"CSRFToken",
         [](StartCatalogRequestEntity& r) {
             r.CSRFToken.reset();
         }},
        {"Region",
         [](StartCatalogRequestEntity& r) {
             r.Region.reset();
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.missing);
        CurrentUserContext context;
        // Taken before the attempt, so the comparison at the end shows that a refused hand-off did
        // not start a new session.
        const auto session = context.sessionNumber();
        auto request = catalogRequest();
        request.ApiEndpoint = "https://new.example/api";
        request.CSRFToken = CSRFTokenEntity("X-Csrf-Token", "new-token");
        testCase.strip(request);
        try {
            context.updatePortalContext(request, cookies("c1"));
            ADD_FAILURE() << "accepted";
        } catch (const ApplicationError& error) {
            EXPECT_EQ(error.errorCase(), ApplicationError::Case::validation);
            EXPECT_EQ(error.key(),
                      TranslationErrorMessages(TranslationErrorMessages::UnexpectedValidationErrorOccured));
            // The detail carries the localized name of the missing field, so each case must report
            // its own field.
            EXPECT_EQ(error.detail(), TranslationLabels::localize(testCase.missing, testCase.missing));
        }
        const auto state = context.snapshot();
        // All required values must be checked before the first is stored. In the Region case the
        // endpoint and the token are present, so storing while checking would leave both behind.
        EXPECT_FALSE(state.apiEndpoint);
        EXPECT_FALSE(state.csrfToken);
        EXPECT_FALSE(state.region);
        EXPECT_TRUE(state.cookies.empty());
        EXPECT_FALSE(state.userName);
        EXPECT_EQ(context.sessionNumber(), session);
    }
}

TEST(CurrentUserContextTest, TheTwoRequestFormsStoreTheirOwnValues) {
    CurrentUserContext context;
    context.updatePortalContext(catalogRequest(), cookies("c1"));
    auto state = context.snapshot();
    EXPECT_EQ(state.fleetName, "fleet-a");
    EXPECT_EQ(state.appId, "app-1");
    // A catalog request says nothing about these fields, and they are stored as false or as empty
    // strings, not left unset. The empty platform type is also why isNonLinuxPlatform() gives true
    // below.
    EXPECT_EQ(state.isImageBuilder, false);
    EXPECT_EQ(state.platformType, "");
    EXPECT_EQ(state.reconnectEndpoint, "");
    EXPECT_FALSE(state.preSessionData);
    EXPECT_EQ(state.authHealthCheckTimerIntervalInMillis, 600000);
    EXPECT_EQ(state.cookies.at("session").value, "c1");
    EXPECT_EQ(context.isNonLinuxPlatform(), true);

    PreSessionData connection;
    connection.host = "instance.example";
    // Goes into the same context without a reset in between. The fleet name and the app id turn
    // into empty strings, the 600000 interval is removed, and the cookie value changes from c1 to
    // c2, so nothing of the first hand-off shines through.
    context.updatePortalContext(streamingRequest(), connection, cookies("c2"));
    state = context.snapshot();
    EXPECT_EQ(state.fleetName, "");
    EXPECT_EQ(state.appId, "");
    EXPECT_EQ(state.region, "region-b");
    EXPECT_EQ(state.isImageBuilder, true);
    EXPECT_EQ(state.platformType, "RHEL8");
    EXPECT_EQ(state.reconnectEndpoint, "https://portal.example/reconnect");
    EXPECT_EQ(state.preSessionData->host, "instance.example");
    EXPECT_FALSE(state.authHealthCheckTimerIntervalInMillis);
    EXPECT_EQ(state.cookies.size(), 1u);
    EXPECT_EQ(state.cookies.at("session").value, "c2");
}

TEST(CurrentUserContextTest, PlatformChecksTrimAndIgnoreCase) {
    struct Case {
        std::optional<std::string> platformType;
        std::optional<bool> nonLinux;
        bool quorvexLinux2;
    };
    // Names are compared as a whole after trimming and ignoring case. QUORVEX_LINUX without the 2
    // therefore counts as non-Linux although it contains the word, and so does an empty string;
    // only a missing type gives no answer.
    const std::vector<Case> cases{
        {" quorvex_linux2\n", false, true}, {"QUORVEX_LINUX2", false, true},      {"RhEl8", false, false},
        {"ROCKY_LINUX8", false, false},     {"WINDOWS_SERVER_2022", true, false}, {"", true, false},
        {"QUORVEX_LINUX", true, false},     {std::nullopt, std::nullopt, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.platformType.value_or("(none)"));
        CurrentUserContext context;
        auto request = streamingRequest();
        request.PlatformType = testCase.platformType;
        context.updatePortalContext(request, std::nullopt, {});
        EXPECT_EQ(context.isNonLinuxPlatform(), testCase.nonLinux);
        EXPECT_EQ(context.isQuorvexLinux2Platform(), testCase.quorvexLinux2);
    }
}

TEST(CurrentUserContextTest, ALaunchedSessionDerivesItsValuesFromTheSession) {
    CurrentUserContext context;
    context.updatePortalContext(streamingRequest(), std::nullopt, {});
    UserSessionModel session;
    session.sessionRemainingTime = 3600;
    // A status made of spaces must count as no status.
    session.instanceStatus = "  ";
    session.metadata.emplace();
    session.metadata->domainJoin = true;
    context.updateUserSession("wss://gateway.example", false, true, "app-2", std::nullopt, {}, std::nullopt, true,
                              session, std::nullopt);

    auto state = context.snapshot();
    EXPECT_EQ(state.sessionRemainingSeconds, 3600);
    EXPECT_EQ(state.isDomainJoined, true);
    // The hand-off had stored RHEL8, but the session names no platform, and the update takes over
    // the session's value even when it is missing.
    EXPECT_FALSE(state.platformType);
    EXPECT_EQ(state.applicationId, "app-2");
    EXPECT_FALSE(context.hasInstanceStatus());

    session.instanceStatus = "CREATING";
    // With the metadata gone, the earlier domain join flag must become unset again instead of
    // staying true.
    session.metadata.reset();
    session.platformType = "QUORVEX_LINUX2";
    context.updateUserSession(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt,
                              std::nullopt, session, std::nullopt);
    state = context.snapshot();
    EXPECT_TRUE(context.hasInstanceStatus());
    EXPECT_FALSE(state.isDomainJoined);
    EXPECT_EQ(state.platformType, "QUORVEX_LINUX2");
}

TEST(CurrentUserContextTest, ResettingTheSessionKeepsTheSignInValues) {
    CurrentUserContext context;
    context.updatePortalContext(catalogRequest(), cookies("c1"));
    context.setCatalogs({CatalogEntity(1, "fleet-a", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {})});
    UserSessionModel session;
    session.platformType = "RHEL8";
    session.sessionRemainingTime = 60;
    // Fills the session fields, so that the checks after the reset find values that were really
    // cleared and not merely never set.
    context.updateUserSession("wss://gateway.example", true, true, "app-2", std::nullopt, {}, "https://re", true,
                              session, PreSessionData{});
    context.setIsReconnect(true);
    context.setIsAppLaunchStreamingInProgress(true);
    context.setIsExternalSamlSession(true);
    context.setNimbaraAccountId("123456789012");
    context.setStackName("stack");
    context.setApplicationClickTimeInUtc(1.7e12);
    context.setSelectedDisplayResolution(ViewerDisplayResolution("1920 x 1080", 4, ViewerSize{1920, 1080}));
    context.setShowStreamingWindowToolbar(false);

    // The reset does not simply undo the session update. It also removes the cookies and the token
    // that came with the hand-off, yet keeps the platform type and the remaining seconds that came
    // from the session.
    context.resetSessionState();

    const auto state = context.snapshot();
    EXPECT_TRUE(state.cookies.empty());
    EXPECT_FALSE(state.csrfToken || state.gatewayEndpoint || state.isImageBuilder || state.isOnDemand ||
                 state.applicationId || state.applicationClickTimeInUtc || state.reconnectEndpoint ||
                 state.isLifecycleHookEnabled || state.userSession || state.preSessionData || state.nimbaraAccountId ||
                 state.stackName);
    EXPECT_FALSE(state.isAppLaunchStreamingInProgress || state.isExternalSamlSession);
    EXPECT_EQ(state.apiEndpoint, "https://portal.example/api");
    EXPECT_EQ(state.appId, "app-1");
    EXPECT_EQ(state.region, "region-a");
    EXPECT_EQ(state.userName, "ada");
    EXPECT_EQ(state.catalogs.size(), 1u);
    EXPECT_EQ(state.platformType, "RHEL8");
    EXPECT_EQ(state.sessionRemainingSeconds, 60);
    EXPECT_TRUE(state.isReconnect);
    EXPECT_FALSE(state.showStreamingWindowToolbar);
    // The chosen resolution survives as well; tag 4 is the one set above, not that of the
    // automatic default.
    EXPECT_EQ(context.selectedDisplayResolution().tag(), 4);
    EXPECT_EQ(context.nimbaraAccountId(), std::nullopt);
}

// A failed start is kept until a start succeeds or the user starts over from the start page; ending a session's
// state keeps it, since the catalog the user goes back to must not reconnect the session by itself.
TEST(CurrentUserContextTest, AFailedStartIsKeptUntilAStartSucceedsOrTheUserStartsOver) {
    CurrentUserContext context;
    context.updatePortalContext(catalogRequest(), cookies("c1"));
    context.updateUserSession("wss://gateway.example", false, false, "app-1", std::nullopt, {}, std::nullopt, false,
                              UserSessionModel(), PreSessionData{});
    EXPECT_FALSE(context.lastStartFailed());

    // Drops the stored user session and records the failure in one call.
    context.abandonFailedStart();
    EXPECT_FALSE(context.userSession());
    EXPECT_TRUE(context.lastStartFailed());
    // Passes the current session number, so the call applies to the session at hand.
    context.endSessionState(context.sessionNumber());
    EXPECT_TRUE(context.lastStartFailed());
    context.forgetFailedStart();
    EXPECT_FALSE(context.lastStartFailed());

    // Sets the flag again to show the difference between the two calls: endSessionState() kept it,
    // while resetSessionState() clears it.
    context.abandonFailedStart();
    context.resetSessionState();
    EXPECT_FALSE(context.lastStartFailed());
}

TEST(CurrentUserContextTest, WorkersAndTheMainThreadNeverSeeAHalfWrittenHandOff) {
    CurrentUserContext context;
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 2; ++writer) {
        // The context is shared by reference, but the writer number is copied, because the loop
        // changes it while the threads run.
        threads.emplace_back([&context, writer] {
            for (int i = 0; i < 2000; ++i) {
                auto request = catalogRequest();
                // One tag goes into endpoint, region and cookie alike. Writer 1 in round 37 stores
                // the region 1-37 and an endpoint ending in 1-37, so a snapshot that mixes two
                // hand-offs shows up as a mismatch.
                const auto tag = std::to_string(writer) + "-" + std::to_string(i);
                request.ApiEndpoint = "https://portal.example/" + tag;
                request.Region = tag;
                context.updatePortalContext(request, cookies(tag));
                context.setNimbaraAccountId(tag);
                context.resetSessionState();
            }
        });
    }
    threads.emplace_back([&] {
        while (!done) {
            const auto state = context.snapshot();
            // The region is tested first because the context starts out empty. Once a hand-off is
            // stored, endpoint and region are both set, and the reset keeps both, so the endpoint
            // can be dereferenced.
            if (state.region && *state.apiEndpoint != "https://portal.example/" + *state.region) {
                ++torn;
            }
            // Empty cookies are a valid state, since a reset clears them and leaves the region.
            // Cookies that are present must carry the tag of the region stored with them.
            if (!state.cookies.empty() && state.cookies.at("session").value != *state.region) {
                ++torn;
            }
            (void)context.nimbaraAccountId();
        }
    });
    // Joins the writers only. The reader was added last and loops until done is set, so joining it
    // here would wait forever.
    for (std::size_t i = 0; i + 1 < threads.size(); ++i) {
        threads[i].join();
    }
    // Set after the writers have finished, so the reader keeps taking snapshots for as long as
    // they write.
    done = true;
    threads.back().join();
    EXPECT_EQ(torn, 0);
}

} // namespace
} // namespace skyloom
