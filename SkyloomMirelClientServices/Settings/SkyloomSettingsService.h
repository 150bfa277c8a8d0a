#pragma once

#include "Json/IJsonConverterService.h"
#include "Logging/LogManager.h"
#include "Settings/ISkyloomSettingsService.h"
#include "Settings/ISkyloomUserSettingCategoryProvider.h"
#include "Utilities/UserDefaults.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace skyloom {

// The settings service over the user-defaults store. It caches nothing: every
// read goes to the store and every per-user key is made afresh from the
// category the provider holds at that moment, so a category configured or
// reset on another thread takes effect with the next call. It holds no state
// of its own besides its collaborators; the store may be used from any thread.
class SkyloomSettingsService : public ISkyloomSettingsService {
public:
    // The key under which the update framework keeps its automatic-update
    // preference in the same store. The service only reads it.
    static constexpr const char* automaticUpdatePreferenceKey = "AutomaticUpdatesEnabled";

    SkyloomSettingsService(std::shared_ptr<const IJsonConverterService> jsonConverterService,
                           std::shared_ptr<const ISkyloomUserSettingCategoryProvider> userSettingsCategoryProvider,
                           std::filesystem::path storeFile = UserDefaults::standardFile());

    bool silentUpdatesEnabled() const override;
    std::optional<std::string> lastAccessedRegion() const override;
    void setLastAccessedRegion(const std::optional<std::string>& region) override;
    void setLastReleaseNotes(const std::string& releaseNotes) override;
    void setLastAppVersion(const std::string& version) override;
    bool isLogUploadEnabled() const override;
    void setLogUploadEnabled(bool enabled) override;
    bool isEulaAccepted() const override;
    void setEulaAccepted(bool accepted) override;
    std::optional<std::string> savedStartUrl() const override;
    void setSavedStartUrl(const std::string& url) override;
    std::string imageBuilderLocalUserPassword() const override;

    bool rememberAudioVideoSettingsForEachSession() const override;
    bool microphoneEnabled() const override;
    bool webcamEnabled() const override;
    std::string lastActiveWebcamName() const override;
    ViewerDisplayResolution displayResolution() const override;
    std::string displayStreamingMode() const override;
    bool keyboardOptionKeyAsAltKey() const override;
    bool keyboardCommandKeyAsControlKey() const override;

    bool setViewerSetting(const ViewerUserSetting& value) override;

    // "<base key>-<64 lower-case hex digits of SHA-256(accountId:stackName:userName)>",
    // or none (logged) while no category is configured.
    std::optional<std::string> getViewerUserSettingKey(const std::string& key) const;

private:
    // A store key and the name log lines give it.
    struct SettingKey {
        const char* text;
        const char* name;
    };

    static constexpr SettingKey isLogUploadEnabledKey{"ClientLogUploadEnabled", "isLogUploadEnabledKey"};
    static constexpr SettingKey isEulaAcceptedKey{"EndUserAgreementAccepted", "isEulaAcceptedKey"};
    static constexpr SettingKey lastAppVersionKey{"LastAppVersion", "lastAppVersionKey"};
    static constexpr SettingKey lastReleaseNotesKey{"LastReleaseNotes", "lastReleaseNotesKey"};
    static constexpr SettingKey silentUpdatesEnabledKey{automaticUpdatePreferenceKey, "silentUpdatesEnabledKey"};
    static constexpr SettingKey lastAccessedRegionKey{"LastAccessedRegion", "lastAccessedRegionKey"};
    static constexpr SettingKey savedStartUrlKey{"SavedStartUrl", "savedStartUrlKey"};
    static constexpr SettingKey imageBuilderLocalUserPasswordKey{"ImageBuilderLocalUserPassword",
                                                                 "imageBuilderLocalUserPasswordKey"};
    static constexpr const char* defaultImageBuilderLocalUserPassword = "846";
    static constexpr SettingKey rememberAudioVideoSettingsForEachSessionKey{
        "RememberAudioVideoSettingsForEachSession", "rememberAudioVideoSettingsForEachSessionKey"};
    static constexpr SettingKey microphoneEnabledKey{"MicrophoneEnabled", "microphoneEnabledKey"};
    static constexpr SettingKey webcamEnabledKey{"WebcamEnabled", "webcamEnabledKey"};
    static constexpr SettingKey lastActiveWebcamNameKey{"LastActiveWebcamName", "lastActiveWebcamNameKey"};
    static constexpr SettingKey displayResolutionKey{"DisplayResolution", "displayResolutionKey"};
    static constexpr SettingKey displayStreamingModeKey{"DisplayStreamingMode", "displayStreamingModeKey"};
    static constexpr SettingKey keyboardOptionKeyAsAltKeySettingKey{"KeyboardOptionKeyAsAltKeySetting",
                                                                    "keyboardOptionKeyAsAltKeySettingKey"};
    static constexpr SettingKey keyboardCommandKeyAsControlKeySettingKey{"KeyboardCommandKeyAsControlKeySetting",
                                                                         "keyboardCommandKeyAsControlKeySettingKey"};

    static std::string hashUserSettingCategory(const std::string& text);

    // The per-user key for a read; without one, warns that the default is given.
    std::optional<std::string> userKeyForRead(const SettingKey& key) const;
    // The per-user key for a write; without one, warns that nothing was stored.
    std::optional<std::string> userKeyForWrite(const SettingKey& key) const;
    bool readUserBool(const SettingKey& key) const;
    std::string readUserText(const SettingKey& key, const std::string& defaultValue) const;

    bool setRememberAudioVideoSettings(bool remember);
    bool setUserBool(const SettingKey& key, bool value);
    bool setUserText(const SettingKey& key, const std::string& value);
    bool setDisplayResolution(const ViewerDisplayResolution& resolution);
    void resetAudioVideoSettingsToDefault();

    LoggerPtr logger;
    std::shared_ptr<const IJsonConverterService> fJsonConverterService;
    std::shared_ptr<const ISkyloomUserSettingCategoryProvider> fUserSettingsCategoryProvider;
    std::filesystem::path fStoreFile;
};

} // namespace skyloom
