#include "WholeSessionFixture.h"

#include "SecretScan.h"

#include "Core/AppDependencyProvider.h"
#include "Core/ISkyloomClientManager.h"
#include "Core/SkyloomCommandLine.h"
#include "Gateway/GatewayTransportConfiguration.h"
#include "Interfaces/MirelViewer.h"
#include "Logging/LogManager.h"
#include "Logging/LogWriteQueue.h"
#include "Controls/TransitionView.h"
#include "Navigation/IViewController.h"
#include "Pages/Catalog/AppLaunchViewController.h"
#include "Pages/ErrorPageViewController.h"
#include "QuaselThriftCodec.h"
#include "StreamingInstanceDisplay.h"
#include "StreamingInstanceServer.h"
#include "TestSupport/TestCertificates.h"
#include "TestSupport/WaitUntil.h"
#include "TestSupport/WebEngineTestHarness.h"
#include "Toolbar/ViewerToolbar.h"
#include "Utilities/UserDefaults.h"
#include "Viewer/ViewerManager.h"
#include "Views/StreamingTransitionView.h"
#include "Windows/ISkyloomClientWindowManager.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <cstdlib>

#include <unistd.h>

namespace skyloom::test {

namespace {

void setFolderVariable(const char* name, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    setenv(name, folder.c_str(), 1);
}

std::shared_ptr<AppDependencyProvider> provider() {
    return AppDependencyProvider::shared();
}

// The share of sampled pixels of the image that have the colour.
double shareOfColour(const QImage& image, const QColor& colour) {
    constexpr int kSteps = 40;
    if (image.isNull()) {
        return 0;
    }
    int matching = 0;
    for (int row = 0; row < kSteps; ++row) {
        for (int column = 0; column < kSteps; ++column) {
            const auto pixel = image.pixelColor(column * (image.width() - 1) / (kSteps - 1),
                                                row * (image.height() - 1) / (kSteps - 1));
            matching += pixel.rgb() == colour.rgb() ? 1 : 0;
        }
    }
    return static_cast<double>(matching) / (kSteps * kSteps);
}

std::size_t environmentSize() {
    std::size_t size = 0;
    for (char** entry = environ; *entry; ++entry) {
        ++size;
    }
    return size;
}

} // namespace

// The home, the web engine and the portal's options are made before anything reads the standard paths.
WholeSession::WholeSession() : fPrepared(prepare(fHome.path())) {
    fPortal = std::make_unique<simulator::PortalSimulator>(portalOptions(fStorage.path()));
    recordInstanceEvents();
    auto transport = GatewayTransportConfiguration::current();
    transport.resolve = {"portal-alpha.skyloom.test:" + std::to_string(fPortal->port()) + ":127.0.0.1"};
    GatewayTransportConfiguration::setCurrent(transport);
    // The licence was accepted on an earlier start: nothing stands between the launch URL and the portal page.
    UserDefaults(UserDefaults::standardFile()).setValue("EndUserAgreementAccepted", true);
    fEnvironmentSize = environmentSize();
}

WholeSession::~WholeSession() {
    if (fDelegate) {
        fDelegate->applicationWillTerminate();
    }
    GatewayTransportConfiguration::setCurrent({});
    DeploymentConfiguration::setCurrent(fDeployment);
    QSslConfiguration::setDefaultConfiguration(fTls);
    // The instances' threads record what the client sends until the portal has stopped them: the client and then
    // the portal go while the records and their lock are still there, not after them.
    fDelegate.reset();
    fPortal.reset();
}

bool WholeSession::prepare(const std::filesystem::path& home) {
    setFolderVariable("HOME", home);
    setFolderVariable("XDG_CONFIG_HOME", home / ".config");
    setFolderVariable("XDG_DATA_HOME", home / ".local/share");
    setFolderVariable("XDG_CACHE_HOME", home / ".cache");
    std::filesystem::create_directories(home / "Downloads");
    LogManager::setHomeDirectory(home / "client");
    prepareWebEngine();
    return true;
}

std::filesystem::path WholeSession::logHome() const {
    return fHome.path() / "client";
}

simulator::PortalSimulatorOptions WholeSession::portalOptions(const std::filesystem::path& storageFolder) {
    simulator::PortalSimulatorOptions options;
    options.certificate = TestCertificates::shared().serverCertificate;
    options.key = TestCertificates::shared().serverKey;
    options.startInstances = true;
    options.instanceStorageFolder = storageFolder;
    options.launchAppId = "notepad";
    options.describesUntilActive = 2;
    options.retryIntervalMillis = 300;
    return options;
}

void WholeSession::recordInstanceEvents() {
    fPortal->instances()->setInstanceSetUp([this](simulator::StreamingInstanceServer& server) {
        std::function<void(simulator::StreamingInstanceServer&)> setUp;
        {
            std::lock_guard lock(fMutex);
            setUp = fInstanceSetUp;
        }
        if (setUp) {
            setUp(server);
        }
        QObject::connect(&server, &simulator::StreamingInstanceServer::channelMessageReceived, &server,
                         [this](const QString&, const QString&, const QByteArray& data) {
                             if (auto message = simulator::QuaselThriftCodec::decode<quasel::ClientMessage>(data)) {
                                 std::lock_guard lock(fMutex);
                                 fAgentReceived.push_back(std::move(*message));
                             }
                         });
        QObject::connect(&server, &simulator::StreamingInstanceServer::sessionAccepted, &server, [this] {
            std::lock_guard lock(fMutex);
            ++fSessionsAccepted;
        });
    });
}

void WholeSession::startClientWith(const std::string& portalUrl) {
    const auto deployment = fHome.path() / "deployment.ini";
    writeFile(deployment, "[Trust]\nExtraCaBundle=" + TestCertificates::shared().caCertificate.string() + "\n");
    const auto shared = provider();
    AppDelegate::Environment environment{shared, [shared] { shared->assembleContainer(); },
                                         std::make_shared<SkyloomCommandLine>([] {
                                             return std::vector<std::string>{"skyloom", "-log", "trace"};
                                         }),
                                         deployment, UserDefaults::standardFile()};
    fDelegate = std::make_unique<AppDelegate>(std::move(environment));
    fDelegate->applicationDidFinishLaunching(nullptr);
    fDelegate->application({launchUrl(portalUrl)});
}

void WholeSession::followLink(const std::string& portalUrl) {
    fDelegate->application({launchUrl(portalUrl)});
}

std::string WholeSession::launchUrl(const std::string& portalUrl) {
    return "skyloom:" + QByteArray::fromStdString(portalUrl).toBase64().toStdString();
}

// A session still streaming at the end of a test is stopped while its client is here. Otherwise what the session
// still has under way (an automatic reconnect after the test took its proxy or instance away) runs in the next
// test's event loop, where a failed reconnect's question waits for an answer that nobody gives.
void WholeSession::TearDown() {
    if (streamingWindow()) {
        viewer()->stop(false);
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    LogWriteQueue::shared().waitUntilIdle();
    const auto found = secretsWrittenUnder(logHome(), fPortal->secrets());
    EXPECT_TRUE(found.empty()) << "secrets of the run were written to the client's logs or metrics:\n"
                               << testing::PrintToString(found);
    EXPECT_TRUE(std::filesystem::exists(logHome() / "logs/client")) << "the scan saw the client's log";
    // Adding a variable may move the environment's array and free the old one while another thread's getenv reads
    // it; the test's own variables and the web engine's are all set before the first thread starts.
    EXPECT_EQ(environmentSize(), fEnvironmentSize) << "a variable was added to the environment while threads ran";
}

std::shared_ptr<IViewController> WholeSession::currentPage() const {
    if (!fDelegate) {
        return nullptr;
    }
    return provider()->resolve<ISkyloomClientManager>()->skyloomClientWindowManager()->getCurrentViewController();
}

std::shared_ptr<ViewerManager> WholeSession::viewer() const {
    return std::dynamic_pointer_cast<ViewerManager>(provider()->resolve<MirelViewer>());
}

QWidget* WholeSession::streamingWindow() const {
    return fDelegate ? viewer()->getStreamingWindow() : nullptr;
}

bool WholeSession::showsInstancePicture() const {
    return showsHead(streamingWindow(), 0);
}

bool WholeSession::showsHead(QWidget* window, int head) {
    if (!window || !window->isVisible()) {
        return false;
    }
    const auto* transition = window->findChild<StreamingTransitionView*>();
    return (!transition || !transition->isVisible()) &&
           shareOfColour(window->grab().toImage(), simulator::StreamingInstanceDisplay::headColor(head)) > 0.5;
}

std::vector<QWidget*> WholeSession::streamingWindows() {
    std::vector<QWidget*> windows;
    for (auto* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->findChild<ViewerToolbar*>() != nullptr) {
            windows.push_back(window);
        }
    }
    return windows;
}

bool WholeSession::waitForFrames() const {
    return waitUntil([&] { return showsInstancePicture() && streaming(); }, kWaitMs);
}

bool WholeSession::streaming() const {
    // Without a streaming window there is no adapter to ask (asking logs an error).
    const auto adapter = streamingWindow() ? viewer()->getProtocolAdapter() : nullptr;
    return adapter && adapter->state() == ProtocolState::streaming;
}

void WholeSession::triggerToolbarItem(const QString& identifier) const {
    auto* window = streamingWindow();
    ASSERT_NE(window, nullptr);
    auto* toolbar = window->findChild<ViewerToolbar*>();
    ASSERT_NE(toolbar, nullptr);
    // As a user does: once the toolbar has come on, after the session's layout has settled.
    ASSERT_TRUE(waitUntil([toolbar] { return toolbar->isItemsEnabled(); }, kWaitMs));
    // On several screens the full-screen item is a menu holding an entry of the same name; the entry is what acts.
    QAction* item = nullptr;
    for (auto* candidate : toolbar->findChildren<QAction*>(identifier)) {
        if (!candidate->menu()) {
            item = candidate;
            break;
        }
    }
    if (!item) {
        item = toolbar->item(identifier);
    }
    ASSERT_NE(item, nullptr) << identifier.toStdString();
    item->trigger();
}

bool WholeSession::mainWindowShown() const {
    const auto page = currentPage();
    const auto* window = page && page->view() ? page->view()->window() : nullptr;
    return window && window->isVisible() && !window->isMinimized();
}

std::shared_ptr<ErrorPageViewController> WholeSession::waitForErrorPage() const {
    std::shared_ptr<ErrorPageViewController> page;
    return waitUntil([&] { return (page = currentPageAs<ErrorPageViewController>()) != nullptr && mainWindowShown(); },
                     kWaitMs)
               ? page
               : nullptr;
}

std::shared_ptr<AppLaunchViewController> WholeSession::waitForCatalog() const {
    std::shared_ptr<AppLaunchViewController> catalog;
    return waitUntil(
               [&] {
                   catalog = currentPageAs<AppLaunchViewController>();
                   return catalog && mainWindowShown() && !catalog->catalogs().empty() &&
                          !catalog->transitionView()->isOverlayShown();
               },
               kWaitMs)
               ? catalog
               : nullptr;
}

void WholeSession::requestQuit(std::function<void()> quit) {
    fDelegate->applicationShouldTerminate(std::move(quit));
}

std::vector<quasel::ClientMessage> WholeSession::agentReceived() const {
    std::lock_guard lock(fMutex);
    return fAgentReceived;
}

int WholeSession::sessionsAccepted() const {
    std::lock_guard lock(fMutex);
    return fSessionsAccepted;
}

bool WholeSession::portalAnswered(const std::string& route, int status) const {
    for (const auto& request : fPortal->requests()) {
        if (request.route == route && request.status == status) {
            return true;
        }
    }
    return false;
}

bool WholeSession::runOnInstance(std::size_t index,
                                 const std::function<void(simulator::StreamingInstanceServer&)>& command) {
    return fPortal->instances()->onInstance(index, command);
}

void WholeSession::setUpInstances(std::function<void(simulator::StreamingInstanceServer&)> setUp) {
    std::lock_guard lock(fMutex);
    fInstanceSetUp = std::move(setUp);
}

} // namespace skyloom::test
