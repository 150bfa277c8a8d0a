#pragma once

#include "ViewerModels/ViewerDisplayResolution.h"
#include "ViewerModels/ViewerUserSetting.h"

#include <optional>
#include <string>

namespace skyloom {

// The client's persistent settings in the user-defaults store: app-wide ones
// under fixed keys, and the viewer's per-user ones under keys that carry a
// digest of the signed-in user's category. Nothing throws; any thread.
class ISkyloomSettingsService {
public:
    virtual ~ISkyloomSettingsService() = default;

    // The update framework's automatic-update preference; true when never stored.
    virtual bool silentUpdatesEnabled() const = 0;
    virtual std::optional<std::string> lastAccessedRegion() const = 0;
    // No region removes the stored one.
    virtual void setLastAccessedRegion(const std::optional<std::string>& region) = 0;
    virtual void setLastReleaseNotes(const std::string& releaseNotes) = 0;
    virtual void setLastAppVersion(const std::string& version) = 0;
    virtual bool isLogUploadEnabled() const = 0;
    virtual void setLogUploadEnabled(bool enabled) = 0;
    virtual bool isEulaAccepted() const = 0;
    virtual void setEulaAccepted(bool accepted) = 0;
    virtual std::optional<std::string> savedStartUrl() const = 0;
    virtual void setSavedStartUrl(const std::string& url) = 0;
    // The password the image builder's local users share, which the instance
    // expects; the stored text, else the instance's standard one. A secret:
    // never logged or shown.
    virtual std::string imageBuilderLocalUserPassword() const = 0;

    // Per user; without a configured category each gives its default.
    virtual bool rememberAudioVideoSettingsForEachSession() const = 0;
    virtual bool microphoneEnabled() const = 0;
    virtual bool webcamEnabled() const = 0;
    virtual std::string lastActiveWebcamName() const = 0;
    virtual ViewerDisplayResolution displayResolution() const = 0;
    virtual std::string displayStreamingMode() const = 0;
    virtual bool keyboardOptionKeyAsAltKey() const = 0;
    virtual bool keyboardCommandKeyAsControlKey() const = 0;

    // Stores one changed viewer setting under its per-user key. False only when
    // a display resolution cannot be encoded.
    virtual bool setViewerSetting(const ViewerUserSetting& value) = 0;
};

} // namespace skyloom
