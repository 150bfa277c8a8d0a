/*
 * Maps toolbar actions to their identifiers and back through one shared table, so an identifier
 * that is written out can be read again as the same action.
 */
#include "Models/ViewerToolbarAction.h"

#include "Models/RawValueTable.h"

namespace skyloom {

namespace {

// Identifiers are the case names in lower case with hyphens between words, except userProfile,
// which is "profile". A new action needs a row and a higher row count.
constexpr raw_value::Table<ViewerToolbarAction, 17> kToolbarActions{{
    {ViewerToolbarAction::apps, "apps"},
    {ViewerToolbarAction::switchWindows, "switch-windows"},
    {ViewerToolbarAction::homeFolders, "home-folders"},
    {ViewerToolbarAction::clipboard, "clipboard"},
    {ViewerToolbarAction::microphone, "microphone"},
    {ViewerToolbarAction::webcam, "webcam"},
    {ViewerToolbarAction::preferences, "preferences"},
    {ViewerToolbarAction::toggleFullscreen, "toggle-fullscreen"},
    {ViewerToolbarAction::toggleFullscreenSelectedMonitors, "toggle-fullscreen-selected-monitors"},
    {ViewerToolbarAction::toggleFullscreenAllMonitors, "toggle-fullscreen-all-monitors"},
    {ViewerToolbarAction::notifications, "notifications"},
    {ViewerToolbarAction::userProfile, "profile"},
    {ViewerToolbarAction::disconnect, "disconnect"},
    {ViewerToolbarAction::endSession, "end-session"},
    {ViewerToolbarAction::switchUser, "switch-user"},
    {ViewerToolbarAction::learnMore, "learn-more"},
    {ViewerToolbarAction::relativeMouseMode, "relative-mouse-mode"},
}};

} // namespace

std::string_view rawValue(ViewerToolbarAction action) {
    return raw_value::textOf(kToolbarActions, action);
}

// "toggle-fullscreen" begins two longer identifiers, so a whole match is what tells the three
// apart. "user-profile" gives no action.
std::optional<ViewerToolbarAction> viewerToolbarActionFromRawValue(std::string_view text) {
    return raw_value::caseOf(kToolbarActions, text);
}

} // namespace skyloom
