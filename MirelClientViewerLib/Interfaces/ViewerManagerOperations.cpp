/*
 * Stateless helpers that carry out viewer operations on whatever layout manager, configuration or
 * delegate the caller passes in. Some pass a call on to the windows or the delegate, and most
 * accept a null pointer as "nothing to do". A user setting goes first into the session's
 * configuration and then to the delegate to be stored. The resolution list is built by filtering
 * the supported sizes against the layout manager's maximum.
 */
#include "Interfaces/ViewerManagerOperations.h"

#include "Logging/LogManager.h"
#include "Threading/MainThread.h"

#include <cmath>

namespace skyloom::viewer_operations {

void updateTransitionView(const IDisplayLayoutManager& layoutManager, bool isVisible, const std::string& text,
                          bool showProgress) {
    for (const auto& controller : layoutManager.windowControllers()) {
        controller->updateTransitionView(isVisible, text, showProgress);
    }
}

QWidget* getStreamingWindow(const IDisplayLayoutManager& layoutManager) {
    const auto main = layoutManager.mainWindowController();
    return main ? main->window() : nullptr;
}

void triggerSwitchUser(const std::shared_ptr<MirelViewerDelegate>& delegate) {
    if (delegate) {
        delegate->onSwitchUserTriggered();
    }
}

bool isRememberAVSettingsEnabled(const std::shared_ptr<ViewerConfiguration>& configuration) {
    // Both pointers are tested before the flag is read, so a missing configuration or missing
    // settings counts as off.
    return configuration && configuration->viewerUserSettings &&
           configuration->viewerUserSettings->RememberAVSettingsForEachSession;
}

void refreshToolbar(std::weak_ptr<IDisplayLayoutManager> layoutManager,
                    std::function<void()> updateToolbarRelativeMouseMode) {
    // The layout manager is captured weakly, so a queued refresh does not keep it alive.
    performOnMainThread([layoutManager = std::move(layoutManager),
                         updateToolbarRelativeMouseMode = std::move(updateToolbarRelativeMouseMode)] {
        // Runs even when the layout manager is gone, and before the toolbars are redrawn. The
        // function must not be empty, since calling an empty std::function throws.
        updateToolbarRelativeMouseMode();
        if (const auto manager = layoutManager.lock()) {
            manager->refreshToolbars();
        }
    });
}

namespace {

// False when the setting was skipped: the audio and video ones change only while remembering them is on.
bool applyUserSetting(ViewerUserSettings& settings, const ViewerUserSetting& setting) {
    using Kind = ViewerUserSetting::Kind;
    switch (setting.kind()) {
    case Kind::rememberAVSettingsForEachSession:
        settings.RememberAVSettingsForEachSession = setting.boolValue();
        return true;
    case Kind::microphoneEnabled:
        // Reads the flag as it stands now, so remembering has to be switched on by an earlier call
        // before a microphone or webcam change is kept.
        if (settings.RememberAVSettingsForEachSession) {
            settings.MicrophoneEnabled = setting.boolValue();
        }
        return settings.RememberAVSettingsForEachSession;
    case Kind::webcamEnabled:
        if (settings.RememberAVSettingsForEachSession) {
            settings.WebcamEnabled = setting.boolValue();
        }
        return settings.RememberAVSettingsForEachSession;
    case Kind::lastActiveWebcamName:
        if (settings.RememberAVSettingsForEachSession) {
            settings.LastActiveWebcamName = setting.textValue();
        }
        return settings.RememberAVSettingsForEachSession;
    case Kind::displayResolution:
        settings.DisplayResolution = setting.resolutionValue();
        return true;
    case Kind::displayStreamingMode:
        settings.DisplayStreamingMode = setting.textValue();
        return true;
    case Kind::keyboardOptionKeyAsAltKey:
        settings.KeyboardOptionKeyAsAltKeySetting = setting.boolValue();
        return true;
    case Kind::keyboardCommandKeyAsControlKey:
        settings.KeyboardCommandKeyAsControlKeySetting = setting.boolValue();
        return true;
    }
    return false;
}

std::string wholeNumber(double value) {
    // Rounds to the nearest integer so that labels carry no decimals: 1919.6 becomes "1920", where
    // std::to_string on the double would give "1919.600000".
    return std::to_string(static_cast<long long>(std::llround(value)));
}

// Every size fits, with a warning per size, when the maximum is of no use.
bool fits(const std::optional<ViewerDisplayResolution>& maximum, const ViewerSize& size) {
    const auto logger = LogManager::defaultLogger();
    if (!maximum) {
        LOG_WARNING(logger, "No maxDisplayResolution available, not filtering out any display resolutions.");
        return true;
    }
    if (!maximum->size()) {
        LOG_WARNING(logger, "No size available in maxDisplayResolution, not filtering out any display resolutions.");
        return true;
    }
    const auto& max = *maximum->size();
    if (max.width <= 0 || max.height <= 0) {
        LOG_WARNING(logger, "Invalid maxWidth {} or maxHeight {} received, not filtering out any display resolutions.",
                    max.width, max.height);
        return true;
    }
    // Both sides must fit, and equal counts as fitting. With a maximum of 2560 x 1440, 1920 x 1080
    // stays but 2560 x 1600 goes because of its height.
    return size.width <= max.width && size.height <= max.height;
}

} // namespace

void updateViewerUserSetting(const std::shared_ptr<ViewerConfiguration>& configuration,
                             const std::shared_ptr<MirelViewerDelegate>& delegate, const ViewerUserSetting& setting) {
    // With the feature off or its configuration absent, the change reaches neither the session's
    // settings nor the delegate.
    if (!configuration || !configuration->viewerFeatureConfiguration ||
        !configuration->viewerFeatureConfiguration->rememberUserSettingsFeature) {
        LOG_INFO(LogManager::defaultLogger(),
                 "Remember settings feature is disabled, so updateViewerUserSetting is ignored");
        return;
    }
    // A change skipped in memory still goes to the store, which decides what it keeps of it.
    if (configuration->viewerUserSettings && !applyUserSetting(*configuration->viewerUserSettings, setting)) {
        LOG_INFO(LogManager::defaultLogger(), "Audio and video settings are not remembered, so this change is not "
                                              "applied to the session");
    }
    if (delegate) {
        delegate->onSaveViewerSetting(setting);
    }
}

std::vector<ViewerDisplayResolution> getSupportedDisplayResolutions(IDisplayLayoutManager& layoutManager) {
    // The automatic entry comes first whatever the maximum is, and it is the only entry in
    // multi-monitor mode.
    std::vector<ViewerDisplayResolution> resolutions{ViewerDisplayResolution::automatic()};
    if (layoutManager.isMultiMonitorMode()) {
        return resolutions;
    }
    const auto maximum = layoutManager.maxDisplayResolution();
    std::int64_t tag = 1;
    for (const auto& size : ViewerDisplayResolution::supportedResolutions()) {
        if (fits(maximum, size)) {
            // The tag advances only for sizes that are kept, so tags run 1, 2, 3 without gaps. If
            // the second supported size is dropped, the third gets tag 2, so a tag identifies a
            // size only within one returned list.
            resolutions.emplace_back(wholeNumber(size.width) + " x " + wholeNumber(size.height), tag++, size);
        }
    }
    return resolutions;
}

} // namespace skyloom::viewer_operations
