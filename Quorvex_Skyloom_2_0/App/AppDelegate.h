#pragma once

#include "Core/IDependencyResolver.h"
#include "Logging/LogManager.h"

#include <QList>
#include <QWidget>
#include <QSslCertificate>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace skyloom {

class ISkyloomClientManager;
class ISkyloomCommandLine;
class ISkyloomSettingsService;
class IUpdateManager;
class StandardErrorCapture;

// Starts the program: logging at the level the command line asks for, the
// deployment file's values, the assembled container, the metrics, the
// services it keeps, the standard-error capture and the update manager. When
// launching has finished it checks the stored language, sets the client up,
// shows the main window at home and, for a user who never accepted it, the
// licence agreement, whose window runs until the user decides; the update
// check starts once the licence is accepted and the main window is up. Launch URLs go straight to the client manager.
// Construction or start-up that fails stops the program.
//
// Main thread only.
class AppDelegate {
public:
    // What the process hands the delegate; tests hand their own container.
    struct Environment {
        std::shared_ptr<IDependencyResolver> resolver;
        // Fills the resolver's container.
        std::function<void()> assemble;
        std::shared_ptr<ISkyloomCommandLine> commandLine;
        std::filesystem::path deploymentFile;
        // The user-defaults store the language is read from.
        std::filesystem::path userDefaultsFile;

        // The shared composition root and command line, the files in the
        // application's config folder.
        static Environment standard();
    };

    explicit AppDelegate(Environment environment = Environment::standard());
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Returns at once; `launched` runs once the licence agreement is accepted, at once when it was before. A user who
    // quits in the licence window ends the application, and `launched` never runs.
    void applicationDidFinishLaunching(std::function<void()> launched);
    // URLs the system opens with the client; only the first is handed on.
    void application(const std::vector<std::string>& urls);
    // The program was started again without a URL: the user looks for the client, whose main window may be
    // minimised or closed, so it comes forward.
    void applicationShouldHandleReopen();
    // The main window while the user can see it (shown and not minimised); none otherwise.
    QWidget* mainWindowInSight() const;
    // The user asked to quit; `terminate` ends the application, at once or once a running session is left, never
    // when the user cancels.
    void applicationShouldTerminate(std::function<void()> terminate);
    // The system asked the client to end (a termination signal): nobody is asked, a running session is left as
    // Disconnect leaves it, and `terminate` runs within a few seconds.
    void applicationShouldTerminateWithoutAsking(std::function<void()> terminate);
    void applicationWillTerminate();
    // A quit is asked about, or was let go: the client only waits for its closes to end.
    bool quitHasBegun() const;
    static bool applicationSupportsSecureRestorableState() { return true; }
    // Closing the last window leaves the client running: the main window's
    // close asks to quit like the Quit command does.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }

    // The folder names of the log labels, under the application's data folder.
    static const std::map<std::string, std::string>& labelFolders();
    static constexpr const char* defaultLabel = "skyloom-client-manager";

private:
    void applyDeploymentConfiguration();
    void trustExtraAuthorities();
    void openStandardErrorPipe();
    void checkSystemLanguage();
    void checkForUpdate();
    void finishLaunchingAccepted(const std::function<void()>& launched);

    LoggerPtr logger;
    std::shared_ptr<ISkyloomClientManager> skyloomClientManager;
    std::shared_ptr<ISkyloomCommandLine> skyloomCommandLine;
    std::shared_ptr<ISkyloomSettingsService> settingsService;
    std::shared_ptr<IUpdateManager> updateManager;
    std::shared_ptr<IDependencyResolver> appDependencyProvider;
    std::unique_ptr<StandardErrorCapture> pipe;
    Environment fEnvironment;
    // The deployment's extra bundle, being read on a thread of its own.
    struct ExtraAuthorities {
        std::filesystem::path bundle{};
        std::future<QList<QSslCertificate>> certificates{};
    } fExtraAuthorities;
};

} // namespace skyloom
