/*
 * Keeps locale, time zone and input method in step between the settings page, the portal and the
 * streaming instance. A choice saved on the page goes to the instance first and then to the
 * portal, and failures on that path are thrown to the caller. The other path starts with
 * populateSupportedRegionalSettings, which fetches what the instance supports, stores it in the
 * client manager and then sends the current settings to the instance; its failures are only
 * logged. Both paths build their request with the same helper, so the rule for leaving out
 * unmatched settings holds for each.
 */
#include "Orchestrator/MirelViewerOrchestrator.h"

#include "Core/ISkyloomClientManager.h"
#include "Errors/ServiceError.h"

namespace skyloom {

namespace {

// The keys of the three settings as the instance knows them. A setting whose
// display text matched no key is left out, so the instance keeps its own
// value instead of being sent an empty key.
quasel::RegionalSettings instanceRegionalSettings(const ViewerRegionalSettings& settings) {
    // The generated __set_ functions store the value and also mark the field as present, and an
    // optional field is written only when it is marked. With a matched locale and time zone but an
    // input method with an empty key, the request carries two fields and says nothing about the
    // third.
    quasel::RegionalSettings instanceSettings;
    if (settings.locale && !settings.locale->key.empty()) {
        instanceSettings.__set_locale(settings.locale->key);
    }
    if (settings.timezone && !settings.timezone->key.empty()) {
        instanceSettings.__set_timezone(settings.timezone->key);
    }
    if (settings.inputMethod && !settings.inputMethod->key.empty()) {
        instanceSettings.__set_inputMethod(settings.inputMethod->key);
    }
    return instanceSettings;
}

// The regionalSettings field is set even when none of the three settings has a key; the instance
// then receives an empty structure rather than a request without one.
quasel::SetRegionalSettingsRequest setRegionalSettingsRequest(const ViewerRegionalSettings& settings) {
    quasel::SetRegionalSettingsRequest request;
    request.__set_regionalSettings(instanceRegionalSettings(settings));
    return request;
}

// Callers pass the same reason they have just logged, so the log and the error that reaches the
// page can be matched. The method name is fixed, so this helper fits only failures of
// onSaveRegionalSettingsAsync.
ServiceError regionalSettingsFailure(const std::string& reason) {
    return ServiceError::validation("MirelViewerOrchestrator", "onSaveRegionalSettingsAsync", reason);
}

} // namespace

// ---- Settings and regional settings ------------------------------------------------

void MirelViewerOrchestrator::onSaveViewerSetting(const ViewerUserSetting& value) {
    settingsService->setViewerSetting(value);
}

// Each failure is logged and then passed to the settings page, which puts the
// user's previous choice back. The instance takes the choice before the
// portal stores it; a choice the portal refuses is taken back on the instance
// too, so that the session runs with what the page shows and what the next
// session will start with, instead of a choice the user was told had failed.
void MirelViewerOrchestrator::onSaveRegionalSettingsAsync(const std::string& locale, const std::string& timezone,
                                                          const std::string& inputMethod) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onSaveRegionalSettings event");
    const auto manager = clientManager();
    if (!manager) {
        return;
    }
    // Read before anything is sent, because this is what the instance is given back if the portal
    // refuses the new choice.
    const auto previous = manager->getCurrentRegionalSettings();
    // The arguments are the display texts from the page; this step finds the settings that belong
    // to them. A text that matches no key is dropped later, when the request is built.
    const auto settings = manager->createViewerRegionalSettings(locale, timezone, inputMethod);
    std::optional<quasel::SetRegionalSettingsMessage> reply;
    try {
        // The reply itself is returned here, so the checks below and the portal call run strictly
        // after the instance has answered.
        reply = _quaselDataChannelService->setRegionalSettingsAsync(setRegionalSettingsRequest(settings));
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "setRegionalSettingsAsync: call failed: {}", error.what());
        // A bare throw passes on the original exception with its own type. The portal has not been
        // called yet, so it still holds the previous choice.
        throw;
    }
    // No reply and a reply that reports failure are told apart, so that the reason names what
    // happened.
    if (!reply) {
        const std::string reason = "setRegionalSettingsAsync: Response is nil";
        LOG_ERROR(logger, "{}", reason);
        throw regionalSettingsFailure(reason);
    }
    if (!reply->success) {
        // The error message is optional in the reply. Without one the reason reads
        // "setRegionalSettingsAsync Success is false: (null)".
        const auto reason = "setRegionalSettingsAsync Success is false: " +
                            (reply->__isset.errorMessage ? reply->errorMessage : std::string("(null)"));
        LOG_ERROR(logger, "{}", reason);
        throw regionalSettingsFailure(reason);
    }
    LOG_INFO(logger, "setRegionalSettingsAsync successful");
    try {
        // Reached only once the instance has accepted the choice. Calling it earlier could leave
        // the portal with settings the instance had turned down.
        manager->persistRegionalSettingsAsync(
            ViewerRegionalSettings(settings.locale, settings.timezone, settings.inputMethod));
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "setRegionalSettingsAsync: call failed: {}", error.what());
        // Called while the portal's error is still being handled. The restore catches its own
        // standard exceptions, so the throw below still passes on the portal's error and not one
        // from the restore.
        restoreRegionalSettingsOnInstance(previous);
        throw;
    }
}

// A failed restore is logged and not thrown, because the caller is already about to report the
// failure that made the restore necessary.
void MirelViewerOrchestrator::restoreRegionalSettingsOnInstance(const ViewerRegionalSettings& previous) {
    try {
        const auto reply = _quaselDataChannelService->setRegionalSettingsAsync(setRegionalSettingsRequest(previous));
        // Both kinds of failure share this branch, so the reply may be absent here. That is why
        // the message below tests it again before reading its error text.
        if (!reply || !reply->success) {
            LOG_ERROR(logger, "The instance did not take the previous regional settings back: {}",
                      reply && reply->__isset.errorMessage ? reply->errorMessage : std::string("(null)"));
            return;
        }
        LOG_INFO(logger, "The instance took the previous regional settings back");
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "The instance did not take the previous regional settings back: {}", error.what());
    }
}

std::shared_ptr<ViewerRegionalSettingsMetadata> MirelViewerOrchestrator::onGetSupportedRegionalSettings() {
    LOG_DEBUG(logger, "MirelViewerOrchestrator onGetSupportedRegionalSettings called");
    const auto manager = clientManager();
    if (!manager) {
        // Empty lists stand for "nothing known", so the caller gets an object to read even without
        // a client manager.
        return std::make_shared<ViewerRegionalSettingsMetadata>(std::vector<std::string>{}, std::vector<std::string>{},
                                                                std::vector<std::string>{});
    }
    return std::make_shared<ViewerRegionalSettingsMetadata>(manager->getSupportedRegionalSettings());
}

std::shared_ptr<ViewerRegionalSettings> MirelViewerOrchestrator::onGetCurrentRegionalSettings() {
    LOG_DEBUG(logger, "MirelViewerOrchestrator onGetCurrentRegionalSettings called");
    const auto manager = clientManager();
    if (!manager) {
        // Unlike the supported settings above, a missing client manager gives null here, so
        // callers must test the pointer before using it.
        return nullptr;
    }
    return std::make_shared<ViewerRegionalSettings>(manager->getCurrentRegionalSettings());
}

// Only starts the work. The caller gets no result, and runPopulateSupportedRegionalSettings
// reports its failures in the log.
void MirelViewerOrchestrator::populateSupportedRegionalSettings() {
    startTask(&MirelViewerOrchestrator::runPopulateSupportedRegionalSettings);
}

// Each early return also skips the last step, so the persisted settings are not sent to the
// instance when the supported ones could not be fetched.
void MirelViewerOrchestrator::runPopulateSupportedRegionalSettings() {
    const auto manager = clientManager();
    if (!manager) {
        LOG_CRITICAL(logger, "{}", clientManagerMissing);
        return;
    }
    std::optional<quasel::GetSupportedRegionalSettingsMessage> reply;
    try {
        reply =
            _quaselDataChannelService->getSupportedRegionalSettingsAsync(quasel::GetSupportedRegionalSettingsRequest());
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "getSupportedRegionalSettingsAsync: call failed: {}", error.what());
        return;
    }
    if (!reply) {
        LOG_ERROR(logger, "getSupportedRegionalSettingsAsync: Response is nil");
        return;
    }
    if (!reply->success) {
        LOG_ERROR(logger, "getSupportedRegionalSettingsAsync Success is false: {}",
                  optionalText(reply->__isset.errorMessage, reply->errorMessage));
        return;
    }
    LOG_INFO(logger, "getSupportedRegionalSettingsAsync successful");
    // The reply is moved into a shared constant object to avoid copying the lists. It must not be
    // read after this point.
    manager->updateSupportedRegionalSettings(
        std::make_shared<const quasel::GetSupportedRegionalSettingsMessage>(std::move(*reply)));
    // Comes last, so the manager already holds the supported settings when the follow-up task
    // reads the current ones from it.
    setPersistedRegionalSettingsOnInstance();
}

void MirelViewerOrchestrator::setPersistedRegionalSettingsOnInstance() {
    startTask(&MirelViewerOrchestrator::runSetPersistedRegionalSettingsOnInstance);
}

void MirelViewerOrchestrator::runSetPersistedRegionalSettingsOnInstance() {
    const auto manager = clientManager();
    if (!manager) {
        LOG_CRITICAL(logger, "{}", clientManagerMissing);
        return;
    }
    // Read when the task runs and not when it was started, so a change made in between is
    // included.
    const auto request = setRegionalSettingsRequest(manager->getCurrentRegionalSettings());
    std::optional<quasel::SetRegionalSettingsMessage> reply;
    try {
        reply = _quaselDataChannelService->setRegionalSettingsAsync(request);
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "setPersistedRegionalSettingsOnInstanceAsync: call failed: {}", error.what());
        return;
    }
    if (!reply) {
        LOG_ERROR(logger, "setPersistedRegionalSettings: Response is nil");
        return;
    }
    if (!reply->success) {
        LOG_ERROR(logger, "setPersistedRegionalSettings: Success is false: {}",
                  optionalText(reply->__isset.errorMessage, reply->errorMessage));
        return;
    }
    LOG_INFO(logger, "setPersistedRegionalSettings successful");
    // Done only after the instance reports success, so a failed call leaves the manager's
    // effective settings untouched. The settings in the reply are optional; nullopt tells the
    // manager that the instance sent none back.
    manager->setEffectiveRegionalSettingsToCurrentRegionalSettings(
        reply->__isset.regionalSettings ? std::optional(reply->regionalSettings) : std::nullopt);
}

} // namespace skyloom
