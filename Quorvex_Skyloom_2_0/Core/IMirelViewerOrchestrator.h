#pragma once

#include "Interfaces/MirelViewer.h"
#include "Models/ViewerClientInfo.h"
#include "Models/ViewerConfiguration.h"
#include "Models/ViewerShortcut.h"
#include "ViewerModels/ViewerCommandResult.h"

#include "QuaselDataChannelMessages_types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace skyloom {

class ISkyloomClientManager;

// The one path between the application core and the viewer: the client
// manager, the window manager and the menus reach the viewer and the session
// data channel through it. Operations marked blocking wait on the viewer or
// the data channel and run on a worker.
class IMirelViewerOrchestrator {
public:
    virtual ~IMirelViewerOrchestrator() = default;

    virtual std::shared_ptr<MirelViewer> mirelViewer() const = 0;
    virtual bool isStreamingWindowFullscreen() = 0;
    virtual bool isStreamingWindowMultiMonitorMode() = 0;
    virtual int getStreamingWindowLevel() = 0;
    virtual void setSkyloomClientManager(std::shared_ptr<ISkyloomClientManager> clientManager) = 0;
    // Blocking; throws ApplicationError when the viewer does not start.
    virtual void startStreaming(std::shared_ptr<ViewerClientInfo> client, std::shared_ptr<ViewerConfiguration> config,
                                bool isReconnect, const std::optional<std::string>& applicationId,
                                const std::optional<std::string>& launchParams) = 0;
    virtual ViewerCommandResult stopStreaming(bool endSession, bool shouldNavigateHome) = 0;
    // Blocking on a worker, where it answers the agent's reply (none when none came); data-channel errors are passed
    // on. Asked on the main thread, the request is sent from a worker and nothing is answered.
    virtual std::optional<quasel::LaunchAppMessage> launchAppAsync(const std::string& appId,
                                                                   const std::optional<std::string>& launchParams) = 0;
    virtual std::optional<quasel::LogonResultMessage> logon(const std::string& username,
                                                            const std::string& password) = 0;
    // The user closed the logon form: the overlay goes and the toolbar is usable again, as before the form.
    virtual void cancelLogon() = 0;
    virtual void switchWindow(std::int64_t windowHandle, const std::string& applicationId) = 0;
    virtual std::optional<quasel::SwitchUserMessage> switchUser() = 0;
    virtual void sendCtrlAltDeleteShortcut(const ViewerShortcut& shortcut) = 0;
    virtual void showUserSettingsUI() = 0;
    virtual void showPerformanceWindow() = 0;
};

} // namespace skyloom
