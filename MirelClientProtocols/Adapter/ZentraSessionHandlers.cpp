/*
 * Equips a connected client with plug-ins, observers, an idle-warning handler and key
 * combinations. setUp() does this and keeps the observations; tearDown() removes the key
 * combinations and records the attached webcam; release() drops the observations. The webcam name
 * is the one thing carried over: tearDown() writes it and the next setUp() hands it to the new A/V
 * plug-in, so the old connection has to be torn down first. Callbacks hold this object weakly and
 * do nothing once it is gone.
 */
#include "Adapter/ZentraSessionHandlers.h"

#include "Adapter/ZentraShortcuts.h"
#include "Plugins/ZentraAVPlugin.h"
#include "Plugins/ZentraFileStorage.h"
#include "Plugins/ZentraPrinter.h"
#include "Threading/MainThread.h"
#include "Types/StreamingStatusName.h"

#include "ZentraCocoaClient.h"
#include "ZentraCocoaKeyboard.h"
#include "ZentraCocoaSmartcard.h"
#include "ZentraCocoaStreamingStatus.h"

#include <chrono>
#include <utility>

namespace skyloom {

// Nothing is registered here: weak_from_this() stays empty until a shared_ptr owns the object, and
// callbacks made with it now would be dropped silently.
ZentraSessionHandlers::ZentraSessionHandlers(
    LoggerPtr logger, std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate,
    std::weak_ptr<ProtocolKeyboardShortcutDelegate> keyboardShortcutDelegate,
    std::weak_ptr<ProtocolNotificationHandlerDelegate> notificationHandlerDelegate, ProtocolShortcutsMap shortcutsMap)
    : logger(std::move(logger)), avStateChangeDelegate(std::move(avStateChangeDelegate)),
      keyboardShortcutDelegate(std::move(keyboardShortcutDelegate)),
      notificationHandlerDelegate(std::move(notificationHandlerDelegate)), shortcutsMap(std::move(shortcutsMap)) {}

// Like the two getters below, returns a shared reference taken under the lock, so a caller can go
// on using its plug-in while setUp() swaps in the next one. Null before the first setUp();
// tearDown() and release() leave the plug-ins in place.
std::shared_ptr<AVPlugin> ZentraSessionHandlers::avPlugin() const {
    std::lock_guard lock(fMutex);
    return fAvPlugin;
}

std::shared_ptr<FileStorage> ZentraSessionHandlers::fileStorage() const {
    std::lock_guard lock(fMutex);
    return fFileStorage;
}

std::shared_ptr<Printer> ZentraSessionHandlers::printer() const {
    std::lock_guard lock(fMutex);
    return fPrinter;
}

void ZentraSessionHandlers::setUp(const ClientPtr& client) {
    setupPlugins(client);
    auto statusObservation = setupClientStatusChangeHandlers(client);
    RegisterKeyboardShortcuts(client);
    auto cardObservation = setupSmartCardHandlers(client);
    setupIdleTimeoutWarningHandler(client);
    // The previous connection's observations end here, after the new ones stand.
    std::swap(clientStatusObservation, statusObservation);
    std::swap(smartcardObservation, cardObservation);
}

void ZentraSessionHandlers::tearDown(const ClientPtr& client) {
    if (client) {
        // A null client has no keyboard to clean up, but the webcam is still recorded below.
        UnRegisterKeyboardShortcuts(client);
    }
    const auto plugin = avPlugin();
    // Overwritten even when there is nothing to remember: with no plug-in or no attached webcam
    // the name is cleared, so a webcam from an older connection does not come back.
    lastWebcamName = plugin ? plugin->getAttachedWebcamName() : std::nullopt;
}

void ZentraSessionHandlers::release() {
    clientStatusObservation.reset();
    smartcardObservation.reset();
}

// The new plug-ins are swapped in under the lock; the previous client's leave
// in their places and go after it. The A/V plug-in then catches up with the
// statuses that the connection reported before it subscribed: the instance
// sends them right after the connect.
void ZentraSessionHandlers::setupPlugins(const ClientPtr& client) {
    // Kept under its concrete type for the calls below; avSlot is a second reference to the same
    // plug-in, used for the swap. The webcam name is set before the plug-in is published or
    // catches up, so neither step sees it without the name.
    auto avPlugin = ZentraAVPlugin::make(client, avStateChangeDelegate);
    if (lastWebcamName) {
        avPlugin->setLastWebcamDeviceName(*lastWebcamName);
    }
    std::shared_ptr<AVPlugin> avSlot = avPlugin;
    std::shared_ptr<FileStorage> storageSlot = std::make_shared<ZentraFileStorage>(client);
    std::shared_ptr<Printer> printerSlot = std::make_shared<ZentraPrinter>(client, notificationHandlerDelegate);
    {
        std::lock_guard lock(fMutex);
        std::swap(fAvPlugin, avSlot);
        std::swap(fFileStorage, storageSlot);
        std::swap(fPrinter, printerSlot);
    }
    // Runs after the lock is released: the mutex is not recursive, so a call from here that led
    // back to avPlugin() on this thread would block.
    avPlugin->handleCurrentStatuses();
}

ZentraSessionHandlers::ObservationPtr ZentraSessionHandlers::setupClientStatusChangeHandlers(const ClientPtr& client) {
    return client->observeStatus([weakSelf = weak_from_this(), weakClient = std::weak_ptr(client)](
                                     const quint32& oldValue, const quint32& newValue) {
        // The two values are copied into the task, because the references may be gone by the time
        // it runs. The client is captured weakly, so a waiting task does not prolong its life, and
        // a change of a released client is ignored.
        performOnMainThread([weakSelf, weakClient, oldValue, newValue] {
            const auto self = weakSelf.lock();
            const auto client = weakClient.lock();
            if (!self || !client) {
                return;
            }
            LOG_INFO(self->logger, "zentraClient status changed called");
            self->onClientStatusChanged(client, oldValue, newValue);
        });
    });
}

void ZentraSessionHandlers::onClientStatusChanged(const ClientPtr& client, quint32 oldValue, quint32 newValue) {
    // status() is read now, while the two values date from the event. If the client goes from 1 to
    // 2 and then to 3 before the first task runs, that task logs status 3 with newValue 2.
    LOG_DEBUG(logger, "ZENTRA client status changed to {} [oldValue: {}, newValue: {}]", client->status(), oldValue,
              newValue);
}

ZentraSessionHandlers::ObservationPtr ZentraSessionHandlers::setupSmartCardHandlers(const ClientPtr& client) {
    // The reported values are ignored; the main-thread step reads the card's status afresh, so it
    // acts on the latest one.
    return client->smartcard()->observeSmartcardStatus(
        [weakSelf = weak_from_this(), weakClient = std::weak_ptr(client)](const quint32&, const quint32&) {
            performOnMainThread([weakSelf, weakClient] {
                const auto self = weakSelf.lock();
                const auto client = weakClient.lock();
                if (self && client) {
                    self->onSmartcardStatusChanged(client);
                }
            });
        });
}

// Smart-card redirection is off in this client: a card that becomes available
// is only logged, never attached.
void ZentraSessionHandlers::onSmartcardStatusChanged(const ClientPtr& client) {
    const auto smartcard = client->smartcard();
    LOG_DEBUG(logger, "zentraClient smartcard status changed to status: {}",
              streamingStatusName(smartcard->smartcardStatus()));
    if (smartcard->smartcardStatus() == zentra::StreamingStatusAvailable && !isSmartcardSettingEnabled) {
        LOG_INFO(logger, "Smartcard setting is disabled");
    }
}

void ZentraSessionHandlers::setupIdleTimeoutWarningHandler(const ClientPtr& client) {
    client->registerIdleWarningHandler([weakSelf = weak_from_this()](const std::optional<QDateTime>& disconnectAt) {
        if (const auto self = weakSelf.lock()) {
            self->onIdleWarning(disconnectAt);
        }
    });
    LOG_DEBUG(logger, "Idle timeout handler registered");
}

void ZentraSessionHandlers::onIdleWarning(const std::optional<QDateTime>& disconnectAt) {
    const auto delegate = notificationHandlerDelegate.lock();
    if (!delegate) {
        return;
    }
    // A warning without a time still reaches the delegate, with an empty moment. With one,
    // milliseconds are kept: 1500 ms since the epoch becomes a time point 1.5 seconds after it.
    std::optional<std::chrono::system_clock::time_point> moment;
    if (disconnectAt) {
        moment = std::chrono::system_clock::time_point(std::chrono::milliseconds(disconnectAt->toMSecsSinceEpoch()));
    }
    delegate->onHandleIdleWarningNotification(moment);
}

void ZentraSessionHandlers::RegisterKeyboardShortcuts(const ClientPtr& client) {
    const auto keyboard = client->keyboard();
    for (const auto& [type, keys] : shortcutsMap) {
        for (const auto& key : keys) {
            // The callback outlives this loop, so it owns copies of type and key. It reports
            // exactly the pair it was registered for; two types with three keys each make six
            // registrations.
            keyboard->registerShortcut(makeShortcut(type, key), [weakSelf = weak_from_this(), type = type, key] {
                if (const auto self = weakSelf.lock()) {
                    self->onShortcutPressed(type, key);
                }
            });
            LOG_DEBUG(logger, "{}{} shortcut registered", shortcutLogPrefix(type), key);
        }
    }
}

// No registration handles are kept. The same pairs are rebuilt from shortcutsMap, which is const,
// so they equal the ones registered and the framework can match them by value.
void ZentraSessionHandlers::UnRegisterKeyboardShortcuts(const ClientPtr& client) {
    const auto keyboard = client->keyboard();
    for (const auto& [type, keys] : shortcutsMap) {
        for (const auto& key : keys) {
            keyboard->unregisterShortcut(makeShortcut(type, key));
            LOG_DEBUG(logger, "{}{} shortcut unregistered", shortcutLogPrefix(type), key);
        }
    }
}

// Needs no lock on the framework's thread: the weak delegate is set in the constructor and not
// reassigned.
void ZentraSessionHandlers::onShortcutPressed(ProtocolShortcutType type, const std::string& key) {
    LOG_DEBUG(logger, "{}{} shortcut pressed", shortcutLogPrefix(type), key);
    if (const auto delegate = keyboardShortcutDelegate.lock()) {
        reportShortcutPressed(*delegate, type, key);
    }
}

} // namespace skyloom
