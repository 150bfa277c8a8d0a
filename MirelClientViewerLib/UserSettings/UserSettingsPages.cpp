/*
 * Builds the entries of the settings sidebar, each joining a tag, a translated title, a page
 * controller and a hidden flag. The viewer is locked for the length of the call, while the pages
 * receive only the weak pointer and so do not keep it alive. Titles are translated here, once, and
 * stored in the entries.
 */
#include "UserSettings/UserSettingsPages.h"

#include "Interfaces/IViewerManager.h"
#include "UserSettings/AccessibilitySettingsViewController.h"
#include "UserSettings/AudioVideoViewController.h"
#include "UserSettings/DisplaySettingsViewController.h"
#include "UserSettings/GeneralSettingsViewController.h"
#include "UserSettings/KeyboardSelectionViewController.h"
#include "UserSettings/RegionalSettingsViewController.h"

namespace skyloom::user_settings_pages {

std::vector<std::shared_ptr<SidebarButtonConfiguration>> makePages(const std::weak_ptr<IViewerManager>& viewerManager) {
    const auto viewer = viewerManager.lock();
    const auto delegate = viewer ? viewer->mirelViewerDelegate() : nullptr;
    // An expired viewer also ends here, because it yields a null delegate; below this point viewer
    // can be used without a check of its own.
    if (!delegate) {
        return {};
    }
    const auto configuration = viewer->getViewerConfiguration();
    // Only a session configuration that denies regional settings hides the page; when the
    // configuration is missing, the page shows. The entry is made even when hidden, since the
    // sidebar's refreshRegionalSettings() needs to find it by tag to show it later.
    const bool languageHidden = configuration && configuration->viewerUserSessionConfiguration &&
                                !configuration->viewerUserSessionConfiguration->isRegionalSettingsAllowed;
    const auto entry = [&delegate](SidebarButtonTag tag, const char* key, const char* defaultTitle,
                                   std::shared_ptr<IConfigurableViewerController> page, bool hidden) {
        return std::make_shared<SidebarButtonConfiguration>(
            tag, delegate->onTranslationRequest(ViewerTranslateType::label, key, defaultTitle), std::move(page),
            hidden);
    };
    // The sidebar lists its buttons in this order and selects the first one when it loads, so
    // General is the page that opens.
    return {
        entry(SidebarButtonTag::general, "UserSettings_General", "General",
              std::make_shared<GeneralSettingsViewController>(viewerManager), false),
        entry(SidebarButtonTag::display, "UserSettings_Display", "Display",
              std::make_shared<DisplaySettingsViewController>(viewerManager), false),
        entry(SidebarButtonTag::language, "UserSettings_Language", "Language & Region",
              std::make_shared<RegionalSettingsViewController>(viewerManager), languageHidden),
        entry(SidebarButtonTag::audioVideo, "UserSettings_AudioVideo", "Audio & Video",
              std::make_shared<AudioVideoViewController>(viewerManager), false),
        entry(SidebarButtonTag::keyboard, "UserSettings_Keyboard", "Keyboard",
              std::make_shared<KeyboardSelectionViewController>(viewerManager), false),
        entry(SidebarButtonTag::accessibility, "UserSettings_Accessibility", "Accessibility",
              std::make_shared<AccessibilitySettingsViewController>(viewerManager), false),
    };
}

} // namespace skyloom::user_settings_pages
