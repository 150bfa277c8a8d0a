/*
 * Writes the two menu templates as JSON text from small builders: item and separator make entries,
 * with adds optional flags, and menu wraps a list of entries under a title. Both templates use the
 * same menu identifiers and order numbers, and the numbers in one fill gaps left in the other, so
 * they have to be changed together. All conditions are evaluated when the text is built; a change
 * of state needs a new text.
 */
#include "Menus/MenuTemplates.h"

#include "Constants/MenuIds.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace skyloom {

namespace {

using Json = nlohmann::json;

Json item(const std::string& id, std::int64_t order, const std::string& name) {
    return Json{{"id", id}, {"order", order}, {"name", name}};
}

// Separators share one identifier, so only the order tells them apart.
Json separator(std::int64_t order) {
    return Json{{"id", MenuIds::separator}, {"order", order}};
}

// Sets the flags that the template writes; an unset one stays absent.
Json with(Json entry, std::optional<bool> isHidden, std::optional<bool> isEnabled = std::nullopt,
          std::optional<bool> isChecked = std::nullopt) {
    // An optional holding false still writes the key, while nullopt leaves it out, so "isHidden":
    // false and no isHidden are different output.
    if (isHidden) {
        entry["isHidden"] = *isHidden;
    }
    if (isEnabled) {
        entry["isEnabled"] = *isEnabled;
    }
    if (isChecked) {
        entry["isChecked"] = *isChecked;
    }
    return entry;
}

// The items are a ready JSON array, and an empty one is written as an empty list. Callers spell
// out Json::array because a bare brace list of pairs that begin with a string would turn into an
// object.
Json menu(const std::string& id, std::int64_t order, const std::string& name, Json items) {
    auto entry = item(id, order, name);
    entry["items"] = std::move(items);
    return entry;
}

} // namespace

// The order numbers in the first menu leave room for the viewer's entries: its Settings at 5 falls
// between ClientOption at 3 and the separator at 6, and Disconnect at 14 between ShowAll at 12 and
// the separator at 20.
std::string MenuTemplates::createApplicationMenuData(bool isImageBuilder) {
    // Has no items key, unlike the View menu, which is written with an empty list.
    auto catalog = with(item(MenuIds::catalog, 4, "Applications"), false);
    const Json document{
        {"items",
         Json::array({
             menu(MenuIds::app, 1, "Skyloom",
                  Json::array({item(MenuIds::appAbout, 1, "AboutSkyloom"), separator(2),
                               item(MenuIds::clientOption, 3, "ClientOption"), separator(6),
                               item(MenuIds::appHide, 10, "HideSkyloom"),
                               item(MenuIds::appHideOthers, 11, "HideOthers"), item(MenuIds::appShowAll, 12, "ShowAll"),
                               separator(20), item(MenuIds::appQuit, 21, "QuitSkyloom")})),
             menu(MenuIds::file, 2, "File",
                  Json::array(
                      {with(item(MenuIds::openApplicationManager, 1, "OpenApplicationManager"), isImageBuilder)})),
             menu(MenuIds::view, 3, "View", Json::array()),
             std::move(catalog),
             menu(MenuIds::window, 5, "Window",
                  Json::array({item(MenuIds::windowMinimize, 1, "Minimize"), separator(2),
                               item(MenuIds::windowBringAllToFront, 3, "BringAllFront")})),
             menu(MenuIds::help, 6, "Help",
                  Json::array({item(MenuIds::troubleshooting, 2, "Troubleshooting"),
                               item(MenuIds::helpApp, 3, "SkyloomUserGuide")})),
         })}};
    return document.dump();
}

std::string MenuTemplates::createViewerMenuData(const ViewerMenuConditions& c) {
    // Most session commands take this flag as isEnabled and so stay visible but greyed out.
    // Performance, Disconnect, EndSession and Feedback don't carry it.
    const bool enabled = c.viewerItemsEnabled;
    // Hides EndSession, SwitchWindows and Feedback for an image builder, and shows the File
    // separator only there. SwitchUser also needs an image other than the Linux one, and
    // SendCtrlAltDelete a platform known not to be Linux.
    const bool imageBuilder = c.isImageBuilder;
    // Two screens in a window give false, so the multi-monitor entries show; one screen, or a
    // session already in full screen, gives true.
    const bool multiMonitorHidden = !(c.hasSeveralScreens && !c.isFullscreen);
    // With a fixed resolution the two entries are still listed where the screens allow it, but
    // greyed out.
    const bool multiMonitorEnabled = enabled && c.isAutomaticResolution;
    // Holds just the automatic choice here. The renderer puts the direct entries of this menu into
    // one exclusive group.
    auto displayResolution = menu(
        MenuIds::displayResolution, 3, "DisplayResolution",
        Json::array({with(item(MenuIds::displayResolutionAutoAdapt, 1, "AdaptAutomatically"), std::nullopt, enabled)}));
    const Json document{
        {"items",
         Json::array({
             menu(MenuIds::app, 1, "Skyloom",
                  Json::array({separator(4), with(item(MenuIds::appPreferences, 5, "Settings"), std::nullopt, enabled),
                               separator(7), item(MenuIds::performance, 8, "Performance"), separator(9), separator(13),
                               item(MenuIds::disconnect, 14, "Disconnect"),
                               with(item(MenuIds::endSession, 15, "EndSession"), imageBuilder)})),
             menu(MenuIds::file, 2, "File",
                  Json::array(
                      {with(item(MenuIds::openFileBrowser, 2, "OpenFileBrowser"), std::nullopt, enabled),
                       with(separator(3), !imageBuilder, enabled),
                       with(item(MenuIds::switchUser, 4, "SwitchUser"), !imageBuilder || c.isLinuxImage, enabled),
                       with(item(MenuIds::sendCtrlAltDelete, 5, "SendCtrlAltDelete"),
                            !(imageBuilder && c.isNonLinuxPlatform), enabled)})),
             menu(
                 MenuIds::view, 3, "View",
                 Json::array(
                     {with(item(MenuIds::toggleToolbar, 1, "ShowHideToolbar"), std::nullopt, enabled, c.isToolbarShown),
                      separator(2), std::move(displayResolution), separator(4),
                      with(item(MenuIds::enterFullscreen, 5, "EnterFullScreen"), c.isFullscreen, enabled),
                      with(item(MenuIds::exitFullscreen, 6, "ExitFullScreen"), !c.isFullscreen, enabled),
                      with(item(MenuIds::enterFullscreenSelectedMonitors, 7, "EnterFullScreenSelectedMonitors"),
                           multiMonitorHidden, multiMonitorEnabled),
                      with(item(MenuIds::enterFullscreenAllMonitors, 8, "EnterFullScreenAllMonitors"),
                           multiMonitorHidden, multiMonitorEnabled)})),
             menu(MenuIds::window, 5, "Window",
                  Json::array(
                      {separator(10), with(item(MenuIds::switchApp, 11, "SwitchWindows"), imageBuilder, enabled)})),
             menu(MenuIds::help, 6, "Help", Json::array({with(item(MenuIds::feedback, 1, "Feedback"), imageBuilder)})),
         })}};
    return document.dump();
}

} // namespace skyloom
