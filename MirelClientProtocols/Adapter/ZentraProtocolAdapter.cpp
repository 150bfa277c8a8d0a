#include "Adapter/ZentraProtocolAdapter.h"

#include "Adapter/ZentraLogging.h"

namespace skyloom {

ZentraProtocolAdapter::ZentraProtocolAdapter(
    LoggerPtr appLogger, LoggerPtr protocolLogger, std::shared_ptr<ProtocolConfiguration> protocolConfig,
    std::weak_ptr<ProtocolCustomChannelDelegate> customChannelDelegate,
    std::weak_ptr<ProtocolDisplayLayoutChangeDelegate> displayLayoutChangeDelegate,
    std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate,
    std::weak_ptr<ProtocolKeyboardShortcutDelegate> keyboardShortcutDelegate,
    std::weak_ptr<ProtocolNotificationHandlerDelegate> notificationHandlerDelegate,
    std::shared_ptr<ProtocolStateMachine> protocoStateMachine, ProtocolShortcutsMap shortcutsMap)
    : logger(std::move(appLogger)), zentraLogger(std::move(protocolLogger)),
      protocolStateMachine(std::move(protocoStateMachine)),
      initialTransportSelection(protocolConfig->transportSelection), protocolConfig(std::move(protocolConfig)),
      customChannelDelegate(std::move(customChannelDelegate)),
      displayLayoutChangeDelegate(std::move(displayLayoutChangeDelegate)),
      keyboardShortcutDelegate(std::move(keyboardShortcutDelegate)),
      avStateChangeDelegate(std::move(avStateChangeDelegate)),
      notificationHandlerDelegate(std::move(notificationHandlerDelegate)), shortcutsMap(std::move(shortcutsMap)) {
    installZentraLogCallback(zentraLogger);
    LOG_DEBUG(logger, "ZentraLogger Initialised");
    LOG_INFO(logger, "Zentra protocol adapter initialized successfully.\nProtocol config:\n{}",
             this->protocolConfig->description());
}

std::shared_ptr<AVPlugin> ZentraProtocolAdapter::avPlugin() const {
    std::lock_guard lock(pluginMutex);
    return fAvPlugin;
}

std::shared_ptr<FileStorage> ZentraProtocolAdapter::fileStorage() const {
    std::lock_guard lock(pluginMutex);
    return fFileStorage;
}

std::shared_ptr<Printer> ZentraProtocolAdapter::printer() const {
    std::lock_guard lock(pluginMutex);
    return fPrinter;
}

std::shared_ptr<ProtocolDisplayLayoutChangeDelegate> ZentraProtocolAdapter::getDisplayLayoutChangeDelegate() const {
    return displayLayoutChangeDelegate.lock();
}

} // namespace skyloom
