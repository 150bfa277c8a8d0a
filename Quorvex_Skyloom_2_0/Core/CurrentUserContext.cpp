/*
 * Keeps what the application knows about the signed-in user, the portal hand-off and the streaming
 * session, and derives the viewer's configuration from it. The data lives in one State guarded by
 * fMutex, which readers can copy whole with snapshot(). A portal hand-off fills the sign-in part,
 * and the start of a session then adds the streaming part. Both raise a session number, as does an
 * app launch, so that a close which finishes late can tell that a newer session has taken over.
 * Private methods ending in Locked expect the caller to hold fMutex.
 */
#include "Core/CurrentUserContext.h"

#include "Constants/K.h"
#include "Errors/ApplicationError.h"
#include "Localization/TranslationLabels.h"
#include "Models/UserSettingActions.h"
#include "Utilities/StringExtensions.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace skyloom {

namespace {

// The permission each user-setting action sets.
using Permission = bool ViewerUserSessionConfiguration::*;
// Used twice when a configuration is built: to give each permission its default and to find the
// member a setting controls. An action without a row here is ignored. The clipboard rows describe
// one direction from two ends: copying to the local device is copying from the remote one.
constexpr std::array<std::pair<std::string_view, Permission>, 5> permissionsByAction{{
    {UserSettingActions::fileUpload, &ViewerUserSessionConfiguration::isUploadAllowed},
    {UserSettingActions::fileDownload, &ViewerUserSessionConfiguration::isDownloadAllowed},
    {UserSettingActions::clipboardCopyFromLocalDevice, &ViewerUserSessionConfiguration::isCopyFromLocalAllowed},
    {UserSettingActions::clipboardCopyToLocalDevice, &ViewerUserSessionConfiguration::isCopyFromRemoteAllowed},
    {UserSettingActions::printingToLocalDevice, &ViewerUserSessionConfiguration::isPrintAllowed},
}};

// Checked before anything of the hand-off is stored, so a refused hand-off changes nothing.
template <class T> const T& required(const std::optional<T>& value, const char* labelKey) {
    // Tests presence, not content: an empty string passes. The result refers into the caller's
    // optional and lives no longer than that.
    if (!value) {
        throw ApplicationError::validation(TranslationErrorMessages::UnexpectedValidationErrorOccured,
                                           TranslationLabels::localize(labelKey, labelKey));
    }
    return *value;
}

} // namespace

CurrentUserContext::State CurrentUserContext::snapshot() const {
    // The whole state is copied under one lock, so the fields of a snapshot belong together.
    // Separate getter calls may straddle a hand-off and mix two sessions.
    std::lock_guard lock(fMutex);
    return fState;
}

void CurrentUserContext::setSupportedRegionalSettings(SupportedRegionalSettings settings) {
    write(&State::supportedRegionalSettings, std::move(settings));
}

void CurrentUserContext::setShowStreamingWindowToolbar(bool show) {
    write(&State::showStreamingWindowToolbar, show);
}

void CurrentUserContext::setAppId(std::optional<std::string> appId) {
    write(&State::appId, std::move(appId));
}

ViewerDisplayResolution CurrentUserContext::selectedDisplayResolution() const {
    // One read of the pointer, used for both the test and the value, so a change in between cannot
    // matter. Null means that nothing was chosen yet and gives the automatic resolution.
    const auto selected = fSelectedDisplayResolution();
    return selected ? *selected : ViewerDisplayResolution::automatic();
}

void CurrentUserContext::setSelectedDisplayResolution(const ViewerDisplayResolution& resolution) {
    // A new constant object replaces the old one, so copies of the state taken earlier keep the
    // resolution they had. Ending or resetting a session leaves the choice in place.
    write(&State::fSelectedDisplayResolution, std::make_shared<const ViewerDisplayResolution>(resolution));
}

void CurrentUserContext::setIsAppLaunchStreamingInProgress(bool inProgress) {
    std::lock_guard lock(fMutex);
    fState.isAppLaunchStreamingInProgress = inProgress;
    // Only a launch that begins counts as a new session. Clearing the flag leaves the number
    // alone, so a close already under way still matches its session.
    if (inProgress) {
        ++fSessionNumber;
    }
}

void CurrentUserContext::setIsExternalSamlSession(bool isExternalSamlSession) {
    write(&State::isExternalSamlSession, isExternalSamlSession);
}

void CurrentUserContext::setApplicationClickTimeInUtc(double millisSinceEpoch) {
    write(&State::applicationClickTimeInUtc, std::optional<double>(millisSinceEpoch));
}

void CurrentUserContext::setIsReconnect(bool isReconnect) {
    write(&State::isReconnect, isReconnect);
}

void CurrentUserContext::setNimbaraAccountId(std::optional<std::string> accountId) {
    write(&State::nimbaraAccountId, std::move(accountId));
}

bool CurrentUserContext::setUserSessionRegionalSettings(std::vector<RegionalSettingModel> regionalSettings) {
    std::lock_guard lock(fMutex);
    // Without a session there is nothing to attach the settings to: they are dropped, and the
    // caller learns it from the result.
    if (!fState.userSession) {
        return false;
    }
    fState.userSession->regionalSettings = std::move(regionalSettings);
    return true;
}

void CurrentUserContext::setStackName(std::optional<std::string> stackName) {
    write(&State::stackName, std::move(stackName));
}

bool CurrentUserContext::isAutomaticDisplayResolution() const {
    return selectedDisplayResolution().isAutomatic();
}

bool CurrentUserContext::hasInstanceStatus() const {
    std::lock_guard lock(fMutex);
    // A status made up of blanks counts as no status, the same as a missing session or a missing
    // value.
    return fState.userSession && fState.userSession->instanceStatus && !isBlank(*fState.userSession->instanceStatus);
}

bool CurrentUserContext::isQuorvexLinux2Platform() const {
    std::lock_guard lock(fMutex);
    return isQuorvexLinux2PlatformLocked();
}

// Three answers: true, false, or nothing while the platform type is unknown, so the caller has to
// choose its own default.
std::optional<bool> CurrentUserContext::isNonLinuxPlatform() const {
    std::lock_guard lock(fMutex);
    return isNonLinuxPlatformLocked();
}

bool CurrentUserContext::isQuorvexLinux2PlatformLocked() const {
    // Case and surrounding blanks do not matter. An unknown platform gives false, so a false here
    // does not prove another platform.
    return fState.platformType && isEqualIgnoringCase(trimmed(*fState.platformType), K::platformTypeQuorvexLinux2);
}

std::optional<bool> CurrentUserContext::isNonLinuxPlatformLocked() const {
    if (!fState.platformType) {
        return std::nullopt;
    }
    const auto platform = trimmed(*fState.platformType);
    // Tested apart from the list, so the answer for this platform does not depend on what
    // linuxPlatformTypes contains.
    if (isEqualIgnoringCase(platform, K::platformTypeQuorvexLinux2)) {
        return false;
    }
    for (const auto& linuxType : K::linuxPlatformTypes) {
        if (isEqualIgnoringCase(platform, linuxType)) {
            return false;
        }
    }
    // Whatever matched no Linux name counts as non-Linux; there is no list of Windows names to
    // keep up to date.
    return true;
}

// A catalog hand-off knows no streaming details: it is marked as not being an image builder, and
// its platform type, pre-session data and reconnect endpoint are passed without content, which
// replaces values from an earlier streaming hand-off. The platform type is set again by
// updateUserSession.
void CurrentUserContext::updatePortalContext(const StartCatalogRequestEntity& request, const CookiesDict& cookies) {
    updatePortalContext(request.FleetName, request.ApiEndpoint, false, std::string(), request.CSRFToken, cookies,
                        request.Region, request.UserPoolInfo, request.UserName,
                        request.AuthHealthCheckTimerIntervalInMillis, request.AppId, request.SessionContext,
                        std::nullopt, std::string());
}

// The counterpart for a direct streaming start: it carries platform, pre-session data and
// reconnect endpoint, while fleet name and app id are passed empty and so replace those of an
// earlier catalog hand-off.
void CurrentUserContext::updatePortalContext(const StartStreamingRequestEntity& request,
                                             const std::optional<PreSessionData>& preSessionData,
                                             const CookiesDict& cookies) {
    updatePortalContext(std::string(), request.ApiEndpoint, request.IsImageBuilder, request.PlatformType,
                        request.CSRFToken, cookies, request.Region, request.UserPoolInfo, request.UserName,
                        request.AuthHealthCheckTimerIntervalInMillis, std::string(), request.SessionContext,
                        preSessionData, request.ReconnectEndpoint);
}

void CurrentUserContext::setCatalogs(std::vector<CatalogEntity> catalogs) {
    write(&State::catalogs, std::move(catalogs));
}

// Applies the cookies returned by a request to the ones held now, which may have changed while it
// ran. The caller passes the cookies it sent so that the two can be compared.
void CurrentUserContext::refreshCookies(const CookiesDict& sent, const CookiesDict& refreshed) {
    std::lock_guard lock(fMutex);
    for (const auto& [name, cookie] : refreshed) {
        const auto held = fState.cookies.find(name);
        const auto before = sent.find(name);
        // A cookie is refreshed only if its held value is still the one sent. If A=1 was sent and
        // A=2 came back, a held A=1 is refreshed, but a held A=9 from a newer hand-off stays.
        // Names no longer held are not added, so a late answer cannot bring back cookies cleared
        // by a reset.
        if (held == fState.cookies.end() || before == sent.end() || held->second.value != before->second.value) {
            continue;
        }
        held->second.takeRefresh(cookie);
    }
}

void CurrentUserContext::updatePortalContext(
    const std::optional<std::string>& fleetName, const std::optional<std::string>& apiEndpoint,
    std::optional<bool> isImageBuilder, const std::optional<std::string>& platformType,
    const std::optional<CSRFTokenEntity>& csrfToken, const CookiesDict& cookies,
    const std::optional<std::string>& region, const std::optional<UserPoolInfoEntity>& userPoolInfo,
    const std::optional<std::string>& userName, std::optional<std::int64_t> authHealthCheckTimerIntervalInMillis,
    const std::optional<std::string>& appId, const std::optional<std::string>& sessionContext,
    const std::optional<PreSessionData>& preSessionData, const std::optional<std::string>& reconnectEndpoint) {
    // A hand-off that fails its checks changes nothing, and so begins no session: a close still under way keeps
    // treating its session as the current one.
    const auto& checkedEndpoint = required(apiEndpoint, "ApiEndpoint");
    const auto& checkedToken = required(csrfToken, "CSRFToken");
    const auto& checkedRegion = required(region, "Region");
    // The checks that can throw come before this point. From here on, number and fields change
    // under one lock, so a snapshot shows either the previous hand-off or this one.
    std::lock_guard lock(fMutex);
    ++fSessionNumber;
    fState.apiEndpoint = checkedEndpoint;
    fState.csrfToken = checkedToken;
    fState.region = checkedRegion;
    // From here on values may be absent, and an absent one overwrites what was stored, so nothing
    // of the previous user remains in these fields.
    fState.isImageBuilder = isImageBuilder;
    fState.platformType = platformType;
    fState.fleetName = fleetName;
    fState.cookies = cookies;
    fState.userPoolInfo = userPoolInfo;
    fState.userName = userName;
    fState.authHealthCheckTimerIntervalInMillis = authHealthCheckTimerIntervalInMillis;
    fState.appId = appId;
    fState.sessionContext = sessionContext;
    fState.preSessionData = preSessionData;
    fState.reconnectEndpoint = reconnectEndpoint;
}

// Stores the streaming session once it is known. The portal's endpoint, token, cookies and region
// are left as the hand-off set them.
void CurrentUserContext::updateUserSession(
    const std::optional<std::string>& gatewayEndpoint, std::optional<bool> isImageBuilder,
    std::optional<bool> isOnDemand, const std::optional<std::string>& applicationId,
    const std::optional<StovraStorageAccessInformationModel>& stovraStorageAccessInformation,
    const std::vector<OAuth2StorageAccessModel>& oAuth2StorageAccessInformation,
    const std::optional<std::string>& reconnectEndpoint, std::optional<bool> isLifecycleHookEnabled,
    const UserSessionModel& userSession, const std::optional<PreSessionData>& preSessionData) {
    std::lock_guard lock(fMutex);
    // A start counts as a session of its own: if the hand-off made the number 7, this makes it 8,
    // and a close that noted 7 no longer applies.
    ++fSessionNumber;
    fState.gatewayEndpoint = gatewayEndpoint;
    fState.isImageBuilder = isImageBuilder;
    fState.isOnDemand = isOnDemand;
    fState.applicationId = applicationId;
    fState.stovraStorageAccessInformation = stovraStorageAccessInformation;
    fState.oAuth2StorageAccessInformation = oAuth2StorageAccessInformation;
    fState.reconnectEndpoint = reconnectEndpoint;
    fState.isLifecycleHookEnabled = isLifecycleHookEnabled;
    fState.userSession = userSession;
    fState.preSessionData = preSessionData;
    // This value and the next two are copied out of the session model into fields of their own, so
    // clearUserSession() does not remove them.
    fState.sessionRemainingSeconds = userSession.sessionRemainingTime;
    // Missing metadata leaves the answer unknown instead of turning it into false.
    fState.isDomainJoined = userSession.metadata ? userSession.metadata->domainJoin : std::nullopt;
    // Replaces the platform type from the hand-off, even when the session carries none.
    fState.platformType = userSession.platformType;
}

// Drops the session model alone. The gateway endpoint, the other streaming fields and the session
// number stay, unlike with endSessionState().
void CurrentUserContext::clearUserSession() {
    write(&State::userSession, std::optional<UserSessionModel>());
}

// Both changes happen under one lock, so no snapshot shows the session gone without the failure
// mark. The mark outlives endSessionState() and is removed by forgetFailedStart() or
// resetSessionState().
void CurrentUserContext::abandonFailedStart() {
    std::lock_guard lock(fMutex);
    fState.userSession.reset();
    fState.lastStartFailed = true;
}

void CurrentUserContext::forgetFailedStart() {
    write(&State::lastStartFailed, false);
}

// A close notes this number when it begins and passes it to endSessionState() when it is done.
std::uint64_t CurrentUserContext::sessionNumber() const {
    std::lock_guard lock(fMutex);
    return fSessionNumber;
}

bool CurrentUserContext::endSessionState(std::uint64_t sessionNumber) {
    std::lock_guard lock(fMutex);
    // Comparison and reset share one lock, so no hand-off can slip in between and be wiped. A
    // close that noted 4 while a launch has since made it 5 gets false, and the new session's
    // state stays untouched.
    if (fSessionNumber != sessionNumber) {
        return false;
    }
    resetSessionStateLocked(true);
    return true;
}

// Unconditional, unlike endSessionState(): it compares no number and removes the portal sign-in as
// well.
void CurrentUserContext::resetSessionState() {
    std::lock_guard lock(fMutex);
    resetSessionStateLocked(false);
}

void CurrentUserContext::resetSessionStateLocked(bool keepPortalSignIn) {
    // The end of a streaming session keeps cookies, token and failure mark, so the user can go on
    // in the portal without signing in again.
    if (!keepPortalSignIn) {
        fState.cookies.clear();
        fState.csrfToken.reset();
        fState.lastStartFailed = false;
    }
    // Streaming state goes in both cases. Fields not listed, such as region, user name, catalogs
    // and display resolution, keep their values until they are set again, so a new per-session
    // field has to be added here.
    fState.gatewayEndpoint.reset();
    fState.isImageBuilder.reset();
    fState.isOnDemand.reset();
    fState.applicationId.reset();
    fState.applicationClickTimeInUtc.reset();
    fState.stovraStorageAccessInformation.reset();
    fState.oAuth2StorageAccessInformation.clear();
    fState.reconnectEndpoint.reset();
    fState.isLifecycleHookEnabled.reset();
    fState.userSession.reset();
    fState.preSessionData.reset();
    fState.supportedRegionalSettings.reset();
    // Assigned directly because the setter takes fMutex, which the caller already holds.
    fState.isAppLaunchStreamingInProgress = false;
    fState.isExternalSamlSession = false;
    fState.nimbaraAccountId.reset();
    fState.stackName.reset();
}

bool CurrentUserContext::getIsImageBuilder() const {
    return read(&State::isImageBuilder).value_or(false);
}

bool CurrentUserContext::isApplicationSettingsEnabled() const {
    std::lock_guard lock(fMutex);
    return fState.userSession && fState.userSession->applicationSettingsEnabled.value_or(false);
}

// Builds the viewer's features and permissions under one lock, so both describe the same session.
std::shared_ptr<ViewerConfiguration> CurrentUserContext::createViewerConfiguration() const {
    auto configuration = std::make_shared<ViewerConfiguration>();
    std::lock_guard lock(fMutex);
    // An unknown value counts as a fleet session: the four features below are on and user
    // switching is off.
    const bool imageBuilder = fState.isImageBuilder.value_or(false);
    configuration->setAppsFeature(!imageBuilder);
    configuration->setSwitchWindowsFeature(!imageBuilder);
    configuration->setEndSessionFeature(!imageBuilder);
    configuration->setRememberUserSettingsFeature(!imageBuilder);
    // Needs an image builder on a platform other than this one. With the platform type still
    // unknown the second test passes, so an image builder gets the feature.
    configuration->setSwitchUserFeature(imageBuilder && !isQuorvexLinux2PlatformLocked());
    configuration->setUserSessionConfiguration(createViewerUserSessionConfigurationLocked());
    configuration->setHighDpiModeFeature(false);
    return configuration;
}

std::shared_ptr<ViewerUserSessionConfiguration> CurrentUserContext::createViewerUserSessionConfiguration() const {
    std::lock_guard lock(fMutex);
    return createViewerUserSessionConfigurationLocked();
}

std::shared_ptr<ViewerUserSessionConfiguration> CurrentUserContext::createViewerUserSessionConfigurationLocked() const {
    auto configuration = std::make_shared<ViewerUserSessionConfiguration>();
    // The starting value for all five permissions: granted on an image builder, denied otherwise.
    // Session settings then override them one by one.
    const bool imageBuilder = fState.isImageBuilder.value_or(false);
    for (const auto& [action, permission] : permissionsByAction) {
        (*configuration).*permission = imageBuilder;
    }
    if (fState.userSession && fState.userSession->userSettings) {
        // Anything but "enabled" denies, on an image builder too: with file upload disabled there,
        // upload is off and the other four stay on. If an action occurs twice, the later setting
        // wins.
        for (const auto& setting : *fState.userSession->userSettings) {
            const auto match = std::find_if(permissionsByAction.begin(), permissionsByAction.end(),
                                            [&setting](const auto& entry) { return setting.action == entry.first; });
            if (match != permissionsByAction.end()) {
                (*configuration).*(match->second) = setting.permission == UserSettingPermissions::enabled;
            }
        }
    }
    // Stays false until the supported settings have arrived and report success.
    configuration->isRegionalSettingsAllowed =
        fState.supportedRegionalSettings && fState.supportedRegionalSettings->success;
    // An unknown platform is reported as not Windows.
    configuration->isWindowsPlatform = isNonLinuxPlatformLocked().value_or(false);
    configuration->setupIdleWarningHandler = true;
    return configuration;
}

} // namespace skyloom
