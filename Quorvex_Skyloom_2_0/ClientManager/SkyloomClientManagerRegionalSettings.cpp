/*
 * Translates regional settings between the codes that the instance and the portal use and the
 * texts that the viewer shows, and keeps the user context in step with both. The supported
 * settings message is stored first, and the later lookups read it from the context. Reading turns
 * stored codes into texts, creating turns chosen texts back into codes, and persisting sends the
 * codes to the portal before merging them into the session. Locale texts depend on the client's
 * language, so both directions build them with the same helper.
 */
#include "ClientManager/SkyloomClientManager.h"

#include "Constants/K.h"
#include "Errors/ServiceError.h"
#include "Localization/LocaleDisplayNames.h"

#include <algorithm>
#include <map>

namespace skyloom {

namespace {

std::shared_ptr<RegionalSettingKeyValue> emptyPair() {
    return std::make_shared<RegionalSettingKeyValue>("", "");
}

using SettingMap = std::map<std::string, std::string>;

// The instance names its locales each in its own language; the user reads them in the client's language, named from
// their codes. A code that cannot be named, or whose name another code has too, keeps the instance's text, so that
// every shown name leads back to one code.
SettingMap shownLocales(const SettingMap& locales, const std::string& language) {
    const LocaleDisplayNames names(language);
    SettingMap shown;
    // Counts how many codes ended up with a text. This needs a pass of its own, since a clash is
    // known only after the last code is named. If codes a and b are both named "X", uses["X"] is 2
    // and the second loop gives both their instance texts back; a code c named "Y" has a count of
    // 1 and keeps its name.
    std::map<std::string, int> uses;
    for (const auto& [code, text] : locales) {
        shown[code] = names.nameOf(code).value_or(text);
        ++uses[shown[code]];
    }
    for (auto& [code, name] : shown) {
        if (uses[name] > 1) {
            name = locales.at(code);
        }
    }
    return shown;
}

// The map as the user reads it, when the instance sent it.
std::optional<SettingMap> supportedMap(const quasel::GetSupportedRegionalSettingsMessage& supported,
                                       const std::string& settingName, const std::string& language) {
    // The __isset flag tells a map that was not sent from one that was sent empty: the first gives
    // nullopt, the second an empty map. A name that is neither locale nor time zone is answered
    // with the input methods.
    if (settingName == K::regionalSettingLocale) {
        return supported.__isset.locales ? std::optional(shownLocales(supported.locales, language)) : std::nullopt;
    }
    if (settingName == K::regionalSettingTimeZone) {
        return supported.__isset.timezones ? std::optional(supported.timezones) : std::nullopt;
    }
    return supported.__isset.inputMethods ? std::optional(supported.inputMethods) : std::nullopt;
}

// Uses the same order of cases as supportedMap, so an unknown name falls through to the input
// method's default here too.
const std::string& defaultDisplayText(const std::string& settingName) {
    if (settingName == K::regionalSettingLocale) {
        return K::defaultLanguageName;
    }
    if (settingName == K::regionalSettingTimeZone) {
        return K::defaultTimeZoneName;
    }
    return K::regionalSettingNone;
}

// The code of the first entry showing exactly this text; empty when none does.
std::string codeOf(const std::optional<SettingMap>& map, const std::string& displayText) {
    if (map) {
        // The map is ordered by code, so when two codes show the same text the smaller code wins.
        // shownLocales works against such clashes for locales; time zones and input methods are
        // searched as the instance sent them.
        for (const auto& [code, text] : *map) {
            if (text == displayText) {
                return code;
            }
        }
    }
    return {};
}

// The texts come out in the order of their codes, not sorted by what the user reads.
std::vector<std::string> displayTexts(const SettingMap& map) {
    std::vector<std::string> texts;
    texts.reserve(map.size());
    for (const auto& [code, text] : map) {
        texts.push_back(text);
    }
    return texts;
}

} // namespace

// ---- Language and regional settings ------------------------------------------------------

void SkyloomClientManager::changeLanguage(const std::string& from, const std::string& to) {
    LOG_DEBUG(logger, "Request change language from {} to {}", from, to);
    const auto language = languageService()->getLanguageByName(to);
    // The request names the language, while the rest works with its code. An unknown name, or a
    // code that setLanguage turns down, ends here, so the menu and the window texts are not
    // touched.
    if (!language || !uiUtilityInUse()->setLanguage(language->code())) {
        return;
    }
    LOG_INFO(logger, "Language changed from {} to {}", from, to);
    _applicationMenuManager->refreshMenu();
    skyloomClientWindowManager()->updateLocalizedTexts(language->code());
}

void SkyloomClientManager::updateSupportedRegionalSettings(
    std::shared_ptr<const quasel::GetSupportedRegionalSettingsMessage> supportedRegionalSettings) {
    // The message is stored even when it is null or reports failure, so the context holds the
    // latest answer. This is why the readers below test for null themselves.
    currentUserContext->setSupportedRegionalSettings(supportedRegionalSettings);
    const bool succeeded = supportedRegionalSettings && supportedRegionalSettings->success;
    if (!succeeded) {
        LOG_INFO(logger,
                 "Failed to get supported Regional settings for this instance, disabling user selection in settings");
    }
    // The viewer's choice is enabled only when the message reports success and this is not an
    // image builder.
    viewer()->updateRegionalSettingsEnabled(succeeded && !isImageBuilder());
    _applicationMenuManager->refreshMenu();
}

ViewerRegionalSettingsMetadata SkyloomClientManager::getSupportedRegionalSettings() {
    const auto supported = currentUserContext->supportedRegionalSettings();
    // All three maps are needed. If one was not sent, the viewer gets three empty lists and not a
    // partial set.
    if (!supported || !supported->__isset.locales || !supported->__isset.timezones ||
        !supported->__isset.inputMethods) {
        LOG_WARNING(logger, "CurrentContext supported regional settings is empty");
        return {{}, {}, {}};
    }
    return {displayTexts(shownLocales(supported->locales, uiUtilityInUse()->getLanguage())),
            displayTexts(supported->timezones), displayTexts(supported->inputMethods)};
}

// The portal stores codes; the viewer shows display texts. A code the instance
// does not list, or an entry without a code, shows the setting's default.
ViewerRegionalSettings SkyloomClientManager::getCurrentRegionalSettings() {
    // The pairs start as real objects with empty strings, so a caller may dereference them on the
    // early returns too, and a setting that the session does not list stays an empty pair.
    ViewerRegionalSettings current(emptyPair(), emptyPair(), emptyPair());
    const auto supported = currentUserContext->supportedRegionalSettings();
    if (!supported) {
        LOG_WARNING(logger, "CurrentContext Supported regional settings is empty");
        return current;
    }
    const auto session = currentUserContext->userSession();
    if (!session || !session->regionalSettings) {
        LOG_WARNING(logger, "CurrentContext Regional settings is empty!");
        return current;
    }
    LOG_DEBUG(logger, "getting current regional settings values");
    const auto language = uiUtilityInUse()->getLanguage();
    // Maps a setting's name to the member it fills, so one loop serves all three. The pointers
    // refer to the local result and are used only before it is returned. The language setting
    // fills inputMethod. If a name occurs twice in the session, the later entry wins.
    const std::map<std::string, std::shared_ptr<RegionalSettingKeyValue>*> targets{
        {K::regionalSettingLocale, &current.locale},
        {K::regionalSettingTimeZone, &current.timezone},
        {K::regionalSettingLanguage, &current.inputMethod}};
    for (const auto& entry : *session->regionalSettings) {
        if (!entry.regionalSettingName) {
            continue;
        }
        const auto target = targets.find(*entry.regionalSettingName);
        if (target == targets.end()) {
            continue;
        }
        const auto& name = target->first;
        const auto& fallback = defaultDisplayText(name);
        // An entry without a value is looked up by its default text, which normally matches no
        // code and so leaves the default showing. Its key then becomes the setting's name. For a
        // listed code, say "c1" with the text "T", the pair becomes ("c1", "T").
        const auto code = entry.regionalSettingValue.value_or(fallback);
        std::string text = fallback;
        if (const auto map = supportedMap(*supported, name, language)) {
            if (const auto found = map->find(code); found != map->end()) {
                text = found->second;
            }
        }
        *target->second = std::make_shared<RegionalSettingKeyValue>(entry.regionalSettingValue.value_or(name), text);
    }
    return current;
}

// The reverse of getCurrentRegionalSettings: it takes display texts and finds their codes. The
// locale text must be in the client's current language, because the map searched is built for that
// language.
ViewerRegionalSettings SkyloomClientManager::createViewerRegionalSettings(const std::string& locale,
                                                                          const std::string& timezone,
                                                                          const std::string& inputMethod) {
    const auto supported = currentUserContext->supportedRegionalSettings();
    const auto language = uiUtilityInUse()->getLanguage();
    const auto pair = [&](const std::string& settingName, const std::string& text) {
        // Without a supported message or without the map for this setting, codeOf returns an empty
        // code. The pair still carries the text, and persistRegionalSettingsAsync recognises the
        // empty key and skips it.
        const auto map = supported ? supportedMap(*supported, settingName, language) : std::nullopt;
        return std::make_shared<RegionalSettingKeyValue>(codeOf(map, text), text);
    };
    return {pair(K::regionalSettingLocale, locale), pair(K::regionalSettingTimeZone, timezone),
            pair(K::regionalSettingLanguage, inputMethod)};
}

void SkyloomClientManager::setEffectiveRegionalSettingsToCurrentRegionalSettings(
    const std::optional<quasel::RegionalSettings>& settings) {
    // All three values must be present; otherwise the session's settings stay as they are and no
    // partial set replaces them.
    if (!settings || !settings->__isset.locale || !settings->__isset.timezone || !settings->__isset.inputMethod) {
        LOG_DEBUG(logger, "Failed to set effective regional settings to current regional settings.");
        return;
    }
    currentUserContext->setUserSessionRegionalSettings({{K::regionalSettingTimeZone, settings->timezone},
                                                        {K::regionalSettingLocale, settings->locale},
                                                        {K::regionalSettingLanguage, settings->inputMethod}});
}

// A setting whose display text matched no code of the instance has an empty
// key: it is left out, so the portal keeps the user's earlier choice instead
// of storing an empty code.
// Waits for the portal, so that the settings page hears whether the choice was
// stored and can put the previous one back when it was not.
void SkyloomClientManager::persistRegionalSettingsAsync(const ViewerRegionalSettings& regionalSettings) {
    // Throws where openFeedbackUrl would return quietly, because the caller has to learn that
    // nothing was stored.
    if (!currentUserContext->apiEndpoint() || !currentUserContext->csrfToken()) {
        const std::string reason = "Invalid endpoint or csrf token. Skipped making api call";
        LOG_ERROR(logger, "{}", reason);
        throw ServiceError::validation("SkyloomClientManager", "persistRegionalSettingsAsync", reason);
    }
    std::vector<RegionalSettingModel> entries;
    const std::pair<const std::string&, const std::shared_ptr<RegionalSettingKeyValue>&> settings[] = {
        {K::regionalSettingTimeZone, regionalSettings.timezone},
        {K::regionalSettingLocale, regionalSettings.locale},
        {K::regionalSettingLanguage, regionalSettings.inputMethod}};
    for (const auto& [name, pair] : settings) {
        // A missing pair is treated like an empty key. The other settings are still sent, so one
        // text without a code does not hold them back.
        if (!pair || pair->key.empty()) {
            LOG_WARNING(logger, "No code of the instance matches the chosen {}; not storing it", name);
            continue;
        }
        entries.emplace_back(name, pair->key);
    }
    if (entries.empty()) {
        // With no usable code left there is no request, and the session is not changed either.
        return;
    }
    try {
        portalGateway()->setPersistedRegionalSettingsAsync(RegionalSettingsRequest(entries));
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "setPersistedRegionalSettingsAsync failed: {}", error.what());
        // Rethrowing passes the portal's error on to the caller and skips the merge below, so the
        // session does not show a choice that the portal did not accept.
        throw;
    }
    LOG_INFO(logger, "setPersistedRegionalSettingsAsync succeeded.");
    persistRegionalSettings(entries);
}

// The stored entries of the names that were sent are replaced; the others stay.
void SkyloomClientManager::persistRegionalSettings(const std::vector<RegionalSettingModel>& sent) {
    const auto session = currentUserContext->userSession();
    if (!session) {
        return;
    }
    // The merge starts from the sent entries and adds stored ones whose name was not sent. Sending
    // locale=b over a stored locale=a and timezone=z gives locale=b and timezone=z.
    std::vector<RegionalSettingModel> merged = sent;
    // A session that has no settings yet counts as an empty list, so the result is then just what
    // was sent.
    for (const auto& stored : session->regionalSettings.value_or(std::vector<RegionalSettingModel>{})) {
        const bool replaced = std::any_of(sent.begin(), sent.end(), [&](const RegionalSettingModel& entry) {
            return entry.regionalSettingName == stored.regionalSettingName;
        });
        if (!replaced) {
            merged.push_back(stored);
        }
    }
    // The setter receives the whole merged list, not only the changes, which is why the untouched
    // entries had to be copied over first.
    currentUserContext->setUserSessionRegionalSettings(std::move(merged));
}

} // namespace skyloom
