#pragma once

#include "App/AppDelegate.h"
#include "Deployment/DeploymentConfiguration.h"
#include "PortalSimulator.h"
#include "TestSupport/TemporaryFolder.h"

#include "QuaselDataChannelMessages_types.h"

#include <QSslConfiguration>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace skyloom {

class AppLaunchViewController;
class ErrorPageViewController;
class IViewController;
class ViewerManager;

namespace test {

// One whole session of the client as the application assembles it (the shared composition root, every service,
// page, the web view, the viewer and the adapter), offscreen, against the simulated portal on loopback, which starts
// a simulated instance of its own for each session it hands out. The run has a home of its own (configuration,
// data, downloads and the client's logs and metrics), a deployment file that makes the client trust the test CA,
// and the portal host resolved to loopback for the web engine and for the portal's HTTPS calls. The instance's
// remote storage is a folder of the test.
//
// After the run, the client's logs and metrics are scanned for the secrets the portal handed out (its session
// cookies, CSRF token and the instances' connection tokens, the upload forms' signed fields): none may appear there.
class WholeSession : public testing::Test {
protected:
    static constexpr int kWaitMs = 30000;

    WholeSession();
    ~WholeSession() override;
    void TearDown() override;

    // The portal's options for this run; a test may change them before starting the client.
    static simulator::PortalSimulatorOptions portalOptions(const std::filesystem::path& storageFolder);

    // Starts the client as a fresh start does and hands it the launch URL of the portal page.
    void startClientWith(const std::string& portalUrl);
    // Hands the running client the launch URL of a portal page, as a link the user follows later does.
    void followLink(const std::string& portalUrl);
    // The client's launch URL for a portal page: the client's scheme around the page's URL in base64.
    static std::string launchUrl(const std::string& portalUrl);

    // ---- What the user sees ----
    std::shared_ptr<IViewController> currentPage() const;
    template <class Page> std::shared_ptr<Page> currentPageAs() const {
        return std::dynamic_pointer_cast<Page>(currentPage());
    }
    std::shared_ptr<ViewerManager> viewer() const;
    QWidget* streamingWindow() const;
    // Whether the streaming window shows the head's picture of the instance: most of its area in the head's colour.
    bool showsInstancePicture() const;
    // Whether the window shows the picture of the instance's head of that index, with nothing over it.
    static bool showsHead(QWidget* window, int head);
    // Every streaming window the user sees, the main one and those of full screen on several monitors.
    static std::vector<QWidget*> streamingWindows();
    // Waits until the streaming window shows frames of the instance.
    bool waitForFrames() const;
    // Whether the client streams right now. A stop closes the connection and the windows at once; the adapter's
    // state follows the framework's report of the connection's end, which comes from the framework's own thread a
    // moment later, so a test waits for it to read "not streaming".
    bool streaming() const;
    // Triggers the streaming window's toolbar item, or an item of one of its menus.
    void triggerToolbarItem(const QString& identifier) const;
    // Whether the main window is shown, not minimised.
    bool mainWindowShown() const;
    // Waits until the error page shows in a main window the user sees; none when it did not.
    std::shared_ptr<ErrorPageViewController> waitForErrorPage() const;
    // Waits until the catalog, with its applications listed and nothing over them, shows in a main window the user
    // sees; none when it did not.
    std::shared_ptr<AppLaunchViewController> waitForCatalog() const;
    // The user asks the client to quit; `quit` stands for the application's end.
    void requestQuit(std::function<void()> quit);

    // ---- What the instances and the portal saw ----
    // The data-channel messages the instances' agents received, in order.
    std::vector<quasel::ClientMessage> agentReceived() const;
    // How many streaming sessions the instances accepted.
    int sessionsAccepted() const;
    bool portalAnswered(const std::string& route, int status) const;
    bool runOnInstance(std::size_t index, const std::function<void(simulator::StreamingInstanceServer&)>& command);
    // Runs on each instance the portal starts from now on, before it takes its first connection.
    void setUpInstances(std::function<void(simulator::StreamingInstanceServer&)> setUp);

    TemporaryFolder fHome;
    const bool fPrepared;
    TemporaryFolder fStorage;
    std::unique_ptr<simulator::PortalSimulator> fPortal;

private:
    static bool prepare(const std::filesystem::path& home);
    std::filesystem::path logHome() const;
    void recordInstanceEvents();

    // A start sets the process's deployment values and TLS trust; they go back as they were when the test ends.
    const DeploymentConfiguration fDeployment = DeploymentConfiguration::current();
    const QSslConfiguration fTls = QSslConfiguration::defaultConfiguration();
    std::unique_ptr<AppDelegate> fDelegate;
    mutable std::mutex fMutex;
    std::vector<quasel::ClientMessage> fAgentReceived;
    int fSessionsAccepted = 0;
    std::function<void(simulator::StreamingInstanceServer&)> fInstanceSetUp;
    // How many variables the environment held once the simulators' threads ran.
    std::size_t fEnvironmentSize = 0;
};

} // namespace test
} // namespace skyloom
