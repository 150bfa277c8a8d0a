#pragma once

#include "Core/INimbaraAccountIdSource.h"
#include "Gateway/CSRFTokenEntity.h"
#include "Models/ViewerConfiguration.h"
#include "Models/ViewerUserSessionConfiguration.h"
#include "Gateway/HttpCookie.h"
#include "Models/CatalogEntity.h"
#include "Models/OAuth2StorageAccessModel.h"
#include "Models/PreSessionData.h"
#include "Models/StartCatalogRequestEntity.h"
#include "Models/StartStreamingRequestEntity.h"
#include "Models/StovraStorageAccessInformationModel.h"
#include "Models/UserPoolInfoEntity.h"
#include "Models/UserSessionModel.h"
#include "ViewerModels/ViewerDisplayResolution.h"

#include "QuaselDataChannelMessages_types.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// The signed-in user's and the current session's state, shared by pages,
// windows, menus and managers: what the portal handed over at sign-in, what a
// launched session returned, and the user's per-session choices.
//
// Pages and menus use it on the main thread while the client manager's and
// the managers' tasks read and write it from workers, so every field is
// guarded by the one mutex fMutex: each accessor hands out a copy taken under
// it, and each operation, the multi-field updates included, runs under it as
// a whole. A reader sees a field, or a snapshot(), either before or after an
// update, never halfway.
class CurrentUserContext : public INimbaraAccountIdSource {
public:
    using SupportedRegionalSettings = std::shared_ptr<const quasel::GetSupportedRegionalSettingsMessage>;

    // Every field, in declaration order, with its initial value.
    struct State {
        CookiesDict cookies;
        std::shared_ptr<const ViewerDisplayResolution> fSelectedDisplayResolution;
        std::optional<std::string> fleetName;
        std::optional<std::string> apiEndpoint;
        std::optional<CSRFTokenEntity> csrfToken;
        std::optional<UserPoolInfoEntity> userPoolInfo;
        std::optional<std::string> userName;
        std::optional<std::int64_t> authHealthCheckTimerIntervalInMillis;
        std::optional<std::string> region;
        std::optional<std::string> appId;
        std::optional<std::string> sessionContext;
        std::vector<CatalogEntity> catalogs;
        SupportedRegionalSettings supportedRegionalSettings;
        std::optional<std::string> gatewayEndpoint;
        std::optional<bool> isImageBuilder;
        std::optional<bool> isOnDemand;
        std::optional<std::string> platformType;
        std::optional<bool> isDomainJoined;
        std::optional<std::string> applicationId;
        std::optional<double> applicationClickTimeInUtc;
        std::optional<StovraStorageAccessInformationModel> stovraStorageAccessInformation;
        std::vector<OAuth2StorageAccessModel> oAuth2StorageAccessInformation;
        std::optional<std::string> reconnectEndpoint;
        std::optional<bool> isLifecycleHookEnabled;
        std::optional<UserSessionModel> userSession;
        std::optional<PreSessionData> preSessionData;
        std::optional<std::int64_t> sessionRemainingSeconds;
        bool isAppLaunchStreamingInProgress = false;
        bool isExternalSamlSession = false;
        bool isReconnect = false;
        std::optional<std::string> nimbaraAccountId;
        std::optional<std::string> stackName;
        bool showStreamingWindowToolbar = true;
        // The last start failed, and no start succeeded since.
        bool lastStartFailed = false;
    };

    CurrentUserContext() = default;

    // All fields at one moment.
    State snapshot() const;

    CookiesDict cookies() const { return read(&State::cookies); }
    std::shared_ptr<const ViewerDisplayResolution> fSelectedDisplayResolution() const {
        return read(&State::fSelectedDisplayResolution);
    }
    std::optional<std::string> fleetName() const { return read(&State::fleetName); }
    std::optional<std::string> apiEndpoint() const { return read(&State::apiEndpoint); }
    std::optional<CSRFTokenEntity> csrfToken() const { return read(&State::csrfToken); }
    std::optional<UserPoolInfoEntity> userPoolInfo() const { return read(&State::userPoolInfo); }
    std::optional<std::string> userName() const { return read(&State::userName); }
    std::optional<std::int64_t> authHealthCheckTimerIntervalInMillis() const {
        return read(&State::authHealthCheckTimerIntervalInMillis);
    }
    std::optional<std::string> region() const { return read(&State::region); }
    std::optional<std::string> appId() const { return read(&State::appId); }
    std::optional<std::string> sessionContext() const { return read(&State::sessionContext); }
    std::vector<CatalogEntity> catalogs() const { return read(&State::catalogs); }
    SupportedRegionalSettings supportedRegionalSettings() const { return read(&State::supportedRegionalSettings); }
    std::optional<std::string> gatewayEndpoint() const { return read(&State::gatewayEndpoint); }
    std::optional<bool> isImageBuilder() const { return read(&State::isImageBuilder); }
    std::optional<bool> isOnDemand() const { return read(&State::isOnDemand); }
    std::optional<std::string> platformType() const { return read(&State::platformType); }
    std::optional<bool> isDomainJoined() const { return read(&State::isDomainJoined); }
    std::optional<std::string> applicationId() const { return read(&State::applicationId); }
    std::optional<double> applicationClickTimeInUtc() const { return read(&State::applicationClickTimeInUtc); }
    std::optional<StovraStorageAccessInformationModel> stovraStorageAccessInformation() const {
        return read(&State::stovraStorageAccessInformation);
    }
    std::vector<OAuth2StorageAccessModel> oAuth2StorageAccessInformation() const {
        return read(&State::oAuth2StorageAccessInformation);
    }
    std::optional<std::string> reconnectEndpoint() const { return read(&State::reconnectEndpoint); }
    std::optional<bool> isLifecycleHookEnabled() const { return read(&State::isLifecycleHookEnabled); }
    std::optional<UserSessionModel> userSession() const { return read(&State::userSession); }
    std::optional<PreSessionData> preSessionData() const { return read(&State::preSessionData); }
    std::optional<std::int64_t> sessionRemainingSeconds() const { return read(&State::sessionRemainingSeconds); }
    bool isAppLaunchStreamingInProgress() const { return read(&State::isAppLaunchStreamingInProgress); }
    bool isExternalSamlSession() const { return read(&State::isExternalSamlSession); }
    bool isReconnect() const { return read(&State::isReconnect); }
    std::optional<std::string> nimbaraAccountId() const override { return read(&State::nimbaraAccountId); }
    std::optional<std::string> stackName() const { return read(&State::stackName); }
    bool showStreamingWindowToolbar() const { return read(&State::showStreamingWindowToolbar); }
    bool lastStartFailed() const { return read(&State::lastStartFailed); }

    // The three fields written directly.
    void setSupportedRegionalSettings(SupportedRegionalSettings settings);
    void setShowStreamingWindowToolbar(bool show);
    void setAppId(std::optional<std::string> appId);

    // The chosen resolution, or the automatic one when none was chosen.
    ViewerDisplayResolution selectedDisplayResolution() const;
    void setSelectedDisplayResolution(const ViewerDisplayResolution& resolution);
    void setIsAppLaunchStreamingInProgress(bool inProgress);
    void setIsExternalSamlSession(bool isExternalSamlSession);
    void setApplicationClickTimeInUtc(double millisSinceEpoch);
    void setIsReconnect(bool isReconnect);
    void setNimbaraAccountId(std::optional<std::string> accountId);
    void setStackName(std::optional<std::string> stackName);
    // Replaces the user session's regional settings; false (and nothing
    // changes) when there is no user session.
    bool setUserSessionRegionalSettings(std::vector<RegionalSettingModel> regionalSettings);
    bool isAutomaticDisplayResolution() const;
    // The launched session reports an instance status that is not blank.
    bool hasInstanceStatus() const;
    // The platform type, trimmed and compared without case, is "QUORVEX_LINUX2".
    bool isQuorvexLinux2Platform() const;
    // None without a platform type; false for the Linux platform types; true
    // for any other text, the empty one included.
    std::optional<bool> isNonLinuxPlatform() const;

    // The portal page's catalog and start-streaming hand-offs; both throw
    // like the full form below.
    void updatePortalContext(const StartCatalogRequestEntity& startCatalogRequest, const CookiesDict& cookies);
    void updatePortalContext(const StartStreamingRequestEntity& startStreamingRequest,
                             const std::optional<PreSessionData>& preSessionData, const CookiesDict& cookies);
    void setCatalogs(std::vector<CatalogEntity> catalogs);
    // Takes the cookies a portal call refreshed: each cookie of `refreshed` replaces the held one of its name while
    // that one still has the value the call was sent with (`sent`), so a refresh never undoes a newer sign-in's
    // cookies. A name not held is not added, and where a cookie is sent stays as it was.
    void refreshCookies(const CookiesDict& sent, const CookiesDict& refreshed);
    // Stores the sign-in values. Throws ApplicationError (validation) when the
    // API endpoint, the token or the region is missing; each is checked right
    // before it is stored, so the values stored before the missing one stay
    // (the portal page reports the failure and the user starts again).
    void updatePortalContext(const std::optional<std::string>& fleetName, const std::optional<std::string>& apiEndpoint,
                             std::optional<bool> isImageBuilder, const std::optional<std::string>& platformType,
                             const std::optional<CSRFTokenEntity>& csrfToken, const CookiesDict& cookies,
                             const std::optional<std::string>& region,
                             const std::optional<UserPoolInfoEntity>& userPoolInfo,
                             const std::optional<std::string>& userName,
                             std::optional<std::int64_t> authHealthCheckTimerIntervalInMillis,
                             const std::optional<std::string>& appId, const std::optional<std::string>& sessionContext,
                             const std::optional<PreSessionData>& preSessionData,
                             const std::optional<std::string>& reconnectEndpoint);
    // Stores a launched session and derives its remaining time, domain join
    // and platform type from the session.
    void updateUserSession(const std::optional<std::string>& gatewayEndpoint, std::optional<bool> isImageBuilder,
                           std::optional<bool> isOnDemand, const std::optional<std::string>& applicationId,
                           const std::optional<StovraStorageAccessInformationModel>& stovraStorageAccessInformation,
                           const std::vector<OAuth2StorageAccessModel>& oAuth2StorageAccessInformation,
                           const std::optional<std::string>& reconnectEndpoint,
                           std::optional<bool> isLifecycleHookEnabled, const UserSessionModel& userSession,
                           const std::optional<PreSessionData>& preSessionData);
    // Forgets a launched session that never started streaming, so that no
    // one takes it for a running session.
    void clearUserSession();
    // A start that failed: the launched session is forgotten as clearUserSession() does, and the failure is kept, so
    // that arriving on the catalog does not reconnect the session the portal still lists by itself (it would fail the
    // same way, and the user would never see the catalog again). The portal's session list and the session a start
    // streams do not name a session alike, so the failure is kept rather than which session failed.
    void abandonFailedStart();
    // A start succeeded: no session counts as failed any more.
    void forgetFailedStart();
    // Clears the session's values and keeps the sign-in values, so that a
    // later launch still finds the endpoint, user, region and catalogs.
    void resetSessionState();
    // Which session the context holds: a portal hand-off, a launch the
    // catalog accepts and a launched session each begin a new one. Whoever
    // finishes a session later (a close waiting for the portal) keeps its
    // number and acts only while it is still the current one.
    std::uint64_t sessionNumber() const;
    // Clears the values of the numbered session once it has ended, while it is
    // still the current one; false, and nothing changes, once a newer one has
    // begun. Ending a session does not sign the user out of the portal: its
    // cookies and cross-site token stay with the sign-in values, so that the
    // catalog the session was started from can still list and launch.
    bool endSessionState(std::uint64_t sessionNumber);
    bool getIsImageBuilder() const;
    bool isApplicationSettingsEnabled() const;
    // A new configuration for the session: feature flags from the image-builder
    // flag and platform, and the session's permissions; everything else at its
    // defaults (the client manager adds the user's settings).
    std::shared_ptr<ViewerConfiguration> createViewerConfiguration() const;
    // The session's permissions: all allowed on an image builder and none
    // elsewhere, unless the session's user settings say otherwise ("ENABLED"
    // exactly allows; a later entry for an action overrides an earlier one).
    std::shared_ptr<ViewerUserSessionConfiguration> createViewerUserSessionConfiguration() const;

private:
    template <class T> T read(T State::*field) const {
        std::lock_guard lock(fMutex);
        return fState.*field;
    }
    template <class T> void write(T State::*field, T value) {
        std::lock_guard lock(fMutex);
        fState.*field = std::move(value);
    }
    // Callers hold fMutex.
    void resetSessionStateLocked(bool keepPortalSignIn);
    bool isQuorvexLinux2PlatformLocked() const;
    std::optional<bool> isNonLinuxPlatformLocked() const;
    std::shared_ptr<ViewerUserSessionConfiguration> createViewerUserSessionConfigurationLocked() const;

    mutable std::mutex fMutex;
    State fState;
    std::uint64_t fSessionNumber = 0;
};

} // namespace skyloom
