#pragma once

#include "Core/IUpdateManager.h"
#include "Localization/UpdateWindowTranslator.h"
#include "Update/IUpdaterController.h"

#include "IUpdaterDelegate.h"
#include "Logging/LogManager.h"
#include "Updater.h"

#include <memory>
#include <optional>
#include <string>

namespace skyloom {

class ISkyloomSettingsService;
class ISkyloomTimer;
class ISkyloomTimerFactory;

// Decides whether the start-up update check runs (the user's automatic-update
// preference), which feed the updater reads (beta, the last accessed region's
// or the global one), falls back once from a regional feed to the global one,
// and logs and counts every step of an update cycle. One per process.
//
// Main thread only: the updater calls back on it and the retry timer fires on
// it. Release notes are read on a worker and stored through the settings
// service, which any thread may use.
class UpdateManager : public IUpdateManager,
                      public softwareupdate::IUpdaterDelegate,
                      public std::enable_shared_from_this<UpdateManager> {
public:
    // What differs between deployments and tests: the feed hosts and how the
    // updater reads and offers.
    struct Options {
        std::string productionUpdateHost;
        std::string betaUpdateHost;
        softwareupdate::UpdaterConfiguration updater;

        // The deployment's hosts, the client's version, the system's trusted
        // authorities plus the deployment's extra ones, the standard window.
        static Options standard();
    };

    UpdateManager(std::shared_ptr<ISkyloomSettingsService> settingsService,
                  std::shared_ptr<ISkyloomTimerFactory> timerFactory, Options options = Options::standard());
    ~UpdateManager() override;

    void configureUpdater(bool useBetaEndpoint) override;
    void checkForUpdatesInBackground() override;

    // The feed's address. The region goes into the path only when it is a
    // region name (letters, digits and "-"); any other stored text counts as
    // no region.
    std::string generateFeedURL(bool isGlobalFeed, const std::optional<std::string>& region);
    void setUseGlobalFeed();
    void fallbackToGlobalAndRetryUpdateCheck();
    void initiateUpdateCheck();
    bool usingGlobalFeed() const { return isUsingGlobalFeed; }

    std::string onFeedAddressRequested(softwareupdate::Updater& updater) override;
    void onUpdateFound(const softwareupdate::AppcastItem& item) override;
    void onNoUpdateFound() override;
    void onUpdateAborted(const softwareupdate::UpdateError& error) override;
    void onUpdateCycleFinished(softwareupdate::UpdateCheck check,
                               const std::optional<softwareupdate::UpdateError>& error) override;
    void onUpdateDownloadFailed(const softwareupdate::AppcastItem& item,
                                const softwareupdate::UpdateError& error) override;
    void onUpdateExtracted(const softwareupdate::AppcastItem& item) override;
    void onUpdateWillInstall(const softwareupdate::AppcastItem& item) override;

    static constexpr double globalCheckDelay = 60;
    static bool isValidRegion(const std::string& region);

private:
    std::string betaFeedURL() const;
    void emitScoped(std::string_view regionalName, std::string_view globalName, bool success) const;
    void readReleaseNotes(const softwareupdate::AppcastItem& item) const;

    std::shared_ptr<ISkyloomSettingsService> settingsService;
    std::shared_ptr<IUpdaterController> updaterController;
    LoggerPtr logger;
    bool useBetaEndpoint = false;
    const std::string globalFeedURL;
    bool isUsingGlobalFeed = false;

    std::shared_ptr<ISkyloomTimerFactory> fTimerFactory;
    Options fOptions;
    // The one retry on the global feed; held so that it fires.
    std::shared_ptr<ISkyloomTimer> fRetryTimer;
    // The update window's texts in the user's language, while the manager lives.
    UpdateWindowTranslator fWindowTranslator;
};

} // namespace skyloom
