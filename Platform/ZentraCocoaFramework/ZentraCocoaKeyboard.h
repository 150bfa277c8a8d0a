#pragma once

#include "Session/ZentraCocoaSessionPart.h"
#include "ZentraCocoaShortcut.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zentra {

class ZentraCocoaOutbox;

// The keyboard of a client: how the Command and Option keys reach the instance, key combinations sent to the
// instance, and combinations the client keeps for itself (registered shortcuts, whose presses run a handler instead
// of reaching the instance).
//
// Threads: any thread may call it; a mutex guards the modes and the registrations. Shortcut handlers run on the
// framework's worker thread, never inside the caller's call. The modes are sent whenever they are set while a
// connection stands, and again on every new connection.
class ZentraCocoaKeyboard : public ZentraCocoaSessionPart {
public:
    // 0: Command acts as Control (Option as Alt); 1: the key keeps its own meaning.
    enum KeyMode : quint32 { KeyModeMapped = 0, KeyModeNative = 1 };
    using ShortcutHandler = std::function<void()>;

    explicit ZentraCocoaKeyboard(std::shared_ptr<ZentraCocoaOutbox> outbox);

    quint32 commandKeyMode() const;
    void setCommandKeyMode(quint32 mode);
    quint32 optionKeyMode() const;
    void setOptionKeyMode(quint32 mode);

    // One registration per combination: registering an equal combination again replaces its handler.
    void registerShortcut(const ZentraCocoaShortcut& shortcut, ShortcutHandler handler);
    // Removes the registration of an equal combination, if any.
    void unregisterShortcut(const ZentraCocoaShortcut& shortcut);
    // Presses the combination in the remote session. True when it was handed to a standing connection.
    bool triggerShortcut(const ZentraCocoaShortcut& shortcut);

    // A combination the local user pressed: runs the handler of an equal registered combination on the worker
    // thread. True when one matched, in which case the combination must not reach the instance.
    bool handleLocalKeyCombination(const ZentraCocoaShortcut& shortcut);

    QStringList handledMessageTypes() const override;
    void onSessionOpened(const QJsonObject& welcome) override;
    void onMessage(const QJsonObject& message) override;
    void onSessionClosed() override;

private:
    struct Registration {
        ZentraCocoaShortcut shortcut;
        ShortcutHandler handler;
    };

    void sendModes();

    std::shared_ptr<ZentraCocoaOutbox> fOutbox;
    mutable std::mutex fMutex;
    quint32 fCommandKeyMode = KeyModeNative;
    quint32 fOptionKeyMode = KeyModeNative;
    std::vector<Registration> fRegistrations;
};

} // namespace zentra
