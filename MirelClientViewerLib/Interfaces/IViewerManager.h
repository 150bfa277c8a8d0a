#pragma once

#include "Adapter/ProtocolAVStateChangeDelegate.h"
#include "Adapter/ProtocolAdapter.h"
#include "Adapter/ProtocolCustomChannelDelegate.h"
#include "Adapter/ProtocolDisplayLayoutChangeDelegate.h"
#include "Adapter/ProtocolKeyboardShortcutDelegate.h"
#include "Adapter/ProtocolNotificationHandlerDelegate.h"
#include "Interfaces/IWindowControllerFactory.h"
#include "Interfaces/MirelViewer.h"
#include "Interfaces/StreamingWindowDelegate.h"
#include "Plugins/DeviceEntity.h"
#include "Plugins/FileStorage.h"
#include "Plugins/Printer.h"
#include "Screens/ScreenEntity.h"
#include "State/ProtcolStateChangeDelegate.h"
#include "ViewerModels/ViewerSize.h"
#include "ViewerModels/ViewerUserSetting.h"

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace skyloom {

// What the viewer's own windows, toolbar, settings pages and managers ask of
// the viewer. It is also the adapter's six callback interfaces and the
// streaming windows' delegate, so the adapter and the windows hold the viewer
// under those.
class IViewerManager : public ProtcolStateChangeDelegate,
                       public ProtocolAVStateChangeDelegate,
                       public ProtocolCustomChannelDelegate,
                       public ProtocolDisplayLayoutChangeDelegate,
                       public ProtocolKeyboardShortcutDelegate,
                       public ProtocolNotificationHandlerDelegate,
                       public MirelViewer,
                       public StreamingWindowDelegate {
public:
    // Ending the session asks first and returns at once; the user's yes ends it.
    virtual void disconnectSession(bool endSession, bool shouldNavigateHome) = 0;
    // The delegate's onSwitchUserTriggered(), when there is a delegate.
    virtual void triggerSwitchUser() = 0;
    virtual void toggleFullscreen() = 0;
    virtual void toggleFullscreenSelectedMonitors(std::vector<std::shared_ptr<ScreenEntity>> selectedScreens) = 0;
    virtual void toggleFullscreenAllMonitors() = 0;
    virtual std::shared_ptr<FileStorage> getFileStorage() = 0;
    virtual std::shared_ptr<Printer> getPrinter() = 0;
    // Upload allowed, download allowed.
    virtual std::pair<bool, bool> getFilePermissions() = 0;
    virtual bool getPrinterPermissions() = 0;
    virtual void updateViewerUserSetting(const ViewerUserSetting& setting) = 0;
    virtual void hideNotificationWindow() = 0;
    virtual bool attachWebcam(const std::string& id) = 0;
    virtual void detachWebcam() = 0;
    virtual void enableMicrophone() = 0;
    virtual void disableMicrophone() = 0;
    // The configuration given to start; null before the first start and after a stop.
    virtual std::shared_ptr<ViewerConfiguration> getViewerConfiguration() = 0;
    // The name of the application the session streams (the client info's), empty when it is not known.
    virtual std::string getStreamedApplicationName() = 0;
    // Visible, full screen, minimised.
    virtual std::tuple<bool, bool, bool> getMainWindowState() = 0;
    virtual std::vector<DeviceEntity> getWebcamDevices() = 0;
    virtual bool isWebcamEnabled() = 0;
    // The name of the webcam attached now, whoever attached it; absent when none is or it has a blank name.
    virtual std::optional<std::string> getAttachedWebcamName() = 0;
    virtual bool isWebcamAvailable() = 0;
    virtual bool isMicrophoneEnabled() = 0;
    virtual bool isMicrophoneAvailable() = 0;
    virtual bool setCommandKeyMode(bool asCtrlKey) = 0;
    virtual bool setOptionKeyMode(bool asAltKey) = 0;
    virtual bool isCommandToControlEnabled() = 0;
    virtual bool isOptionToAltEnabled() = 0;
    // True for best quality; none without an adapter.
    virtual std::optional<bool> getDisplayMode() = 0;
    virtual void setDisplayMode(bool bestQuality) = 0;
    virtual bool isInMultiMonitorMode() = 0;
    virtual std::shared_ptr<ProtocolAdapter> getProtocolAdapter() = 0;
    virtual std::shared_ptr<IWindowControllerFactory> getWindowControllerFactory() = 0;
    virtual bool isHighDpiModeEnabled() = 0;
    virtual void setIsHighDpiModeEnabled(bool enabled) = 0;
    virtual bool canUseHighDpiMode(const ViewerSize& size) = 0;
    virtual bool isInHighDpiMode() = 0;
    virtual void showSelectedMonitorsWindow() = 0;
    virtual bool hasNotifications() = 0;
    // Queued on the main thread when called elsewhere.
    virtual void refreshToolbar() = 0;
    // The configuration's remember-audio-and-video setting; false without a configuration.
    virtual bool isRememberAVSettingsEnabled() = 0;
};

} // namespace skyloom
