/*
 * Reads and writes client settings through a UserDefaults object made afresh on the same store
 * file for each access, so no setting is cached here. App-wide settings use their key text
 * directly. Per-user ones first ask the category provider who is signed in and append a digest of
 * that category to the key; without a category, reads give defaults and writes are skipped. Audio
 * and video settings also depend on the stored remember flag, and the display resolution passes
 * through the JSON converter on its way in and out.
 */
#include "Settings/SkyloomSettingsService.h"

#include "Utilities/JsonSerializationError.h"
#include "Utilities/StringExtensions.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace skyloom {

// Only keeps the path; the store is first opened when a setting is read or written.
SkyloomSettingsService::SkyloomSettingsService(
    std::shared_ptr<const IJsonConverterService> jsonConverterService,
    std::shared_ptr<const ISkyloomUserSettingCategoryProvider> userSettingsCategoryProvider,
    std::filesystem::path storeFile)
    : logger(LogManager::defaultLogger()), fJsonConverterService(std::move(jsonConverterService)),
      fUserSettingsCategoryProvider(std::move(userSettingsCategoryProvider)), fStoreFile(std::move(storeFile)) {}

// ---- App-wide settings ------------------------------------------------------

bool SkyloomSettingsService::silentUpdatesEnabled() const {
    const auto stored = UserDefaults(fStoreFile).boolValue(silentUpdatesEnabledKey.text);
    // A missing value must be told apart from a stored false: the first means true, while the
    // second keeps updates off.
    if (!stored) {
        LOG_INFO(logger, "No UserDefaults override for silentUpdates found, returning silentUpdatesEnabled as True");
        return true;
    }
    return *stored;
}

std::optional<std::string> SkyloomSettingsService::lastAccessedRegion() const {
    return UserDefaults(fStoreFile).stringValue(lastAccessedRegionKey.text);
}

void SkyloomSettingsService::setLastAccessedRegion(const std::optional<std::string>& region) {
    UserDefaults store(fStoreFile);
    // Only an absent optional clears the setting; an empty string is still a value and is stored.
    if (region) {
        store.setValue(lastAccessedRegionKey.text, *region);
        return;
    }
    if (store.contains(lastAccessedRegionKey.text)) {
        store.removeValue(lastAccessedRegionKey.text);
    }
}

void SkyloomSettingsService::setLastReleaseNotes(const std::string& releaseNotes) {
    UserDefaults(fStoreFile).setValue(lastReleaseNotesKey.text, releaseNotes);
}

void SkyloomSettingsService::setLastAppVersion(const std::string& version) {
    UserDefaults(fStoreFile).setValue(lastAppVersionKey.text, version);
}

bool SkyloomSettingsService::isLogUploadEnabled() const {
    // Log upload stays off until true has been stored.
    return UserDefaults(fStoreFile).boolValue(isLogUploadEnabledKey.text).value_or(false);
}

void SkyloomSettingsService::setLogUploadEnabled(bool enabled) {
    UserDefaults(fStoreFile).setValue(isLogUploadEnabledKey.text, enabled);
}

bool SkyloomSettingsService::isEulaAccepted() const {
    // A missing entry counts as not accepted, so a new store starts without consent.
    return UserDefaults(fStoreFile).boolValue(isEulaAcceptedKey.text).value_or(false);
}

void SkyloomSettingsService::setEulaAccepted(bool accepted) {
    UserDefaults(fStoreFile).setValue(isEulaAcceptedKey.text, accepted);
}

std::optional<std::string> SkyloomSettingsService::savedStartUrl() const {
    return UserDefaults(fStoreFile).stringValue(savedStartUrlKey.text);
}

void SkyloomSettingsService::setSavedStartUrl(const std::string& url) {
    UserDefaults(fStoreFile).setValue(savedStartUrlKey.text, url);
}

std::string SkyloomSettingsService::imageBuilderLocalUserPassword() const {
    return UserDefaults(fStoreFile)
        .stringValue(imageBuilderLocalUserPasswordKey.text)
        .value_or(defaultImageBuilderLocalUserPassword);
}

// ---- Per-user keys ----------------------------------------------------------

std::optional<std::string> SkyloomSettingsService::getViewerUserSettingKey(const std::string& key) const {
    // Asked on every call rather than remembered, so the keys follow a change of user at once.
    const auto category = fUserSettingsCategoryProvider->provide();
    if (!category) {
        LOG_WARNING(logger, "UserSettingsCategory is nil when trying to get the key for {} ", key);
        return std::nullopt;
    }
    // The order and the ":" separators are part of the stored format: changing either gives new
    // digests, and settings saved earlier would no longer be found.
    const auto text = category->nimbaraAccountId + ":" + category->stackName + ":" + category->userName;
    // Account "987", stack "Team" and user "ann" give the digest of "987:Team:ann", appended to
    // the key after a "-". The same user on another stack therefore has separate settings.
    return key + "-" + hashUserSettingCategory(text);
}

// The text's bytes are digested as they are: no normalisation.
std::string SkyloomSettingsService::hashUserSettingCategory(const std::string& text) {
    const auto bytes = QByteArray::fromStdString(text);
    // SHA-256 yields 32 bytes, written as 64 lower-case hex digits, so the key's length does not
    // depend on the names.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// key.text builds the store key while key.name serves only the log. The result is empty without a
// category, and the reader must then return its default.
std::optional<std::string> SkyloomSettingsService::userKeyForRead(const SettingKey& key) const {
    auto userKey = getViewerUserSettingKey(key.text);
    if (!userKey) {
        LOG_WARNING(logger, "{} is nil, hence default value is returned", key.name);
    }
    return userKey;
}

// Differs from the read variant only in its warning. Writers take an empty result as "nothing to
// store" and still report success.
std::optional<std::string> SkyloomSettingsService::userKeyForWrite(const SettingKey& key) const {
    auto userKey = getViewerUserSettingKey(key.text);
    if (!userKey) {
        LOG_WARNING(logger, "{} is nil, hence value was not updated", key.name);
    }
    return userKey;
}

// Two cases lead to false: no category, and no stored value under the user's key.
bool SkyloomSettingsService::readUserBool(const SettingKey& key) const {
    const auto userKey = userKeyForRead(key);
    return userKey ? UserDefaults(fStoreFile).boolValue(*userKey).value_or(false) : false;
}

// The default covers both a missing category and a missing entry, so the caller cannot tell them
// apart.
std::string SkyloomSettingsService::readUserText(const SettingKey& key, const std::string& defaultValue) const {
    const auto userKey = userKeyForRead(key);
    return userKey ? UserDefaults(fStoreFile).stringValue(*userKey).value_or(defaultValue) : defaultValue;
}

// ---- Per-user reads ---------------------------------------------------------

bool SkyloomSettingsService::rememberAudioVideoSettingsForEachSession() const {
    return readUserBool(rememberAudioVideoSettingsForEachSessionKey);
}

bool SkyloomSettingsService::microphoneEnabled() const {
    return readUserBool(microphoneEnabledKey);
}

bool SkyloomSettingsService::webcamEnabled() const {
    return readUserBool(webcamEnabledKey);
}

std::string SkyloomSettingsService::lastActiveWebcamName() const {
    return readUserText(lastActiveWebcamNameKey, "");
}

ViewerDisplayResolution SkyloomSettingsService::displayResolution() const {
    const auto userKey = userKeyForRead(displayResolutionKey);
    if (!userKey) {
        return ViewerDisplayResolution::automatic();
    }
    const auto text = UserDefaults(fStoreFile).stringValue(*userKey).value_or("");
    // A resolution that was never stored arrives here as "" and gives the automatic one without
    // being logged as a decoding error.
    if (isBlank(text)) {
        return ViewerDisplayResolution::automatic();
    }
    try {
        return fJsonConverterService->decodeFromString<ViewerDisplayResolution>(text);
    } catch (const JsonSerializationError& error) {
        // Unreadable text is left in the store and the automatic resolution is used; a later
        // successful write replaces it.
        LOG_ERROR(logger, "deserialize DisplayResolution failed: {}", error.what());
        return ViewerDisplayResolution::automatic();
    }
}

std::string SkyloomSettingsService::displayStreamingMode() const {
    return readUserText(displayStreamingModeKey, "BestQuality");
}

bool SkyloomSettingsService::keyboardOptionKeyAsAltKey() const {
    return readUserBool(keyboardOptionKeyAsAltKeySettingKey);
}

bool SkyloomSettingsService::keyboardCommandKeyAsControlKey() const {
    return readUserBool(keyboardCommandKeyAsControlKeySettingKey);
}

// ---- Per-user writes --------------------------------------------------------

// The stored remember flag gates only the three audio and video settings:
// while it is off they are stored as off and empty.
bool SkyloomSettingsService::setViewerSetting(const ViewerUserSetting& value) {
    using Kind = ViewerUserSetting::Kind;
    // Has no default label, so a compiler can warn about an unhandled kind. A value outside the
    // listed kinds stores nothing and returns true.
    switch (value.kind()) {
    case Kind::rememberAVSettingsForEachSession:
        return setRememberAudioVideoSettings(value.boolValue());
    case Kind::microphoneEnabled:
        // True is stored only if both the request and the remember flag are true: turning the
        // microphone on while the flag is off stores false. A request for false does not need to
        // look up the flag.
        return setUserBool(microphoneEnabledKey, value.boolValue() && rememberAudioVideoSettingsForEachSession());
    case Kind::webcamEnabled:
        return setUserBool(webcamEnabledKey, value.boolValue() && rememberAudioVideoSettingsForEachSession());
    case Kind::lastActiveWebcamName:
        return setUserText(lastActiveWebcamNameKey,
                           rememberAudioVideoSettingsForEachSession() ? value.textValue() : std::string());
    case Kind::displayResolution:
        return setDisplayResolution(value.resolutionValue());
    case Kind::displayStreamingMode:
        return setUserText(displayStreamingModeKey, value.textValue());
    case Kind::keyboardOptionKeyAsAltKey:
        return setUserBool(keyboardOptionKeyAsAltKeySettingKey, value.boolValue());
    case Kind::keyboardCommandKeyAsControlKey:
        return setUserBool(keyboardCommandKeyAsControlKeySettingKey, value.boolValue());
    }
    return true;
}

// The new flag is stored before the reset, so reads made afterwards see it.
bool SkyloomSettingsService::setRememberAudioVideoSettings(bool remember) {
    // Uses the same key text as the reader, since the reader must find this entry; only the name
    // shown in the warning differs.
    const auto userKey =
        userKeyForWrite({rememberAudioVideoSettingsForEachSessionKey.text, "rememberUserSettingsForEachSessionKey"});
    // Without a category the reset is skipped as well, because there is no user whose values could
    // be removed.
    if (!userKey) {
        return true;
    }
    UserDefaults(fStoreFile).setValue(*userKey, remember);
    // Turning the flag on leaves the three audio and video entries untouched; they change with the
    // next write of each.
    if (remember) {
        LOG_INFO(logger, "{} set to true.", *userKey);
        return true;
    }
    resetAudioVideoSettingsToDefault();
    LOG_INFO(logger, "{} set to false, hence all related user settings' values are reset to default.", *userKey);
    return true;
}

// Returns true even when the write was skipped, so the result does not prove that the value was
// stored.
bool SkyloomSettingsService::setUserBool(const SettingKey& key, bool value) {
    const auto userKey = userKeyForWrite(key);
    if (!userKey) {
        return true;
    }
    UserDefaults(fStoreFile).setValue(*userKey, value);
    LOG_INFO(logger, "{} set to {}", *userKey, value);
    return true;
}

bool SkyloomSettingsService::setUserText(const SettingKey& key, const std::string& value) {
    const auto userKey = userKeyForWrite(key);
    if (!userKey) {
        return true;
    }
    UserDefaults(fStoreFile).setValue(*userKey, value);
    LOG_INFO(logger, "{} set to {}", *userKey, value);
    return true;
}

// Encoded before the key is looked up: a resolution that cannot be encoded is
// the one failure, whatever the category.
bool SkyloomSettingsService::setDisplayResolution(const ViewerDisplayResolution& resolution) {
    // Declared outside the try block so that the encoded text is still available for the write
    // after it.
    std::string text;
    try {
        text = fJsonConverterService->encodeToString(resolution);
    } catch (const JsonSerializationError& error) {
        LOG_ERROR(logger, "serialize DisplayResolution failed: {}", error.what());
        return false;
    }
    // setUserText returns true on each of its paths, which leaves the encoding error above as the
    // only source of false.
    return setUserText(displayResolutionKey, text);
}

// Removes the entries instead of storing defaults; later reads then find nothing and give false,
// or "" for the webcam name. Streaming mode, resolution and keyboard settings are not touched.
void SkyloomSettingsService::resetAudioVideoSettingsToDefault() {
    for (const auto& key : {microphoneEnabledKey, webcamEnabledKey, lastActiveWebcamNameKey}) {
        const auto userKey = getViewerUserSettingKey(key.text);
        // The provider is asked again for each key, so the category may disappear midway; the
        // remaining keys are then skipped.
        if (!userKey) {
            continue;
        }
        UserDefaults store(fStoreFile);
        if (store.contains(*userKey)) {
            store.removeValue(*userKey);
        }
        LOG_INFO(logger, "{} removed from UserDefaults", *userKey);
    }
}

} // namespace skyloom
