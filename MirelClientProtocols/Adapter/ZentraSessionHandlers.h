#pragma once

#include "Adapter/ProtocolAVStateChangeDelegate.h"
#include "Adapter/ProtocolKeyboardShortcutDelegate.h"
#include "Adapter/ProtocolNotificationHandlerDelegate.h"
#include "Adapter/ZentraCurrentClient.h"
#include "Logging/LogManager.h"
#include "Plugins/AVPlugin.h"
#include "Plugins/FileStorage.h"
#include "Plugins/Printer.h"
#include "Types/ProtocolShortcutType.h"

#include "ZentraCocoaObservation.h"

#include <QDateTime>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace skyloom {

// What a connection brings besides its display: the A/V, file-storage and
// printer plug-ins, the observers of the client's status and of the smart
// card, the idle-warning handler and the key combinations the viewer wants to
// hear about. Set up when a connection succeeds and taken down when it ends.
//
// Threads: setUp, tearDown and release run on the main thread, which owns the
// observations and the remembered webcam. The plug-ins are published under a
// mutex, since the viewer's workers use them. Observer callbacks hop to the
// main thread; idle warnings and pressed key combinations go to the viewer on
// the framework's thread, as they arrive.
class ZentraSessionHandlers : public std::enable_shared_from_this<ZentraSessionHandlers> {
public:
    ZentraSessionHandlers(LoggerPtr logger, std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate,
                          std::weak_ptr<ProtocolKeyboardShortcutDelegate> keyboardShortcutDelegate,
                          std::weak_ptr<ProtocolNotificationHandlerDelegate> notificationHandlerDelegate,
                          ProtocolShortcutsMap shortcutsMap);

    std::shared_ptr<AVPlugin> avPlugin() const;
    std::shared_ptr<FileStorage> fileStorage() const;
    std::shared_ptr<Printer> printer() const;

    void setUp(const ZentraCurrentClient::ClientPtr& client);
    // The connection of the client ended: its key combinations go, and the
    // attached webcam is remembered for the next connection.
    void tearDown(const ZentraCurrentClient::ClientPtr& client);
    // The observations end.
    void release();

private:
    using ClientPtr = ZentraCurrentClient::ClientPtr;
    using ObservationPtr = std::shared_ptr<zentra::ZentraCocoaObservation>;

    void setupPlugins(const ClientPtr& client);
    ObservationPtr setupClientStatusChangeHandlers(const ClientPtr& client);
    ObservationPtr setupSmartCardHandlers(const ClientPtr& client);
    void setupIdleTimeoutWarningHandler(const ClientPtr& client);
    void onClientStatusChanged(const ClientPtr& client, quint32 oldValue, quint32 newValue);
    void onSmartcardStatusChanged(const ClientPtr& client);
    void onIdleWarning(const std::optional<QDateTime>& disconnectAt);
    void RegisterKeyboardShortcuts(const ClientPtr& client);
    void UnRegisterKeyboardShortcuts(const ClientPtr& client);
    void onShortcutPressed(ProtocolShortcutType type, const std::string& key);

    LoggerPtr logger;
    const bool isSmartcardSettingEnabled = false;
    std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate;
    std::weak_ptr<ProtocolKeyboardShortcutDelegate> keyboardShortcutDelegate;
    std::weak_ptr<ProtocolNotificationHandlerDelegate> notificationHandlerDelegate;
    const ProtocolShortcutsMap shortcutsMap;

    // Main thread only.
    ObservationPtr clientStatusObservation;
    ObservationPtr smartcardObservation;
    // The webcam attached when the last connection ended, to attach again on the next.
    std::optional<std::string> lastWebcamName;

    mutable std::mutex fMutex;
    std::shared_ptr<AVPlugin> fAvPlugin;
    std::shared_ptr<FileStorage> fFileStorage;
    std::shared_ptr<Printer> fPrinter;
};

} // namespace skyloom
