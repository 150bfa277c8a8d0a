/*
 * Starts the application delegate in a test environment whose services record their calls, and
 * checks the order of the start, the log, the deployment settings and the capture of standard
 * error. Making a delegate already applies the deployment file and starts the capture;
 * applicationDidFinishLaunching then runs the visible part of the start. Files and settings
 * therefore have to be written before the delegate is made. Deployment, transport and TLS trust
 * belong to the process, so the fixture saves and restores them, and tests that make two delegates
 * reset them in between. The fatal stop ends its process and runs as a death test.
 */
#include "App/AppDelegate.h"
#include "App/StandardErrorCapture.h"
#include "Deployment/DeploymentConfiguration.h"
#include "Gateway/GatewayTransportConfiguration.h"
#include "Quorvex_Skyloom_2_0/App/AppTestEnvironment.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/TestCertificates.h"
#include "TestSupport/WaitUntil.h"
#include "Utilities/UserDefaults.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace skyloom {
namespace {

using testing::ElementsAre;

class AppDelegateTest : public testing::Test {
protected:
    // A delegate sets the process's deployment values, transport and TLS trust as a start does; they go back as they
    // were, so that no later test runs under this one's deployment.
    ~AppDelegateTest() override {
        // The destructor's body runs before the members are destroyed, so the saved values are
        // still there to be put back, and the delegates local to the test are already gone.
        DeploymentConfiguration::setCurrent(fDeployment);
        GatewayTransportConfiguration::setCurrent(fTransport);
        QSslConfiguration::setDefaultConfiguration(fTls);
    }

    bool logHas(const std::string& text) const { return fLog.text().find(text) != std::string::npos; }
    std::size_t countInLog(const std::string& text) const { return fLog.count(text); }

    // These three are declared before the environment, so they hold the process's state from
    // before it is set up.
    const DeploymentConfiguration fDeployment = DeploymentConfiguration::current();
    const GatewayTransportConfiguration fTransport = GatewayTransportConfiguration::current();
    const QSslConfiguration fTls = QSslConfiguration::defaultConfiguration();
    test::CapturedLog fLog;
    test::AppTestEnvironment fApp;
};

// The command line's "-log" decides whether start-up's debug lines are written.
struct LogLevelCase {
    // Also becomes the last part of the test's name, so it has to be unique and consist of
    // letters, digits or underscores.
    std::string name;
    std::vector<std::string> arguments;
    // The level as the log spells it. The line that names it is a debug line itself, so with
    // debugLinesWritten false the text is looked for and must be missing.
    std::string levelText;
    bool debugLinesWritten;
};

// GoogleTest finds this by argument type and shows the case's name in its messages; without it the
// struct would be printed as raw bytes. It has to stay in the struct's namespace.
void PrintTo(const LogLevelCase& c, std::ostream* os) {
    *os << c.name;
}

class AppDelegateLogLevelTest : public AppDelegateTest, public testing::WithParamInterface<LogLevelCase> {};

TEST_P(AppDelegateLogLevelTest, TheCommandLineChoosesTheLogLevel) {
    const auto& c = GetParam();
    AppDelegate delegate(fApp.environment(c.arguments));
    delegate.applicationDidFinishLaunching(nullptr);
    // The text stops after the level, so the check does not depend on how the line goes on.
    EXPECT_EQ(logHas("Logger initialized successfully (logLevel: " + c.levelText), c.debugLinesWritten);
    EXPECT_EQ(logHas("Application started"), c.debugLinesWritten);
    EXPECT_EQ(logHas("Checking for updates."), c.debugLinesWritten);
    // Expected in each case, even at "none": the notice about the language is not one of the debug
    // lines that the option holds back.
    EXPECT_TRUE(logHas("Language code is nil when application starts, hence default language code will be used."));
}

// An unknown level is passed over and does not end the search: alone it leaves "none", but
// followed by "-log debug" the later option counts. "warning" is a known level, yet too high for
// debug lines to be written.
INSTANTIATE_TEST_SUITE_P(
    LogTable, AppDelegateLogLevelTest,
    testing::Values(LogLevelCase{"NoOption", {"skyloom"}, "none", false},
                    LogLevelCase{"Debug", {"skyloom", "-log", "debug"}, "debug", true},
                    LogLevelCase{"Trace", {"skyloom", "-log", "trace"}, "trace", true},
                    LogLevelCase{"UnknownLevel", {"skyloom", "-log", "verbose"}, "none", false},
                    LogLevelCase{"UnknownThenDebug", {"skyloom", "-log", "verbose", "-log", "debug"}, "debug", true},
                    LogLevelCase{"Warning", {"skyloom", "-log", "warning"}, "warning", false}),
    [](const testing::TestParamInfo<LogLevelCase>& info) { return info.param.name; });

TEST_F(AppDelegateTest, StartsUpInOrderAndAsksForTheLicenceOnlyUntilItIsAccepted) {
    {
        // The environment is given as "Beta" and reaches the updater as "beta"; the second start
        // names none and gets "production".
        AppDelegate delegate(fApp.environment({"skyloom", "--env", "Beta"}));
        bool launched = false;
        delegate.applicationDidFinishLaunching([&] { launched = true; });
        EXPECT_TRUE(launched) << "the user accepted";
        // An update window opens over the main window, once the licence window is gone.
        EXPECT_THAT(fApp.calls->calls, ElementsAre("configureUpdater(beta)", "initializeClient", "navigateHome",
                                                   "showEndUserLicenseAgreement", "checkForUpdatesInBackground"));
    }
    // The record is shared by both starts. Emptied here, the second list shows only what the
    // second delegate did.
    fApp.calls->calls.clear();
    // The settings are written to the store's file before the next delegate is made, as an earlier
    // run would have left them. With the acceptance stored, the licence call drops out of the list
    // and the update check follows the home page directly.
    UserDefaults(fApp.storeFile).setValue("EndUserAgreementAccepted", true);
    UserDefaults(fApp.storeFile).setValue("i18n_language", "fr");
    AppDelegate delegate(fApp.environment({"skyloom"}));
    delegate.applicationDidFinishLaunching(nullptr);
    EXPECT_THAT(fApp.calls->calls, ElementsAre("configureUpdater(production)", "initializeClient", "navigateHome",
                                               "checkForUpdatesInBackground"));
    EXPECT_TRUE(logHas("Language code is: fr when application starts"));
}

// The licence window returns at once: the rest of the start waits for the acceptance, which a user who quits never
// gives.
TEST_F(AppDelegateTest, ALicenceNotYetAcceptedHoldsTheRestOfTheStart) {
    fApp.windowManager->licenceAnswer = nullptr;
    AppDelegate delegate(fApp.environment());
    bool launched = false;
    delegate.applicationDidFinishLaunching([&] { launched = true; });
    EXPECT_FALSE(launched);
    EXPECT_THAT(fApp.calls->calls, testing::Contains("showEndUserLicenseAgreement"));
    // The update check comes after the acceptance, so it must be missing along with the launched
    // callback.
    EXPECT_THAT(fApp.calls->calls, testing::Not(testing::Contains("checkForUpdatesInBackground")));
}

TEST_F(AppDelegateTest, HandsOnlyTheFirstUrlOfADeliveryToTheClientManager) {
    AppDelegate delegate(fApp.environment());
    // Two addresses arrive in one delivery, and the exact list below shows that the second is
    // dropped. It also shows that the updater is configured without applicationDidFinishLaunching
    // having run.
    delegate.application({"skyloom://first", "skyloom://second"});
    EXPECT_THAT(fApp.calls->calls,
                ElementsAre("configureUpdater(production)", "launchUrlFromBrowser(skyloom://first)"));
    EXPECT_TRUE(logHas("Application launched from browser or terminal"));
    delegate.applicationWillTerminate();
    EXPECT_TRUE(logHas("Application terminated"));
    EXPECT_FALSE(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
}

// The portal's requests reach the deployment's fixed addresses; a file without them leaves the resolver alone.
TEST_F(AppDelegateTest, HandsTheDeploymentsFixedAddressesToThePortalsRequests) {
    // The entries are host:port:address, parted by commas. The blank after the comma is trimmed,
    // and the IPv6 address keeps its brackets, which set its own colons apart from the separators.
    test::writeFile(fApp.folder.file("deployment.ini"),
                    "[Network]\nResolve=portal-a.corp.internal:8443:127.0.0.1, portal-b.corp.internal:443:[::1]\n");
    {
        AppDelegate delegate(fApp.environment());
        EXPECT_THAT(GatewayTransportConfiguration::current().resolve,
                    ElementsAre("portal-a.corp.internal:8443:127.0.0.1", "portal-b.corp.internal:443:[::1]"));
        EXPECT_TRUE(logHas("Resolving 2 service host names to fixed addresses"));
    }
    // The transport outlives the delegate. Without this reset the two addresses from above would
    // still be there, and the check for an empty list would fail whatever the second file says.
    GatewayTransportConfiguration::setCurrent({});
    // This entry has a host and a port but no address. It is not taken in part: the list stays
    // empty and the log names the setting.
    test::writeFile(fApp.folder.file("deployment.ini"), "[Network]\nResolve=portal-a.corp.internal:443\n");
    AppDelegate delegate(fApp.environment());
    EXPECT_TRUE(GatewayTransportConfiguration::current().resolve.empty());
    EXPECT_TRUE(logHas("Deployment value Network/Resolve holds something that is not host:port:address"));
    DeploymentConfiguration::setCurrent({});
}

// The deployment's extra authorities are trusted by the portal's requests and by the toolkit's TLS once the delegate
// is made, though the bundle is read beside the services' start; a bundle without a certificate is named.
TEST_F(AppDelegateTest, TrustsTheDeploymentsExtraAuthoritiesOnceMade) {
    const auto savedTls = QSslConfiguration::defaultConfiguration();
    const auto authority = test::TestCertificates::shared().caCertificate;
    const auto authorityCertificates = QSslCertificate::fromPath(QString::fromStdString(authority.string()));
    // The log line below speaks of 1 authority, which holds only if the test's bundle has exactly
    // one certificate.
    ASSERT_EQ(authorityCertificates.size(), 1);
    test::writeFile(fApp.folder.file("deployment.ini"), "[Trust]\nExtraCaBundle=" + authority.string() + "\n");
    {
        AppDelegate delegate(fApp.environment());
        EXPECT_EQ(GatewayTransportConfiguration::current().extraCaBundlePath, authority);
        // Checked right after construction, with no wait: the constructor must not return before
        // the bundle has been read and applied.
        EXPECT_TRUE(QSslConfiguration::defaultConfiguration().caCertificates().contains(authorityCertificates.front()));
        EXPECT_TRUE(logHas("Trusting 1 extra certificate authorities from " + authority.string()));
    }
    // Takes the authority out of the process's trust again. The second delegate has to start from
    // the saved state, as its result is compared with it.
    QSslConfiguration::setDefaultConfiguration(savedTls);
    GatewayTransportConfiguration::setCurrent({});
    const auto empty = fApp.folder.file("empty.pem");
    test::writeFile(empty, "not a certificate\n");
    test::writeFile(fApp.folder.file("deployment.ini"), "[Trust]\nExtraCaBundle=" + empty.string() + "\n");
    {
        AppDelegate delegate(fApp.environment());
        // A bundle that yields no certificate leaves the trusted authorities exactly as they were,
        // and the start goes on with a line in the log.
        EXPECT_EQ(QSslConfiguration::defaultConfiguration().caCertificates(), savedTls.caCertificates());
        EXPECT_TRUE(logHas("No certificate could be read from the extra CA bundle " + empty.string()));
    }
    GatewayTransportConfiguration::setCurrent({});
    DeploymentConfiguration::setCurrent({});
}

TEST_F(AppDelegateTest, WritesStandardErrorToTheLogOnceWithoutFeedingItBack) {
    {
        AppDelegate delegate(fApp.environment());
        // One write, one chunk: each is read before the next is written.
        std::fputs("a line from a library\n", stderr);
        // Flushed and then awaited, so that this line forms a chunk of its own. Joined with the
        // bytes that follow, it would be logged as non-ASCII data of a larger size and its text
        // would be lost.
        std::fflush(stderr);
        ASSERT_TRUE(test::waitUntil([&] { return logHas("a line from a library"); }));
        // Five characters without a terminating zero, so sizeof gives 5. The single byte 0xC3 lies
        // outside ASCII and makes the whole chunk appear by its size alone.
        const char nonAscii[] = {'a', 'b', static_cast<char>(0xC3), 'c', 'd'};
        ASSERT_EQ(::write(STDERR_FILENO, nonAscii, sizeof nonAscii), 5);
        ASSERT_TRUE(test::waitUntil([&] { return logHas("<Non-ascii data of size5>"); }));
        qWarning("a warning of the toolkit");
    }
    // Counted after the delegate is gone, so lines written while it shuts down are included.
    EXPECT_EQ(countInLog("StandardError received error: a line from a library\n"), 1u);
    EXPECT_EQ(countInLog("StandardError received error: <Non-ascii data of size5>\n"), 1u);
    EXPECT_EQ(countInLog("a warning of the toolkit"), 1u) << "Qt's messages go to the log directly";
    EXPECT_EQ(countInLog("StandardError received error: a warning"), 0u);
    // Two chunks were written to standard error, so two such lines are expected in all. A log line
    // that came back through the capture would raise the number.
    EXPECT_EQ(countInLog("StandardError received error: "), 2u) << "nothing the log wrote came back";
}

TEST(StandardErrorCaptureTest, NamesTheSizeOfAChunkThatIsNotAscii) {
    // The literal is split because a hex escape takes all the hex digits after it: written
    // together, "c" and "d" would become part of the escape.
    EXPECT_EQ(StandardErrorCapture::textOfChunk(std::string("ab\xC3"
                                                            "cd")),
              "<Non-ascii data of size5>\n");
    EXPECT_EQ(StandardErrorCapture::textOfChunk("plain\nlines\n"), "plain\nlines\n");
    // The border of ASCII: 0x7F is the last byte passed on as text, 0x80 the first that is
    // replaced. Text is returned as it came, with no line break added, while the replacement
    // brings its own.
    EXPECT_EQ(StandardErrorCapture::textOfChunk(std::string("\x7F")), "\x7F");
    EXPECT_EQ(StandardErrorCapture::textOfChunk(std::string("\x80")), "<Non-ascii data of size1>\n");
}

// The fatal stop is written to the log before the process ends; the child
// process of the death test finds the log's folder in its environment.
TEST(AppDelegateDeathTest, StopsWhenAServiceCannotBeResolved) {
    // In this style the child process starts the test program anew and runs this test from its
    // beginning, so the code before EXPECT_EXIT runs in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static const char* kHomeVariable = "SKYLOOM_DELEGATE_DEATH_HOME";
    // Filled only in the parent, which thereby owns the folder and removes it at the end. The
    // child merely uses the path.
    std::optional<test::TemporaryFolder> made;
    std::filesystem::path home;
    // The variable tells the two apart. The parent finds it unset, makes the folder and sets it;
    // the child inherits it and logs to the same place. With a folder of its own, the child would
    // leave the parent nothing to read.
    if (const char* inherited = std::getenv(kHomeVariable)) {
        home = inherited;
    } else {
        made.emplace();
        home = made->path();
        setenv(kHomeVariable, home.c_str(), 1);
    }
    // Leaves the client manager unregistered, so making the delegate has to end the process with
    // SIGABRT. The log's home is set first, so that the lines about the failure land in the shared
    // folder.
    EXPECT_EXIT(
        {
            LogManager::setHomeDirectory(home);
            test::AppTestEnvironment app;
            app.registerClientManager = false;
            AppDelegate delegate(app.environment());
        },
        testing::KilledBySignal(SIGABRT), "");
    // Only the parent gets here. If the test is repeated in the same process, a variable left set
    // would lead it to a folder that has been removed.
    unsetenv(kHomeVariable);
    // The child is dead by now, so what the file holds was written out before the abort. Both the
    // error and the fatal stop have to name the service that is missing.
    const auto log = test::readFile(home / "logs/client/skyloom-client-manager.log");
    EXPECT_NE(log.find("Application cannot be started. Error: Cannot resolve ISkyloomClientManager"),
              std::string::npos);
    EXPECT_NE(log.find("Fatal Error due to application initialization error: Cannot resolve ISkyloomClientManager"),
              std::string::npos);
}

} // namespace
} // namespace skyloom
