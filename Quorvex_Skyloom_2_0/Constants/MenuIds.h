/*
 * Gives the menu identifiers one spelling each, and tells the ones bound to desktop actions from
 * the rest. Code that builds or handles menus compares its texts with these constants, and
 * isStandardAction looks a text up in standardActionIds. An identifier missing from that list is
 * simply reported as not standard, so a misspelt one raises no error.
 */
#pragma once

#include <string>
#include <vector>

namespace skyloom {

// The identifiers of menu items and menus, as the menu templates name them.
// Immutable: any thread.
class MenuIds {
public:
    MenuIds() = delete;

    // Not in standardActionIds, so isStandardAction answers false for it as it does for handler
    // items; a caller has to single out separators itself.
    static inline const std::string separator = "separator";
    static inline const std::string app = "app";
    static inline const std::string appAbout = "app-about";
    static inline const std::string appPreferences = "app-preferences";
    // standardActionIds repeats this text as a literal instead of naming the constant. Change both
    // together, or isStandardAction stops recognising the item; the same holds for the other five
    // texts in that list.
    static inline const std::string appHide = "app-hide";
    static inline const std::string appHideOthers = "app-hide-others";
    static inline const std::string appShowAll = "app-show-all";
    // Unlike app-quit, this and end-session are not standard actions, so they count as items for
    // the menu action handler.
    static inline const std::string disconnect = "disconnect";
    static inline const std::string endSession = "end-session";
    static inline const std::string appQuit = "app-quit";
    static inline const std::string switchUser = "switch-user";
    static inline const std::string sendCtrlAltDelete = "send-ctrl-alt-delete";
    static inline const std::string clientOption = "client-option";
    static inline const std::string performance = "performance";
    static inline const std::string file = "file";
    static inline const std::string openApplicationManager = "open-application-manager";
    static inline const std::string openFileBrowser = "open-file-browser";
    static inline const std::string view = "view";
    static inline const std::string toggleToolbar = "toggle-toolbar";
    static inline const std::string displayResolution = "display-resolution";
    static inline const std::string displayResolutionAutoAdapt = "display-resolution-auto-adapt";
    static inline const std::string displayResolutionCustom = "display-resolution-custom";
    // The next two identifiers begin with this same text, so a prefix test would confuse the
    // three; compare whole strings.
    static inline const std::string enterFullscreen = "enter-fullscreen";
    static inline const std::string enterFullscreenSelectedMonitors = "enter-fullscreen-selected-monitors";
    static inline const std::string enterFullscreenAllMonitors = "enter-fullscreen-all-monitors";
    static inline const std::string exitFullscreen = "exit-fullscreen";
    static inline const std::string catalog = "catalog";
    // Not a standard action itself, though window-minimize and window-bring-all-to-front are.
    static inline const std::string window = "window";
    static inline const std::string windowMinimize = "window-minimize";
    static inline const std::string windowBringAllToFront = "window-bring-all-to-front";
    static inline const std::string switchApp = "switch-app";
    static inline const std::string help = "help";
    static inline const std::string feedback = "feedback";
    static inline const std::string troubleshooting = "troubleshooting";
    static inline const std::string helpApp = "help-app";

    // The items bound to the desktop's own application and window actions;
    // every other identifier but the separator goes to the menu action handler.
    static inline const std::vector<std::string> standardActionIds = {
        "app-hide", "app-hide-others", "app-show-all", "app-quit", "window-minimize", "window-bring-all-to-front"};

    // Exact comparison.
    static bool isStandardAction(const std::string& id);
};

} // namespace skyloom
