#include "App/AppDelegate.h"

#include "App/QtMessageLogHandler.h"
#include "App/StandardErrorCapture.h"
#include "Constants/K.h"
#include "Core/AppDependencyProvider.h"
#include "Core/ISkyloomClientManager.h"
#include "Core/IUpdateManager.h"
#include "Core/SkyloomCommandLine.h"
#include "Deployment/DeploymentConfiguration.h"
#include "Gateway/CurlConnectionPool.h"
#include "Gateway/GatewayTransportConfiguration.h"
#include "Localization/InterfaceLanguage.h"
#include "Localization/LocalizationUtility.h"
#include "Metrics/IMetricService.h"
#include "Navigation/IViewController.h"
#include "Metrics/MetricNames.h"
#include "Metrics/Metrics.h"
#include "Settings/ISkyloomSettingsService.h"
#include "Utilities/UserDefaults.h"
#include "Windows/ISkyloomClientWindowManager.h"
#include "Windows/WindowMinimizing.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QTimer>
#include <QtGlobal>

namespace skyloom {

namespace {

std::string levelText(const std::optional<LogLevel>& level) {
    return level ? std::string(logLevelName(*level)) : std::string("none");
}

// The certificates of the deployment's extra bundle. Reading the first certificate starts the toolkit's TLS library,
// some 15 ms.
QList<QSslCertificate> readExtraAuthorities(const std::filesystem::path& bundle) {
    return QSslCertificate::fromPath(QString::fromStdString(bundle.string()), QSsl::Pem);
}

} // namespace

AppDelegate::Environment AppDelegate::Environment::standard() {
    const auto provider = AppDependencyProvider::shared();
    return {provider, [provider] { provider->assembleContainer(); }, SkyloomCommandLine::shared(),
            DeploymentConfiguration::defaultFile(), UserDefaults::standardFile()};
}

const std::map<std::string, std::string>& AppDelegate::labelFolders() {
    static const std::map<std::string, std::string> folders{
        {"skyloom-client-manager", "logs/client"}, {"zentra", "logs/zentra"}, {"metrics", "metrics"}};
    return folders;
}

AppDelegate::AppDelegate(Environment environment) : fEnvironment(std::move(environment)) {
    appDependencyProvider = fEnvironment.resolver;
    skyloomCommandLine = fEnvironment.commandLine;
    const auto level = skyloomCommandLine->commandLineLogLevel();
    const bool useBetaEndpoint = skyloomCommandLine->isBetaEnvironment();
    LogManager::initialize(defaultLabel, labelFolders(), level.value_or(LogLevel::Info));
    logger = LogManager::defaultLogger();
    QtMessageLogHandler::install();
    LOG_DEBUG(logger, "Logger initialized successfully (logLevel: {}", levelText(level));
    try {
        applyDeploymentConfiguration();
        fEnvironment.assemble();
        Metrics::bootstrap(appDependencyProvider->resolve<IMetricService>());
        settingsService = appDependencyProvider->resolve<ISkyloomSettingsService>();
        skyloomClientManager = appDependencyProvider->resolve<ISkyloomClientManager>();
        updateManager = appDependencyProvider->resolve<IUpdateManager>();
        trustExtraAuthorities();
        openStandardErrorPipe();
        updateManager->configureUpdater(useBetaEndpoint);
    } catch (const std::exception& error) {
        LOG_CRITICAL(logger, "Application cannot be started. Error: {}", error.what());
        qFatal("Fatal Error due to application initialization error: %s", error.what());
    }
}

AppDelegate::~AppDelegate() = default;

// Read before the container is filled: the services read the values once, when first made.
void AppDelegate::applyDeploymentConfiguration() {
    std::vector<std::string> problems;
    auto deployment = DeploymentConfiguration::load(fEnvironment.deploymentFile, &problems);
    for (const auto& problem : problems) {
        LOG_WARNING(logger, "{}", problem);
    }
    if (deployment.extraCaBundle) {
        auto transport = GatewayTransportConfiguration::current();
        transport.extraCaBundlePath = *deployment.extraCaBundle;
        GatewayTransportConfiguration::setCurrent(transport);
        // Read while the services are made; trusted by the toolkit's TLS before this constructor returns, long before
        // any connection.
        fExtraAuthorities = {*deployment.extraCaBundle,
                             std::async(std::launch::async, readExtraAuthorities, *deployment.extraCaBundle)};
    }
    if (deployment.hostResolutions) {
        auto transport = GatewayTransportConfiguration::current();
        transport.resolve = *deployment.hostResolutions;
        GatewayTransportConfiguration::setCurrent(transport);
        LOG_INFO(logger, "Resolving {} service host names to fixed addresses", transport.resolve.size());
    }
    DeploymentConfiguration::setCurrent(std::move(deployment));
}

// The deployment's extra authorities, trusted by the portal's https requests (set above, before the services were
// made) and by the web view and the streaming connection's TLS beside the system's.
void AppDelegate::trustExtraAuthorities() {
    if (!fExtraAuthorities.certificates.valid()) {
        return;
    }
    const auto& bundle = fExtraAuthorities.bundle;
    const auto certificates = fExtraAuthorities.certificates.get();
    if (certificates.isEmpty()) {
        LOG_WARNING(logger, "No certificate could be read from the extra CA bundle {}", bundle.string());
        return;
    }
    auto tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(tls);
    LOG_INFO(logger, "Trusting {} extra certificate authorities from {}", certificates.size(), bundle.string());
}

void AppDelegate::openStandardErrorPipe() {
    pipe = std::make_unique<StandardErrorCapture>(logger);
}

void AppDelegate::applicationDidFinishLaunching(std::function<void()> launched) {
    LOG_DEBUG(logger, "Application started");
    checkSystemLanguage();
    bool licenceAsked = false;
    try {
        Metrics::instrument(
            [this, &licenceAsked, &launched] {
                skyloomClientManager->initializeClient();
                const auto windowManager = skyloomClientManager->skyloomClientWindowManager();
                windowManager->navigateHome();
                // The portal's requests share one pool, whose HTTP library and trust store (the system's bundle,
                // some 25 ms to read) the first request would otherwise load while the catalog waits for them. They
                // are loaded once the main window is up, beside the web engine's set-up that comes before any
                // request, and not before it, where they only delayed the window.
                QTimer::singleShot(0, QCoreApplication::instance(),
                                   [] { QThreadPool::globalInstance()->start([] { CurlConnectionPool::current(); }); });
                if (!settingsService->isEulaAccepted()) {
                    LOG_INFO(logger, "Asking for the licence agreement");
                    licenceAsked = true;
                    // The delegate lives as long as the application, whose windows the licence window is one of.
                    windowManager->showEndUserLicenseAgreement([this, launched] { finishLaunchingAccepted(launched); });
                }
            },
            MetricNames::onStartup, {});
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Application could not be started: {}", error.what());
        qFatal("Application could not be started: %s", error.what());
    }
    if (!licenceAsked) {
        finishLaunchingAccepted(launched);
    }
}

// Checked only now, so that an update window opens over the main window, not under the licence window that the main
// window would then cover.
void AppDelegate::finishLaunchingAccepted(const std::function<void()>& launched) {
    LOG_DEBUG(logger, "Checking for updates.");
    checkForUpdate();
    if (launched) {
        launched();
    }
}

void AppDelegate::checkSystemLanguage() {
    const auto language = UserDefaults(fEnvironment.userDefaultsFile).stringValue(K::languageKey);
    InterfaceLanguage::apply(language.value_or(LocalizationUtility::fallbackLanguage()));
    if (!language) {
        LOG_WARNING(logger, "Language code is nil when application starts, hence default language code will be used.");
        LOG_INFO(logger, "The desktop's language decides the interface language: {}",
                 LocalizationUtility::fallbackLanguage());
        return;
    }
    LOG_INFO(logger, "Language code is: {} when application starts", *language);
}

void AppDelegate::checkForUpdate() {
    Metrics::instrument([this] { updateManager->checkForUpdatesInBackground(); }, MetricNames::isUpdateAvailable, {});
}

void AppDelegate::application(const std::vector<std::string>& urls) {
    LOG_INFO(logger, "Application launched from browser or terminal");
    if (urls.empty()) {
        qFatal("AppLaunch with url scheme has missing data");
    }
    skyloomClientManager->launchUrlFromBrowser(urls.front());
}

void AppDelegate::applicationShouldHandleReopen() {
    LOG_INFO(logger, "Application started again; its main window comes forward");
    if (const auto windowManager = skyloomClientManager->skyloomClientWindowManager()) {
        windowManager->showMainWindow();
    }
}

QWidget* AppDelegate::mainWindowInSight() const {
    const auto windowManager = skyloomClientManager->skyloomClientWindowManager();
    const auto page = windowManager ? windowManager->getCurrentViewController() : nullptr;
    auto* view = page ? page->view() : nullptr;
    auto* window = view ? view->window() : nullptr;
    return window && window->isVisible() && !WindowMinimizing::isMinimized(*window) ? window : nullptr;
}

void AppDelegate::applicationShouldTerminate(std::function<void()> terminate) {
    LOG_INFO(logger, "Application asked to quit");
    skyloomClientManager->requestQuit(std::move(terminate));
}

void AppDelegate::applicationShouldTerminateWithoutAsking(std::function<void()> terminate) {
    LOG_INFO(logger, "Application asked to quit by the system: no question is asked");
    skyloomClientManager->quitLeavingSession(std::move(terminate));
}

bool AppDelegate::quitHasBegun() const {
    return skyloomClientManager->quitHasBegun();
}

void AppDelegate::applicationWillTerminate() {
    LOG_INFO(logger, "Application terminated");
}

} // namespace skyloom
