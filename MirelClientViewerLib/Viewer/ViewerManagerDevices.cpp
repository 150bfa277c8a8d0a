/*
 * Links the application and the protocol adapter for custom channels, microphone and webcam, key
 * combinations, the toolbar and relative mouse mode. Requests fetch the current adapter on each
 * call and answer with a failure, false or an empty value when there is none. Events from the
 * session go to the delegate or, for microphone and webcam states, to the main thread, where the
 * toolbar and settings page follow them. A microphone switch has two halves joined by
 * fMicrophoneSwitchPending: the accepted request raises it, and the state reported afterwards
 * lowers it and stores the setting.
 */
#include "Viewer/ViewerManager.h"

#include "Interfaces/ViewerManagerOperations.h"
#include "Plugins/AVPlugin.h"
#include "Threading/MainThread.h"
#include "Utilities/StringExtensions.h"

#include <algorithm>

namespace skyloom {

namespace {

const char* viewerDevicesAvStateName(ProtocolAVState state) {
    switch (state) {
    case ProtocolAVState::unavailable:
        return "unavailable";
    case ProtocolAVState::available:
        return "available";
    case ProtocolAVState::active:
        return "active";
    // Busy leaves the switch for the return below it, so a value outside the four named states
    // also logs as "busy" and no path ends without a string.
    case ProtocolAVState::busy:
        break;
    }
    return "busy";
}

} // namespace

// ---- Custom channels ----

ViewerCommandResult ViewerManager::sendCustomChannelMessage(const ViewerCustomChannel& channel,
                                                            const std::string& data) {
    LOG_INFO(fLogger, "sendCustomChannelMessage called (channel: {})", channel.description());
    const auto adapter = protocolAdapter();
    if (!adapter) {
        return ViewerCommandResult(false, "protocolAdapter is nil");
    }
    // The length comes from the string, so zero bytes inside it are kept, and an empty string is
    // still handed to the adapter as an empty vector. A char holding 0xC3 becomes 195 whether char
    // is signed or not.
    const std::vector<std::uint8_t> bytes(data.begin(), data.end());
    if (!adapter->sendCustomChannelMessage(channel.channelNamespace, channel.name, bytes)) {
        return ViewerCommandResult(false, "sendCustomChannelMessage returned false");
    }
    return {};
}

void ViewerManager::onCustomChannelOpened(const std::string& channelNamespace, const std::string& name) {
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onCustomChannelOpened(ViewerCustomChannel{channelNamespace, name});
    }
}

void ViewerManager::onCustomChannelClosed(const std::string& channelNamespace, const std::string& name) {
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onCustomChannelClosed(ViewerCustomChannel{channelNamespace, name});
    }
}

void ViewerManager::onReceivedCustomChannelMessage(const std::string& channelNamespace, const std::string& name,
                                                   const std::vector<std::uint8_t>& data) {
    // The reverse of sendCustomChannelMessage: the bytes are copied without any decoding, so a
    // delegate must not expect valid UTF-8 or text that ends at the first zero byte.
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onReceivedCustomChannelMessage(ViewerCustomChannel{channelNamespace, name},
                                                 std::string(data.begin(), data.end()));
    }
}

// ---- Microphone and webcam ----

void ViewerManager::onAudioStateChange(const std::shared_ptr<ProtocolAVStateChange>& stateChange) {
    if (!stateChange) {
        return;
    }
    // Only the state value goes into the task, so the report object need not outlive this call.
    // The weak reference makes a task that runs after the manager is gone do nothing.
    const auto state = stateChange->getNewState();
    LOG_INFO(fLogger, "Audio State Changed To: {}", viewerDevicesAvStateName(state));
    performOnMainThread([weakSelf = weak_from_this(), state] {
        if (const auto self = weakSelf.lock()) {
            self->afterAudioStateChange(state);
        }
    });
}

void ViewerManager::onWebcamStateChange(const std::string& name,
                                        const std::shared_ptr<ProtocolAVStateChange>& stateChange) {
    if (!stateChange) {
        return;
    }
    const auto state = stateChange->getNewState();
    LOG_INFO(fLogger, "Webcam State Changed To: {}, deviceName: {}", viewerDevicesAvStateName(state), name);
    performOnMainThread([weakSelf = weak_from_this(), state] {
        if (const auto self = weakSelf.lock()) {
            self->afterAVStateChange(state);
        }
    });
}

// The plug-in's switch only asks the instance; the state it reached arrives here, and that is what the user's
// setting keeps. A switch that ends busy or unavailable changed nothing to keep.
void ViewerManager::afterAudioStateChange(ProtocolAVState state) {
    // Without the flag a report only refreshes the windows, so a change nobody asked for here does
    // not overwrite the setting. A busy report leaves the flag up: busy followed by active is
    // stored at the second report, as enabled.
    if (fMicrophoneSwitchPending && (state == ProtocolAVState::active || state == ProtocolAVState::available)) {
        fMicrophoneSwitchPending = false;
        // Of the two states let through, active is stored as true and available as false, which is
        // how a completed disableMicrophone is told from a completed enableMicrophone.
        const bool enabled = state == ProtocolAVState::active;
        updateViewerUserSetting(ViewerUserSetting::microphoneEnabled(enabled));
        if (viewer_operations::isRememberAVSettingsEnabled(fViewerConfig)) {
            LOG_INFO(fLogger, "MicrophoneEnabled saved as {} in user settings", enabled);
        }
    }
    afterAVStateChange(state);
}

// The toolbar's microphone and webcam items follow a device that came up; the settings page follows every change.
void ViewerManager::afterAVStateChange(ProtocolAVState state) {
    if (state == ProtocolAVState::available || state == ProtocolAVState::active) {
        refreshToolbar();
    }
    if (fUserSettingsWindowController) {
        fUserSettingsWindowController->refreshAudioVideoSettings();
    }
}

bool ViewerManager::isMicrophoneEnabledInSettings() {
    const auto config = viewerConfig();
    return config && config->viewerUserSettings && config->viewerUserSettings->MicrophoneEnabled;
}

std::optional<std::string> ViewerManager::getWebcamNameFromSettings() {
    const auto config = viewerConfig();
    if (!config || !config->viewerUserSettings || isBlank(config->viewerUserSettings->LastActiveWebcamName)) {
        return std::nullopt;
    }
    return config->viewerUserSettings->LastActiveWebcamName;
}

// Gives the plug-in only while the adapter is in one of the listed states, so a caller needs just
// one null check. With the adapter connected, {streaming} gives null and {streaming, connected}
// gives the plug-in. The state can change after this check, so the result of the plug-in call
// still counts.
std::shared_ptr<AVPlugin> ViewerManager::avPluginIn(std::initializer_list<ProtocolState> states) const {
    const auto adapter = protocolAdapter();
    const auto plugin = adapter ? adapter->avPlugin() : nullptr;
    if (!plugin) {
        return nullptr;
    }
    const auto state = adapter->state();
    return std::find(states.begin(), states.end(), state) != states.end() ? plugin : nullptr;
}

// Does not raise fMicrophoneSwitchPending, so this call by itself does not get the new state
// stored; enableMicrophone adds that. Connected is accepted as well as streaming, unlike in the
// webcam calls.
bool ViewerManager::enableMicrophoneNow() {
    const auto plugin = avPluginIn({ProtocolState::streaming, ProtocolState::connected});
    return plugin && plugin->enableAudioIn();
}

// The toolbar and the settings page switch the microphone on the main thread; the state the switch reaches is
// stored when the plug-in reports it.
void ViewerManager::enableMicrophone() {
    // The flag goes up only when the plug-in accepted the request; after a refusal it would stay
    // up and let an unrelated later report overwrite the setting.
    if (enableMicrophoneNow()) {
        fMicrophoneSwitchPending = true;
    }
}

void ViewerManager::disableMicrophone() {
    const auto plugin = avPluginIn({ProtocolState::streaming, ProtocolState::connected});
    // Uses the same flag as enabling: the direction is not remembered, because the reported state
    // alone decides what is stored.
    if (plugin && plugin->disableAudioIn()) {
        fMicrophoneSwitchPending = true;
    }
}

bool ViewerManager::attachWebcam(const std::string& id) {
    const auto plugin = avPluginIn({ProtocolState::streaming});
    return plugin && plugin->selectWebcam(id);
}

void ViewerManager::detachWebcam() {
    if (const auto plugin = avPluginIn({ProtocolState::streaming})) {
        plugin->detachWebcam();
    }
}

std::vector<DeviceEntity> ViewerManager::getWebcamDevices() {
    const auto adapter = protocolAdapter();
    const auto plugin = adapter ? adapter->avPlugin() : nullptr;
    if (!plugin) {
        return {};
    }
    // The plug-in is asked in any state, but its list is handed on only while the session streams.
    // Callers see the same empty list for no adapter, no plug-in, no stream and no webcam.
    auto devices = plugin->getWebcamDevices();
    return adapter->state() == ProtocolState::streaming ? devices : std::vector<DeviceEntity>{};
}

bool ViewerManager::isWebcamEnabled() {
    return getAttachedWebcamName().has_value();
}

std::optional<std::string> ViewerManager::getAttachedWebcamName() {
    const auto plugin = avPluginIn({ProtocolState::streaming});
    auto name = plugin ? plugin->getAttachedWebcamName() : std::nullopt;
    return isNilOrBlank(name) ? std::nullopt : name;
}

bool ViewerManager::isWebcamAvailable() {
    const auto plugin = avPluginIn({ProtocolState::streaming});
    return plugin && plugin->isWebcamAvailable();
}

// Looks only at a streaming session, so a microphone switched on in the connected state still
// reads as off here.
bool ViewerManager::isMicrophoneEnabled() {
    const auto plugin = avPluginIn({ProtocolState::streaming});
    return plugin && plugin->isAudioInEnabled();
}

bool ViewerManager::isMicrophoneAvailable() {
    const auto plugin = avPluginIn({ProtocolState::streaming});
    return plugin && plugin->isAudioInAvailable();
}

// ---- Key combinations ----

void ViewerManager::reportShortcut(ViewerShortcutType type, const std::string& key) {
    // Common end of the four handlers below, which differ only in the modifier type they add. A
    // key string that matches no viewer key is logged and dropped, so the delegate gets only
    // shortcuts with a converted key.
    const auto parsedKey = viewerShortcutKeyFromRawValue(key);
    if (!parsedKey) {
        LOG_ERROR(fLogger, "Cannot convert protocol key: {} to viewerShortcutKey", key);
        return;
    }
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onKeyboardShortcut(ViewerShortcut(type, *parsedKey));
    }
}

void ViewerManager::onControlAltShiftAndKeyShortcut(const std::string& key) {
    reportShortcut(ViewerShortcutType::ControlAltShift, key);
}

void ViewerManager::onControlAltAndKeyShortcut(const std::string& key) {
    reportShortcut(ViewerShortcutType::ControlAlt, key);
}

void ViewerManager::onControlShiftAndKeyShortcut(const std::string& key) {
    reportShortcut(ViewerShortcutType::ControlShift, key);
}

void ViewerManager::onShiftAltAndKeyShortcut(const std::string& key) {
    reportShortcut(ViewerShortcutType::ShiftAlt, key);
}

ViewerCommandResult ViewerManager::triggerShortcut(const ViewerShortcut& shortcut) {
    const auto adapter = protocolAdapter();
    if (!adapter) {
        return ViewerCommandResult(false, "ProtocolAdapter is nil");
    }
    // Viewer and protocol shortcut types are joined by their raw values, so the type is converted
    // and may fail, while the key travels as its raw string.
    const auto type = protocolShortcutTypeFromRawValue(rawValue(shortcut.type()));
    if (!type) {
        return ViewerCommandResult(false,
                                   "Cannot convert viewer shortcut type: " + std::string(rawValue(shortcut.type())));
    }
    return ViewerCommandResult(adapter->triggerShortcut(*type, std::string(rawValue(shortcut.key()))), std::nullopt);
}

bool ViewerManager::setCommandKeyMode(bool asCtrlKey) {
    const auto adapter = protocolAdapter();
    return adapter && adapter->setCommandKeyMode(asCtrlKey);
}

bool ViewerManager::setOptionKeyMode(bool asAltKey) {
    const auto adapter = protocolAdapter();
    return adapter && adapter->setOptionKeyMode(asAltKey);
}

bool ViewerManager::isCommandToControlEnabled() {
    const auto adapter = protocolAdapter();
    return adapter && adapter->isCommandToControlEnabled();
}

bool ViewerManager::isOptionToAltEnabled() {
    const auto adapter = protocolAdapter();
    return adapter && adapter->isOptionToAltEnabled();
}

bool ViewerManager::isRelativeMouseModeActive() {
    const auto adapter = protocolAdapter();
    if (!adapter) {
        LOG_ERROR(fLogger, "ProtocolAdapter is nil.");
        return false;
    }
    return adapter->isRelativeMouseModeActive();
}

// ---- Toolbar and windows ----

void ViewerManager::setAllToolBarItemsEnabled(bool enabled) {
    performOnMainThread([weakSelf = weak_from_this(), enabled] {
        if (const auto self = weakSelf.lock()) {
            // The wish is kept apart from what is applied, so applyToolbarEnabled can work out the
            // result again later. Writing it inside the task keeps it on the main thread with the
            // toolbar.
            self->fToolbarWanted = enabled;
            self->applyToolbarEnabled();
        }
    });
}

// The toolbar and the viewer's menus also wait for a layout request under way: an action taken during it (full screen
// on several monitors above all) would change the mode the request was made for, and the answer would fit neither.
void ViewerManager::applyToolbarEnabled() {
    // With the toolbar wanted and a layout request running this is false: the items go off and the
    // delegate hears busy as true. After the request the same wish gives true, but only once this
    // method is called again.
    const bool enabled = fToolbarWanted && !fDisplayLayoutManager->isRequestDisplayLayoutInProgress();
    LOG_DEBUG(fLogger, "Setting the toolbar items enabled to: {}", enabled);
    fDisplayLayoutManager->setAllToolBarItemsEnabled(enabled);
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onMirelViewerBusy(!enabled);
    }
}

void ViewerManager::refreshToolbar() {
    viewer_operations::refreshToolbar(fDisplayLayoutManager, [weakSelf = weak_from_this()] {
        if (const auto self = weakSelf.lock()) {
            self->updateToolbarRelativeMouseMode();
        }
    });
}

// Shows the mode the adapter reports, or off without an adapter. The overload taking a flag serves
// triggerRelativeMouseMode, where that report may still be the old one.
void ViewerManager::updateToolbarRelativeMouseMode() {
    updateToolbarRelativeMouseMode(isRelativeMouseModeActive());
}

void ViewerManager::updateToolbarRelativeMouseMode(bool isActive) {
    const auto hint = translate({ViewerTranslateType::message, "ExitRelativeMouseModeMessage",
                                 "Press Ctrl + Shift + Fn + F8 to exit relative mouse mode"});
    fDisplayLayoutManager->setToolbarRelativeMouseMode(isActive, hint);
}

ViewerCommandResult ViewerManager::setToolbarVisibility(bool isVisible) {
    return ViewerCommandResult(fDisplayLayoutManager->setToolbarVisibility(isVisible), std::nullopt);
}

QWidget* ViewerManager::getStreamingWindow() {
    return viewer_operations::getStreamingWindow(*fDisplayLayoutManager);
}

// ---- Relative mouse mode, shortcuts, regional settings ----

ViewerCommandResult ViewerManager::triggerRelativeMouseMode() {
    const auto state = getStreamingWindowState();
    bool allToolbarsVisible = false;
    runOnMainThreadForCaller([&] { allToolbarsVisible = fDisplayLayoutManager->areAllToolbarsVisible(); });
    // Hidden toolbars stop the switch only in full screen, with an alert and a failed result. In a
    // window the toolbar is shown further down and the switch goes on, even if showing it failed.
    if (state.isFullscreen && !allToolbarsVisible) {
        const auto title = translate(
            {ViewerTranslateType::label, "RelativeMouseModeUnavailableTitle", "Relative Mouse Mode Unavailable"});
        const auto message =
            translate({ViewerTranslateType::message, "RelativeMouseModeUnavailableMessage",
                       "To activate relative mouse mode, show the toolbar via View > Show/Hide Toolbar."});
        showSessionAlertWindow(makeInfoJobItem(title, message, false, std::nullopt));
        return ViewerCommandResult(false, "Relative mouse mode is not available.");
    }
    const auto adapter = protocolAdapter();
    if (!adapter) {
        return ViewerCommandResult(false, "ProtocolAdapter is nil");
    }
    if (!allToolbarsVisible) {
        const auto shown = setToolbarVisibility(true);
        if (const auto delegate = mirelViewerDelegate()) {
            delegate->onToolbarVisibilityChanged(shown.success);
        }
    }
    // The instance confirms a switch a moment later; until then the adapter still reports the old mode, so the
    // windows follow the mode asked for.
    const bool isActiveNow = !adapter->isRelativeMouseModeActive();
    // The wanted mode has to be read before this call: afterwards the adapter might already report
    // the new mode, and the negation would give the old one. If it reported off, isActiveNow is
    // true, so the side windows close and the toolbar shows the mode as on.
    const bool switched = adapter->triggerRelativeMouseMode();
    if (switched) {
        performOnMainThread([weakSelf = weak_from_this(), isActiveNow] {
            const auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            if (self->fUserSettingsWindowController) {
                self->fUserSettingsWindowController->refreshKeyboardSettings();
            }
            if (isActiveNow) {
                self->closeSideWindows();
            }
            self->updateToolbarRelativeMouseMode(isActiveNow);
        });
    }
    return ViewerCommandResult(switched, std::nullopt);
}

ViewerCommandResult ViewerManager::triggerSwitchApp() {
    const auto config = viewerConfig();
    if (!config || !config->viewerUserSessionConfiguration) {
        const std::string message =
            "UserSessionConfig/viewerWindowManager is nil, hence cannot hanlde switchWindows toolbar action";
        LOG_WARNING(fLogger, "{}", message);
        return ViewerCommandResult(false, message);
    }
    // With isWindowsPlatform set the session gets Control+Alt+Shift+F10, otherwise
    // Shift+Alt+Escape. The choice needs the session configuration, which is why a missing one
    // ends the call above.
    const auto shortcut = config->viewerUserSessionConfiguration->isWindowsPlatform
                              ? ViewerShortcut(ViewerShortcutType::ControlAltShift, ViewerShortcutKey::F10)
                              : ViewerShortcut(ViewerShortcutType::ShiftAlt, ViewerShortcutKey::Escape);
    const auto result = triggerShortcut(shortcut);
    if (result.success) {
        return {};
    }
    // triggerShortcut gives no text when the adapter itself refuses, so a fixed one takes its
    // place in the log and the result.
    const auto message = result.errorMessage.value_or("(nil)");
    LOG_ERROR(fLogger, "triggerShortcut: {} for switchWindows failed. errorMessage: {}", shortcut.description(),
              message);
    return ViewerCommandResult(false, message);
}

// The session configuration is the main thread's, so the flag is stored there with the page refresh.
void ViewerManager::updateRegionalSettingsEnabled(bool enabled) {
    LOG_DEBUG(fLogger,
              "Updating regional settings enabled feature in viewerConfig and userSettings window if loaded to {}",
              enabled);
    const auto config = viewerConfig();
    if (!config) {
        return;
    }
    // The task holds the configuration itself, so the flag is stored even if the manager has gone
    // by then; only the page refresh needs the manager.
    performOnMainThread([weakSelf = weak_from_this(), config, enabled] {
        if (config->viewerUserSessionConfiguration) {
            config->viewerUserSessionConfiguration->setRegionalSettingsAllowed(enabled);
        }
        const auto self = weakSelf.lock();
        if (self && self->fUserSettingsWindowController) {
            // The page takes the opposite sense: enabled true is passed on as false.
            self->fUserSettingsWindowController->refreshRegionalSettings(!enabled);
        }
    });
}

} // namespace skyloom
