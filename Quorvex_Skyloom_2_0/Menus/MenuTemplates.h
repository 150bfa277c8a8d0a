#pragma once

#include <string>

namespace skyloom {

// The state the viewer template depends on, taken when the template is written.
struct ViewerMenuConditions {
    bool isImageBuilder = false;
    // The viewer is idle: the session commands can be chosen.
    bool viewerItemsEnabled = false;
    bool isFullscreen = false;
    // Two or more screens.
    bool hasSeveralScreens = false;
    // The selected resolution has no fixed size.
    bool isAutomaticResolution = true;
    bool isToolbarShown = true;
    // The instance runs the service's own Linux image.
    bool isLinuxImage = false;
    // The instance's platform is known and none of the Linux ones.
    bool isNonLinuxPlatform = false;
};

// The JSON text of the two menu templates: the application's menus, present
// at all times, and the streaming session's commands, merged into the same
// menus while a session streams. Built as JSON values, so no name or flag can
// change the document's shape. Names are translation keys. Stateless.
class MenuTemplates {
public:
    MenuTemplates() = delete;

    static std::string createApplicationMenuData(bool isImageBuilder);
    static std::string createViewerMenuData(const ViewerMenuConditions& conditions);
};

} // namespace skyloom
