#pragma once

#include "Adapter/IProtocolAdapterFactory.h"

namespace skyloom {

// Makes, per session start, a state machine and the adapter that drives the
// remote-display framework, with the application's default logger for their
// own lines and the "zentra" logger for the framework's. Stateless.
class ProtocolAdapterFactory : public IProtocolAdapterFactory {
public:
    ProtocolAdapterFactory() = default;

    std::shared_ptr<ProtocolAdapter>
    createProtocolAdapter(std::shared_ptr<ProtocolConfiguration> protocolConfig,
                          std::weak_ptr<ProtocolDisplayLayoutChangeDelegate> displayLayoutChangeDelegate,
                          std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate,
                          std::weak_ptr<ProtocolCustomChannelDelegate> customChannelDelegate,
                          std::weak_ptr<ProtocolKeyboardShortcutDelegate> keyboardShortcutDelegate,
                          std::weak_ptr<ProtcolStateChangeDelegate> stateChangeDelegate,
                          std::weak_ptr<ProtocolNotificationHandlerDelegate> notificationHandlerDelegate,
                          ProtocolShortcutsMap shortcutsMap) override;
};

} // namespace skyloom
