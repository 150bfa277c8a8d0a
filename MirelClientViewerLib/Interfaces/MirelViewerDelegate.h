#pragma once

#include "Events/ViewerConnectEvent.h"
#include "Events/ViewerDisconnectEvent.h"
#include "Models/ViewerRegionalSettings.h"
#include "Models/ViewerRegionalSettingsMetadata.h"
#include "Models/ViewerShortcut.h"
#include "Models/ViewerStreamingWindowState.h"
#include "Models/ViewerTranslateType.h"
#include "ViewerModels/CustomChannelMessageReceiver.h"
#include "ViewerModels/ViewerDisplayResolution.h"
#include "ViewerModels/ViewerUserSetting.h"

#include <memory>
#include <string>

namespace skyloom {

// The viewer's callbacks to its owner, the application. Each is made on the
// thread of the viewer's step that causes it (often an adapter thread): an
// implementation hops to the main thread itself before it touches the UI.
class MirelViewerDelegate : public CustomChannelMessageReceiver {
public:
    virtual void onViewerStarted() = 0;
    virtual void onViewerStopped() = 0;
    virtual void onProtocolConnectFailed(const std::shared_ptr<const ViewerConnectEvent>& event) = 0;
    virtual void onProtocolConnected(const std::shared_ptr<const ViewerConnectEvent>& event) = 0;
    virtual void onProtocolDisconnected(const std::shared_ptr<const ViewerDisconnectEvent>& event) = 0;
    virtual void onStreamingStarted() = 0;
    virtual void onStreamingStopped(bool endSession, bool shouldNavigateHome) = 0;
    virtual void onSwitchUserTriggered() = 0;
    virtual void onActivateApplicationManagerRequest() = 0;
    virtual void onDisplayChannelReady() = 0;
    virtual void onCustomChannelOpened(const ViewerCustomChannel& channel) = 0;
    virtual void onCustomChannelClosed(const ViewerCustomChannel& channel) = 0;
    virtual void onDisplayResolutionChangeUpdated(const ViewerDisplayResolution& resolution) = 0;
    // The identifier of a toolbar item the application added; the viewer itself never sends it.
    virtual void onCustomToolbarItemSelected(const std::string& toolbarItem) = 0;
    virtual void onToolbarVisibilityChanged(bool isVisible) = 0;
    virtual void onStreamingWindowStatusChanged(const ViewerStreamingWindowState& newValue) = 0;
    // A changed user setting to remember for the signed-in user.
    virtual void onSaveViewerSetting(const ViewerUserSetting& value) = 0;
    // Blocks until the settings are applied and stored; call it off the main thread. Throws on failure.
    virtual void onSaveRegionalSettingsAsync(const std::string& locale, const std::string& timezone,
                                             const std::string& inputMethod) = 0;
    virtual void onKeyboardShortcut(const ViewerShortcut& shortcut) = 0;
    virtual void onMirelViewerBusy(bool isBusy) = 0;
    virtual std::shared_ptr<ViewerRegionalSettingsMetadata> onGetSupportedRegionalSettings() = 0;
    virtual std::shared_ptr<ViewerRegionalSettings> onGetCurrentRegionalSettings() = 0;
    // The text of the key in the table of that type, or the default.
    virtual std::string onTranslationRequest(ViewerTranslateType type, const std::string& key,
                                             const std::string& defaultText) = 0;
};

} // namespace skyloom
