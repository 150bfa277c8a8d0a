/*
 * Passes keyboard and pointer settings to whichever client the shared holder currently has. A key
 * mode change runs through setKeyMode, which calls the framework first and records the mode
 * afterwards; applyTo later replays the recorded modes on the client of a new connection. The
 * other calls act on the current client alone and leave nothing behind here. Without a client they
 * log an error and return false.
 */
#include "Adapter/ZentraInputSettings.h"

#include "Adapter/ZentraShortcuts.h"

#include "ZentraCocoaClient.h"
#include "ZentraCocoaPointer.h"

namespace skyloom {

ZentraInputSettings::ZentraInputSettings(LoggerPtr logger, std::shared_ptr<const ZentraCurrentClient> currentClient)
    : logger(std::move(logger)), fCurrentClient(std::move(currentClient)) {}

bool ZentraInputSettings::setCommandKeyMode(bool asCtrlKey) {
    // Two member pointers, one to the framework's setter and one to the field that remembers the
    // mode, let both keys share setKeyMode.
    return setKeyMode(asCtrlKey, "Command", &zentra::ZentraCocoaKeyboard::setCommandKeyMode,
                      &ZentraInputSettings::commandToControlEnabled);
}

bool ZentraInputSettings::setOptionKeyMode(bool asAltKey) {
    return setKeyMode(asAltKey, "Option", &zentra::ZentraCocoaKeyboard::setOptionKeyMode,
                      &ZentraInputSettings::optionToAltEnabled);
}

// A mode is remembered only once it reached a client.
bool ZentraInputSettings::setKeyMode(bool mapped, const char* keyName, KeyModeSetter setter,
                                     bool ZentraInputSettings::*remembered) {
    // The local copy of the pointer keeps the client alive for the whole call, even if another
    // thread empties the holder meanwhile.
    const auto client = fCurrentClient->get();
    if (!client) {
        LOG_ERROR(logger, "ZentraClient is nil, cannot set {} key mode", keyName);
        return false;
    }
    applyKeyMode(*client->keyboard(), setter, mapped);
    // Locked only after the framework call, so a reader of the modes never waits for the
    // framework.
    std::lock_guard lock(fMutex);
    this->*remembered = mapped;
    return true;
}

void ZentraInputSettings::applyKeyMode(zentra::ZentraCocoaKeyboard& keyboard, KeyModeSetter setter, bool mapped) const {
    (keyboard.*setter)(mapped ? zentra::ZentraCocoaKeyboard::KeyModeMapped
                              : zentra::ZentraCocoaKeyboard::KeyModeNative);
}

bool ZentraInputSettings::isCommandToControlEnabled() const {
    std::lock_guard lock(fMutex);
    return commandToControlEnabled;
}

bool ZentraInputSettings::isOptionToAltEnabled() const {
    std::lock_guard lock(fMutex);
    return optionToAltEnabled;
}

void ZentraInputSettings::applyTo(const ZentraCurrentClient::ClientPtr& client) {
    const auto keyboard = client->keyboard();
    // The getter takes and releases the mutex before applyKeyMode is entered. For example, if only
    // Command was switched on earlier, the new client gets KeyModeMapped for Command and
    // KeyModeNative for Option.
    applyKeyMode(*keyboard, &zentra::ZentraCocoaKeyboard::setCommandKeyMode, isCommandToControlEnabled());
    applyKeyMode(*keyboard, &zentra::ZentraCocoaKeyboard::setOptionKeyMode, isOptionToAltEnabled());
    client->pointer()->setControlClickAsRightClick(isControlRightClickEnabled);
}

bool ZentraInputSettings::triggerShortcut(ProtocolShortcutType type, const std::string& key) {
    const auto client = fCurrentClient->get();
    if (!client) {
        LOG_ERROR(logger, "ZentraClient is nil, cannot trigger shortcut {}+{}", rawValue(type), key);
        return false;
    }
    client->keyboard()->triggerShortcut(makeShortcut(type, key));
    return true;
}

bool ZentraInputSettings::triggerRelativeMouseMode() {
    const auto client = fCurrentClient->get();
    if (!client) {
        LOG_ERROR(logger, "ZentraClient is nil when triggerRelativeMouseMode called.");
        return false;
    }
    const auto pointer = client->pointer();
    // Checked before the preference is touched, so an unsupported request leaves it as it was.
    if (!pointer->supportsRelativePosition()) {
        LOG_WARNING(logger, "Relative mouse positioning is not supported by ZENTRA.");
        return false;
    }
    // The toggle inverts the preference, not the active state: a preference of false becomes true,
    // and the next call turns it back.
    const bool oldValue = pointer->prefersRelativePosition();
    pointer->setPrefersRelativePosition(!oldValue);
    LOG_INFO(logger, "Changed the pointer prefersRelativePosition from {} to {}.", oldValue, !oldValue);
    return true;
}

bool ZentraInputSettings::isRelativeMouseModeActive() {
    const auto client = fCurrentClient->get();
    if (!client) {
        LOG_ERROR(logger, "ZentraClient is nil when isRelativeMouseActive called.");
        return false;
    }
    // Reads the state in effect, which is a separate framework value from the preference that
    // triggerRelativeMouseMode flips.
    return client->pointer()->relativePositionActive();
}

} // namespace skyloom
