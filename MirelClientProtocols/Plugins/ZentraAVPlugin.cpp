/*
 * Drives the microphone and webcam through the framework client and reports their state to a
 * delegate. Status notifications are moved to the main thread, where a handler reads the status
 * afresh, may send a command of its own, and then, for recording and webcam, tells the delegate.
 * Commands check the current status first and return without waiting for the effect. The webcam
 * last asked for and the name remembered for later are shared state, guarded by fMutex. Instances
 * have to come from make, which subscribes only once a shared pointer owns the plugin.
 */
#include "Plugins/ZentraAVPlugin.h"

#include "Threading/MainThread.h"
#include "Types/StreamingStatusName.h"
#include "Utilities/StringExtensions.h"
#include "ZentraCocoaAudio.h"
#include "ZentraCocoaClient.h"
#include "ZentraCocoaStreamingStatus.h"
#include "ZentraCocoaWebcam.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace skyloom {

namespace {

// Folds the framework's statuses into the four states the delegate knows. Attaching and detaching
// count as busy, and a status not listed here falls to unavailable, so a new usable status needs a
// case of its own.
ProtocolAVState avStateOf(quint32 status) {
    switch (status) {
    case zentra::StreamingStatusBusy:
    case zentra::StreamingStatusAttaching:
    case zentra::StreamingStatusDetaching:
        return ProtocolAVState::busy;
    case zentra::StreamingStatusAvailable:
        return ProtocolAVState::available;
    case zentra::StreamingStatusAttached:
    case zentra::StreamingStatusActive:
        return ProtocolAVState::active;
    default:
        return ProtocolAVState::unavailable;
    }
}

// Statuses in which the device can be used.
bool isUsable(quint32 status) {
    return status == zentra::StreamingStatusAvailable || status == zentra::StreamingStatusActive ||
           status == zentra::StreamingStatusAttached;
}

// An optional sign, then decimal ASCII digits, the value within the unsigned 32-bit range ("-0" is 0).
std::optional<quint32> parseDeviceId(std::string_view text) {
    // The sign is taken off by hand because std::from_chars accepts no plus sign, and no minus
    // sign for an unsigned type. That also refuses a second sign: "+7" gives 7, while "+-7" fails.
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    quint32 value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Comparing stop with end refuses trailing characters, as in "12a", which from_chars alone
    // would read as 12. 4294967296 fails as out of range, and "-5" is refused because its value is
    // not 0.
    if (text.empty() || error != std::errc() || stop != end || (negative && value != 0)) {
        return std::nullopt;
    }
    return value;
}

std::string nameOf(const zentra::ZentraCocoaWebcamDevice& device) {
    return device.name().toStdString();
}

} // namespace

std::shared_ptr<ZentraAVPlugin>
ZentraAVPlugin::make(std::shared_ptr<zentra::ZentraCocoaClient> zentraClient,
                     std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate) {
    // Construction and subscription are separate steps: weak_from_this is still empty inside the
    // constructor, so observers made there could never find the plugin.
    std::shared_ptr<ZentraAVPlugin> plugin(
        new ZentraAVPlugin(std::move(zentraClient), std::move(avStateChangeDelegate)));
    plugin->subscribe();
    return plugin;
}

ZentraAVPlugin::ZentraAVPlugin(std::shared_ptr<zentra::ZentraCocoaClient> zentraClient,
                               std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate)
    : logger(LogManager::defaultLogger()), _zentraClient(std::move(zentraClient)),
      _avStateChangeDelegate(std::move(avStateChangeDelegate)) {
    // Read before subscribing, so that no status handler can run before the settings are known.
    if (const auto delegate = _avStateChangeDelegate.lock()) {
        enableMicrophoneByDefault = delegate->isMicrophoneEnabledInSettings();
        _lastWebcamDeviceName = delegate->getWebcamNameFromSettings();
    }
}

ZentraAVPlugin::~ZentraAVPlugin() = default;

void ZentraAVPlugin::subscribe() {
    const auto audio = _zentraClient->audio();
    _audioStatusObserver = audio->observeRecordingStatus(handOverToMain(
        "zentraClient.audio recordingStatus change called.", &ZentraAVPlugin::onAudioCurrentStatusChanged));
    _playbackStatusObserver = audio->observePlaybackStatus(
        handOverToMain("zentraClient.audio playbackStatus change called.", &ZentraAVPlugin::onPlaybackStatusChanged));
    _videoStatusObserver = _zentraClient->webcam()->observeCurrentStatus(handOverToMain(
        "zentraClient.webcam currentStatus change called.", &ZentraAVPlugin::onWebcamCurrentStatusChanged));
}

// The message is kept as a bare pointer until the notification is delivered, so pass a string
// literal or text that lives as long as the observer.
zentra::ZentraCocoaObservable<quint32>::Observer ZentraAVPlugin::handOverToMain(const char* message, Handler handler) {
    // The handlers read the status again, so the values the notification carries are not needed. The plugin is
    // looked up on the main thread only: held on the framework's thread, even for a moment, it might end there with
    // the client it owns.
    return [weakSelf = weak_from_this(), message, handler](const quint32&, const quint32&) {
        performOnMainThread([weakSelf, message, handler] {
            // The plugin may have ended between the notification and this point, in which case the
            // change is dropped. Otherwise self keeps it alive while the handler runs.
            const auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            LOG_INFO(self->logger, "{}", message);
            (self.get()->*handler)();
        });
    };
}

// Runs the handlers for statuses already reached, without waiting for a change. A device that is
// not available is skipped, so the delegate hears nothing of it from here. A handler may thus run
// again for a status it has already seen.
void ZentraAVPlugin::handleCurrentStatuses() {
    if (recordingStatus() != zentra::StreamingStatusNotAvailable) {
        onAudioCurrentStatusChanged();
    }
    if (_zentraClient->audio()->playbackStatus() != zentra::StreamingStatusNotAvailable) {
        onPlaybackStatusChanged();
    }
    if (webcamStatus() != zentra::StreamingStatusNotAvailable) {
        onWebcamCurrentStatusChanged();
    }
}

void ZentraAVPlugin::onAudioCurrentStatusChanged() {
    const auto status = recordingStatus();
    LOG_DEBUG(logger, "Audio recordingStatus: {}", streamingStatusName(status));
    // The microphone is switched on by default at most once per plugin. Without
    // _recordingStatusSet, a later return to available would switch it on again, even after
    // disableAudioIn.
    if (enableMicrophoneByDefault && status == zentra::StreamingStatusAvailable && !_recordingStatusSet) {
        enableAudioIn();
        _recordingStatusSet = true;
    }
    if (const auto delegate = _avStateChangeDelegate.lock()) {
        // This reports the status read on entry, so the delegate hears available even when
        // enableAudioIn has just been sent; the outcome arrives with a later change.
        delegate->onAudioStateChange(std::make_shared<ProtocolAVStateChange>(avStateOf(status)));
    }
}

void ZentraAVPlugin::onPlaybackStatusChanged() {
    const auto audio = _zentraClient->audio();
    const auto status = audio->playbackStatus();
    LOG_DEBUG(logger, "Audio playbackStatus: {}", streamingStatusName(status));
    // Full volume is set whenever playback is found available, not just the first time. The
    // delegate is not told about playback.
    if (status == zentra::StreamingStatusAvailable) {
        audio->setPlaybackVolume(1.0);
    }
}

void ZentraAVPlugin::onWebcamCurrentStatusChanged() {
    const auto status = webcamStatus();
    LOG_DEBUG(logger, "Webcam currentStatus: {}", streamingStatusName(status));
    // Built before any webcam is selected below, so the delegate gets the status that brought the
    // handler here.
    const auto change = std::make_shared<ProtocolAVStateChange>(avStateOf(status));
    std::optional<std::string> name;
    if (webcamStatus() == zentra::StreamingStatusAvailable) {
        name = webcamNameToReattach();
        if (name) {
            reattachWebcam(*name);
        }
    }
    if (const auto delegate = _avStateChangeDelegate.lock()) {
        delegate->onWebcamStateChange(name.value_or(std::string()), change);
    }
}

std::optional<std::string> ZentraAVPlugin::webcamNameToReattach() {
    std::lock_guard lock(fMutex);
    // The remembered name is used up by this call even when the recorded webcam takes precedence:
    // with "A" recorded and "B" remembered, the result is "A" and "B" is forgotten. The field is
    // read directly, since attachedWebcam would lock fMutex a second time.
    auto remembered = std::exchange(_lastWebcamDeviceName, std::nullopt);
    return _attachedWebcam ? nameOf(*_attachedWebcam) : std::move(remembered);
}

// Looks the webcam up by name and falls back to the first device. With 3 "Desk" and 5 "Lid" on
// offer, "Lid" passes "5" to selectWebcam and "Other" passes "3". Of two devices with the same
// name, the first is taken.
void ZentraAVPlugin::reattachWebcam(const std::string& name) {
    const auto devices = _zentraClient->webcam()->devices();
    const auto match = std::find_if(devices.begin(), devices.end(),
                                    [&name](const zentra::ZentraCocoaWebcamDevice& d) { return nameOf(d) == name; });
    if (match != devices.end()) {
        selectWebcam(std::to_string(match->id()));
        return;
    }
    if (devices.isEmpty()) {
        LOG_ERROR(logger, "Could not find available webcam device to attach");
        return;
    }
    selectWebcam(std::to_string(devices.first().id()));
}

bool ZentraAVPlugin::selectWebcam(const std::string& id) {
    if (isBlank(id)) {
        detachCurrentWebcam();
        return false;
    }
    const auto number = parseDeviceId(id);
    if (!number) {
        return false;
    }
    if (const auto attached = attachedWebcam(); attached && attached->id() == *number) {
        return true;
    }
    // The list is held in a local so that both iterators come from the same list and stay valid
    // until the match is used.
    const auto devices = _zentraClient->webcam()->devices();
    const auto match = std::find_if(devices.begin(), devices.end(),
                                    [&number](const zentra::ZentraCocoaWebcamDevice& d) { return d.id() == *number; });
    // The id is checked before anything is detached, so an unknown one leaves the current webcam
    // as it was.
    if (match == devices.end()) {
        return false;
    }
    attachedCurrentWebcam(*match);
    return true;
}

bool ZentraAVPlugin::detachWebcam() {
    return detachCurrentWebcam();
}

void ZentraAVPlugin::attachedCurrentWebcam(const zentra::ZentraCocoaWebcamDevice& device) {
    // Detaching comes first because it also clears the record; done after the new device was
    // recorded, it could erase that one.
    detachCurrentWebcam();
    LOG_DEBUG(logger, "Attaching webcam device (id: {}, name: {})", device.id(), nameOf(device));
    _zentraClient->webcam()->attach(device);
    {
        std::lock_guard lock(fMutex);
        // Recorded as soon as the attach is sent. Whether it took effect shows only in the webcam
        // status.
        _attachedWebcam = device;
    }
    LOG_DEBUG(logger, "Webcam device (id: {}, name: {}) attached successfully", device.id(), nameOf(device));
}

bool ZentraAVPlugin::detachCurrentWebcam() {
    const auto status = webcamStatus();
    // Only an attached or active webcam is detached. In other statuses, attaching included, no
    // command is sent and the answer is false.
    if (status != zentra::StreamingStatusAttached && status != zentra::StreamingStatusActive) {
        LOG_DEBUG(logger, "Webcam is not attached. ignoring detach request");
        return false;
    }
    if (const auto attached = attachedWebcam()) {
        LOG_DEBUG(logger, "Detaching webcam with (id: {}, name: {})", attached->id(), nameOf(*attached));
    }
    {
        std::lock_guard lock(fMutex);
        // selectWebcam answers true at once for the id recorded here, so with the record left in
        // place, choosing the same webcam again would send no attach.
        _attachedWebcam.reset();
    }
    _zentraClient->webcam()->detach();
    LOG_DEBUG(logger, "Webcam detached");
    return true;
}

std::vector<DeviceEntity> ZentraAVPlugin::getWebcamDevices() {
    // Only this one status hides the devices: while the webcam is busy they are still listed,
    // although isWebcamAvailable answers false.
    if (webcamStatus() == zentra::StreamingStatusNotAvailable) {
        return {};
    }
    std::vector<DeviceEntity> entities;
    for (const auto& device : _zentraClient->webcam()->devices()) {
        // The id is written as plain decimal digits, which parseDeviceId reads back when the entry
        // is chosen.
        entities.emplace_back(std::to_string(device.id()), nameOf(device));
    }
    return entities;
}

void ZentraAVPlugin::setLastWebcamDeviceName(const std::string& name) {
    std::lock_guard lock(fMutex);
    // Replaces an earlier name and attaches nothing itself; onWebcamCurrentStatusChanged picks the
    // name up when it finds the webcam available.
    _lastWebcamDeviceName = name;
}

std::optional<std::string> ZentraAVPlugin::getAttachedWebcamName() {
    // The name comes from the plugin's own record, not from the framework's status.
    const auto attached = attachedWebcam();
    return attached ? std::optional(nameOf(*attached)) : std::nullopt;
}

bool ZentraAVPlugin::isWebcamAvailable() {
    return isUsable(webcamStatus());
}

bool ZentraAVPlugin::isRecordingAvailable() {
    return recordingStatus() == zentra::StreamingStatusAvailable || isAudioInEnabled();
}

bool ZentraAVPlugin::isAudioInEnabled() {
    const auto status = recordingStatus();
    // Attached counts as enabled too, before any sound is streaming.
    return status == zentra::StreamingStatusActive || status == zentra::StreamingStatusAttached;
}

bool ZentraAVPlugin::enableAudioIn() {
    // Any status but available ends here, busy and not available among them. True means that the
    // command was sent, not that the microphone is on yet.
    if (recordingStatus() != zentra::StreamingStatusAvailable) {
        LOG_INFO(logger, "Audio-In is already enabled. Ignoring enable request");
        return false;
    }
    LOG_INFO(logger, "Enable ZENTRA protocol Audio-In");
    _zentraClient->audio()->setMicrophone(true);
    return true;
}

bool ZentraAVPlugin::disableAudioIn() {
    // Read once, before the command, so the result tells whether there was something to switch
    // off.
    const bool enabled = isAudioInEnabled();
    if (enabled) {
        LOG_INFO(logger, "Disable ZENTRA protocol Audio-In");
        _zentraClient->audio()->setMicrophone(false);
    } else {
        LOG_INFO(logger, "Audio-In is already disabled. Ignoring disable request");
    }
    return enabled;
}

bool ZentraAVPlugin::isAudioInAvailable() {
    return isUsable(recordingStatus());
}

// Returns a copy, so callers can go on using the device after the lock is released and the record
// has changed. Do not call it with fMutex held.
std::optional<zentra::ZentraCocoaWebcamDevice> ZentraAVPlugin::attachedWebcam() const {
    std::lock_guard lock(fMutex);
    return _attachedWebcam;
}

// Asks the framework each time, so two calls in one method may differ; keep the result in a local
// where several checks must agree.
quint32 ZentraAVPlugin::recordingStatus() const {
    return _zentraClient->audio()->recordingStatus();
}

quint32 ZentraAVPlugin::webcamStatus() const {
    return _zentraClient->webcam()->currentStatus();
}

} // namespace skyloom
