#pragma once

#include "Adapter/ZentraCurrentClient.h"
#include "Logging/LogManager.h"
#include "Types/ProtocolShortcutType.h"

#include "ZentraCocoaKeyboard.h"

#include <memory>
#include <mutex>
#include <string>

namespace skyloom {

// The user's input settings of a session: the Command and Option key modes
// (remembered across connections and handed to each new client), the pointer's
// relative mode, and the key combinations the viewer triggers.
//
// Threads: any thread may call it; the framework's keyboard and pointer take
// calls from any thread. The remembered key modes are guarded by a mutex that
// is never held while calling the framework.
class ZentraInputSettings {
public:
    ZentraInputSettings(LoggerPtr logger, std::shared_ptr<const ZentraCurrentClient> currentClient);

    bool setCommandKeyMode(bool asCtrlKey);
    bool setOptionKeyMode(bool asAltKey);
    bool isCommandToControlEnabled() const;
    bool isOptionToAltEnabled() const;
    bool triggerShortcut(ProtocolShortcutType type, const std::string& key);
    bool triggerRelativeMouseMode();
    bool isRelativeMouseModeActive();

    // Hands the remembered key modes and the pointer's click setting to the
    // client of a new connection.
    void applyTo(const ZentraCurrentClient::ClientPtr& client);

private:
    using KeyModeSetter = void (zentra::ZentraCocoaKeyboard::*)(quint32);

    bool setKeyMode(bool mapped, const char* keyName, KeyModeSetter setter, bool ZentraInputSettings::*remembered);
    void applyKeyMode(zentra::ZentraCocoaKeyboard& keyboard, KeyModeSetter setter, bool mapped) const;

    LoggerPtr logger;
    std::shared_ptr<const ZentraCurrentClient> fCurrentClient;
    const bool isControlRightClickEnabled = false;

    mutable std::mutex fMutex;
    bool commandToControlEnabled = false;
    bool optionToAltEnabled = false;
};

} // namespace skyloom
