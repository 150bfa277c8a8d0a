/*
 * Separates code that needs a session's adapter from the class that builds it: a caller supplies
 * the configuration, callbacks and shortcuts, and gets back an abstract adapter.
 */
#pragma once

#include "Adapter/ProtocolAVStateChangeDelegate.h"
#include "Adapter/ProtocolAdapter.h"
#include "Adapter/ProtocolCustomChannelDelegate.h"
#include "Adapter/ProtocolDisplayLayoutChangeDelegate.h"
#include "Adapter/ProtocolKeyboardShortcutDelegate.h"
#include "Adapter/ProtocolNotificationHandlerDelegate.h"
#include "Configuration/ProtocolConfiguration.h"
#include "State/ProtcolStateChangeDelegate.h"
#include "Types/ProtocolShortcutType.h"

#include <memory>

namespace skyloom {

// Makes the protocol adapter of one session. The delegates are the viewer's;
// the adapter holds them weakly, so the viewer may own the adapter.
class IProtocolAdapterFactory {
public:
    virtual ~IProtocolAdapterFactory() = default;

    // The caller must keep each delegate alive through a shared pointer of its own: one held only
    // by a temporary expires at the end of the calling statement. The configuration is shared
    // instead, and lives as long as a holder keeps it.
    virtual std::shared_ptr<ProtocolAdapter>
    createProtocolAdapter(std::shared_ptr<ProtocolConfiguration> protocolConfig,
                          std::weak_ptr<ProtocolDisplayLayoutChangeDelegate> displayLayoutChangeDelegate,
                          std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate,
                          std::weak_ptr<ProtocolCustomChannelDelegate> customChannelDelegate,
                          std::weak_ptr<ProtocolKeyboardShortcutDelegate> keyboardShortcutDelegate,
                          std::weak_ptr<ProtcolStateChangeDelegate> stateChangeDelegate,
                          std::weak_ptr<ProtocolNotificationHandlerDelegate> notificationHandlerDelegate,
                          ProtocolShortcutsMap shortcutsMap) = 0;
};

} // namespace skyloom
