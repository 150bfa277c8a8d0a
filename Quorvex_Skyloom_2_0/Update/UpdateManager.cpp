/*
 * Drives the updater and answers its callbacks. configureUpdater must come first;
 * checkForUpdatesInBackground then starts the updater, which asks for its feed through
 * onFeedAddressRequested and reports progress through the other callbacks. The state they share is
 * isUsingGlobalFeed: it selects the feed, selects the regional or global metric names, and limits
 * the fallback to one retry. When a regional cycle ends without an update or with an error other
 * than a user's cancellation, the flag is set and a timer starts a second check.
 */
#include "Update/UpdateManager.h"

#include "Constants/K.h"
#include "Deployment/DeploymentConfiguration.h"
#include "Metrics/MetricNames.h"
#include "Metrics/Metrics.h"
#include "Settings/ISkyloomSettingsService.h"
#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"
#include "Update/UpdaterControllerWrapper.h"
#include "Utilities/BundleVersion.h"
#include "Utilities/ISkyloomTimerFactory.h"

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>

namespace skyloom {

namespace {

// The Linux installers sit beside the other platforms' under /installers/<platform>/<region>/.
constexpr const char* kFeedFolder = "/installers/linux/";
constexpr const char* kFeedFile = "/appcast.xml";
constexpr const char* kGlobalRegion = "global";
constexpr const char* kRetryTimerName = "globalUpdateFeedRetry";

// Region "eu-west-1" gives the path /installers/linux/eu-west-1/appcast.xml. Percent-encoding
// keeps the region a single path segment, since a slash in it would become %2F.
std::string feedAddress(const std::string& host, const std::string& region) {
    const auto encoded = QByteArray::fromStdString(region).toPercentEncoding().toStdString();
    return "https://" + host + kFeedFolder + encoded + kFeedFile;
}

} // namespace

UpdateManager::Options UpdateManager::Options::standard() {
    const auto deployment = DeploymentConfiguration::current();
    // The braces fill Options and the nested updater configuration by position, so the values must
    // follow the order in which the fields are declared.
    return {K::productionUpdateHost(),
            K::betaUpdateHost(),
            {bundleVersion(), softwareupdate::HttpsFetcher(deployment.extraCaBundle.value_or("")), nullptr}};
}

// globalFeedURL is built from options before options is moved into fOptions. Members are
// initialized in the order of their declaration, so globalFeedURL must stay declared ahead of
// fOptions in the class.
UpdateManager::UpdateManager(std::shared_ptr<ISkyloomSettingsService> settingsService,
                             std::shared_ptr<ISkyloomTimerFactory> timerFactory, Options options)
    : settingsService(std::move(settingsService)), logger(LogManager::defaultLogger()),
      globalFeedURL(feedAddress(options.productionUpdateHost, kGlobalRegion)), fTimerFactory(std::move(timerFactory)),
      fOptions(std::move(options)) {
    QCoreApplication::installTranslator(&fWindowTranslator);
}

UpdateManager::~UpdateManager() {
    // The application holds only a pointer to the translator, so it is taken off while the member
    // still exists.
    QCoreApplication::removeTranslator(&fWindowTranslator);
}

// Needs the explicit test for empty text because all_of is true for an empty range. The ASCII
// ranges do not depend on the locale: "eu-west-1" passes, while "eu_west" and "eu/west" fail.
bool UpdateManager::isValidRegion(const std::string& region) {
    return !region.empty() && std::all_of(region.begin(), region.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// The manager must already be owned by a shared_ptr, or weak_from_this yields an empty delegate
// and no callback arrives; for that reason this cannot move into the constructor. The weak
// delegate also avoids a cycle, since the manager owns the controller.
void UpdateManager::configureUpdater(bool useBeta) {
    useBetaEndpoint = useBeta;
    auto controller =
        std::make_shared<softwareupdate::StandardUpdaterController>(false, fOptions.updater, weak_from_this());
    updaterController = std::make_shared<UpdaterControllerWrapper>(std::move(controller));
    LOG_INFO(logger, "Updater configured and started.");
}

void UpdateManager::checkForUpdatesInBackground() {
    if (!updaterController) {
        LOG_ERROR(logger, "Updater controller is not initialized.");
        return;
    }
    if (!settingsService->silentUpdatesEnabled()) {
        LOG_INFO(logger, "Updates are disabled, skipping update check.");
        Metrics::emitCount(MetricNames::autoUpdateDisabled, 1, {});
        return;
    }
    LOG_INFO(logger, "Updates are enabled, initializing and checking for updates in the background.");
    // Writes 0 to the metric that the disabled branch sets to 1, so every check that gets this far
    // reports one state or the other.
    Metrics::emitCount(MetricNames::autoUpdateDisabled, 0, {});
    const auto updater = updaterController->updater();
    try {
        updater->start();
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Cannot start updater, encountered error: {}", error.what());
        // A failed start ends the attempt here, with no fallback to the global feed.
        return;
    }
    // The captured pointer keeps the updater alive until the main thread runs the check.
    runOnMainThread([updater] { updater->checkInBackground(); });
}

std::string UpdateManager::betaFeedURL() const {
    return feedAddress(fOptions.betaUpdateHost, kGlobalRegion);
}

// Beta comes before everything else and leaves isUsingGlobalFeed alone; next comes a valid region,
// then the global feed. Ending up on the global feed sets the flag as a side effect. With no
// region stored, for example, the first request already sets it, so a cycle without an update is
// not followed by a retry on the same feed.
std::string UpdateManager::generateFeedURL(bool isGlobalFeed, const std::optional<std::string>& region) {
    if (useBetaEndpoint) {
        const auto address = betaFeedURL();
        LOG_INFO(logger, "Using beta feed URL: {}", address);
        return address;
    }
    if (!isGlobalFeed && region) {
        if (isValidRegion(*region)) {
            const auto address = feedAddress(fOptions.productionUpdateHost, *region);
            LOG_INFO(logger, "Using regional feed URL: {}", address);
            return address;
        }
        // The rejected text itself is kept out of the log.
        LOG_WARNING(logger, "The stored region is not a region name; the global feed is used.");
    }
    LOG_INFO(logger, "Using global feed URL: {}", globalFeedURL);
    if (!isUsingGlobalFeed) {
        setUseGlobalFeed();
    }
    return globalFeedURL;
}

// Nothing sets the flag back to false, so the switch lasts as long as the manager.
void UpdateManager::setUseGlobalFeed() {
    LOG_INFO(logger, "Switching to global feed URL");
    isUsingGlobalFeed = true;
}

// Runs its course at most once: the first call sets the flag and schedules the retry, and a
// failure of that retry finds the flag set and stops.
void UpdateManager::fallbackToGlobalAndRetryUpdateCheck() {
    if (isUsingGlobalFeed) {
        LOG_INFO(logger, "Already using global feed, no further fallback possible.");
        return;
    }
    // Set before the timer is scheduled, so the retried request is answered with the global feed.
    setUseGlobalFeed();
    // The manager holds the timer, so a strong capture in its callback could keep both alive
    // forever.
    std::weak_ptr<UpdateManager> weakSelf = weak_from_this();
    fRetryTimer = fTimerFactory->scheduledTimer(kRetryTimerName, globalCheckDelay, false, [weakSelf](ISkyloomTimer&) {
        if (const auto self = weakSelf.lock()) {
            self->initiateUpdateCheck();
        }
    });
}

// The manager is looked up only once the main thread runs the task; if it is gone by then, or was
// never configured, nothing happens. start() is not repeated here, as the retry follows a cycle of
// an updater already started.
void UpdateManager::initiateUpdateCheck() {
    std::weak_ptr<UpdateManager> weakSelf = weak_from_this();
    runOnMainThread([weakSelf] {
        const auto self = weakSelf.lock();
        if (self && self->updaterController) {
            self->updaterController->updater()->checkInBackground();
        }
    });
}

// The region is read on each request, so a change of the last accessed region takes effect with
// the next check.
std::string UpdateManager::onFeedAddressRequested(softwareupdate::Updater&) {
    return generateFeedURL(isUsingGlobalFeed, settingsService->lastAccessedRegion());
}

// Picks the name by the flag's value at the moment of the call, so callers must emit before they
// switch feeds.
void UpdateManager::emitScoped(std::string_view regionalName, std::string_view globalName, bool success) const {
    const auto name = isUsingGlobalFeed ? globalName : regionalName;
    if (success) {
        Metrics::emitSuccess(name, {});
    } else {
        Metrics::emitError(name, {});
    }
}

void UpdateManager::onUpdateFound(const softwareupdate::AppcastItem& item) {
    LOG_INFO(logger, "Update available: {}", item.versionString);
    emitScoped(MetricNames::updateAppAvailableRegional, MetricNames::updateAppAvailableGlobal, true);
    readReleaseNotes(item);
}

// Read off the main thread, and only over https; a failed read leaves the
// stored notes as they were, without a log line.
void UpdateManager::readReleaseNotes(const softwareupdate::AppcastItem& item) const {
    if (!item.releaseNotesURL || !softwareupdate::HttpsFetcher::isHttpsUrl(*item.releaseNotesURL)) {
        return;
    }
    // The task captures copies and not this or item, so it may outlive both the callback and the
    // manager.
    WaitingThreadPool::shared().start([settings = settingsService, log = logger, fetcher = fOptions.updater.fetcher,
                                          url = *item.releaseNotesURL, version = item.versionString] {
        try {
            settings->setLastReleaseNotes(fetcher.get(url));
            LOG_INFO(log, "Release notes stored for version: {}", version);
        } catch (const softwareupdate::UpdateError&) {
        }
    });
}

// Uses the same availability metric as onUpdateFound, but on its error side.
void UpdateManager::onNoUpdateFound() {
    LOG_INFO(logger, "No update found.");
    emitScoped(MetricNames::updateAppAvailableRegional, MetricNames::updateAppAvailableGlobal, false);
}

void UpdateManager::onUpdateAborted(const softwareupdate::UpdateError& error) {
    LOG_DEBUG(logger, "Update aborted with error: {}", error.what());
}

// Sorts the end of a cycle into success, no update, cancelled by the user and other errors. Only
// the no-update case leaves the update metric untouched; only no update and other errors lead to
// the global feed.
void UpdateManager::onUpdateCycleFinished(softwareupdate::UpdateCheck,
                                          const std::optional<softwareupdate::UpdateError>& error) {
    if (!error) {
        LOG_INFO(logger, "Update cycle finished successfully.");
        emitScoped(MetricNames::updateAppRegional, MetricNames::updateAppGlobal, true);
        return;
    }
    switch (error->code()) {
    case softwareupdate::NoUpdateError:
        LOG_INFO(logger, "No new update was found.");
        fallbackToGlobalAndRetryUpdateCheck();
        return;
    // Counted as an error, but not retried: the user's choice would not change with another feed.
    case softwareupdate::InstallationCanceledByUserError:
        LOG_INFO(logger, "Update installation was canceled by the user.");
        emitScoped(MetricNames::updateAppRegional, MetricNames::updateAppGlobal, false);
        return;
    default:
        LOG_ERROR(logger, "Update cycle finished with error: {}", error->what());
        // Must precede the fallback, which sets the flag; in the other order a regional failure
        // would be counted under the global name.
        emitScoped(MetricNames::updateAppRegional, MetricNames::updateAppGlobal, false);
        fallbackToGlobalAndRetryUpdateCheck();
        return;
    }
}

// Counts only the download step; the decision to retry belongs to onUpdateCycleFinished.
void UpdateManager::onUpdateDownloadFailed(const softwareupdate::AppcastItem& item,
                                           const softwareupdate::UpdateError& error) {
    LOG_ERROR(logger, "Failed to download update: {} with error: {}", item.versionString, error.what());
    emitScoped(MetricNames::updateAppDownloadRegional, MetricNames::updateAppDownloadGlobal, false);
}

void UpdateManager::onUpdateExtracted(const softwareupdate::AppcastItem& item) {
    LOG_INFO(logger, "Successfully extracted update: {}", item.versionString);
    emitScoped(MetricNames::updateAppExtractRegional, MetricNames::updateAppExtractGlobal, true);
}

void UpdateManager::onUpdateWillInstall(const softwareupdate::AppcastItem& item) {
    LOG_INFO(logger, "Starting to install update: {}", item.versionString);
}

} // namespace skyloom
