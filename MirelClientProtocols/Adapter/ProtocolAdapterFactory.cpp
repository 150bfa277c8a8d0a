/*
 * Wires up the objects of one session: the loggers first, then the state machine, then the adapter
 * that receives it. The state change delegate is given to the state machine alone, while the other
 * five delegates go straight to the adapter.
 */
#include "Adapter/ProtocolAdapterFactory.h"

#include "Adapter/ZentraProtocolAdapter.h"
#include "Logging/LogManager.h"
#include "State/ProtocolStateMachine.h"

namespace skyloom {

std::shared_ptr<ProtocolAdapter> ProtocolAdapterFactory::createProtocolAdapter(
    std::shared_ptr<ProtocolConfiguration> protocolConfig,
    std::weak_ptr<ProtocolDisplayLayoutChangeDelegate> displayLayoutChangeDelegate,
    std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate,
    std::weak_ptr<ProtocolCustomChannelDelegate> customChannelDelegate,
    std::weak_ptr<ProtocolKeyboardShortcutDelegate> keyboardShortcutDelegate,
    std::weak_ptr<ProtcolStateChangeDelegate> stateChangeDelegate,
    std::weak_ptr<ProtocolNotificationHandlerDelegate> notificationHandlerDelegate, ProtocolShortcutsMap shortcutsMap) {
    auto appLogger = LogManager::defaultLogger();
    auto protocolLogger = LogManager::logger("zentra");
    // The application logger is not moved yet, as the adapter below still needs it.
    auto stateMachine = std::make_shared<ProtocolStateMachine>(appLogger, std::move(stateChangeDelegate));
    // The arguments follow another order than the factory's own parameters: the custom channel
    // delegate comes before the display layout one.
    return std::make_shared<ZentraProtocolAdapter>(
        std::move(appLogger), std::move(protocolLogger), std::move(protocolConfig), std::move(customChannelDelegate),
        std::move(displayLayoutChangeDelegate), std::move(avStateChangeDelegate), std::move(keyboardShortcutDelegate),
        std::move(notificationHandlerDelegate), std::move(stateMachine), std::move(shortcutsMap));
}

} // namespace skyloom
