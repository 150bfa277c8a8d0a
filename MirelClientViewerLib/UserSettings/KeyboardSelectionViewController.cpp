/*
 * Shows two key popups and a mouse switch, and passes what the user picks to the viewer manager.
 * viewWillAppear copies the viewer's state into all three controls, while refreshIfVisible does so
 * for the switch alone. Both popup actions end in applyKeyMapping, which asks the session first
 * and stores the user setting only once that succeeded. The switch action toggles the mode and
 * then shows whatever the viewer reports. The manager is held weakly, so each action looks it up
 * anew.
 */
#include "UserSettings/KeyboardSelectionViewController.h"

#include "UserSettings/SettingsControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QVBoxLayout>

namespace skyloom {

KeyboardSelectionViewController::KeyboardSelectionViewController(std::weak_ptr<IViewerManager> viewerManager)
    : SettingsPageController(std::move(viewerManager)) {}

void KeyboardSelectionViewController::loadView(QVBoxLayout* layout) {
    addTitle(layout, "UserSettings_Keyboard", "Keyboard");
    addHeading(layout, "UserSettings_KeyboardTitle", "Keyboard");
    popupOptionKey =
        settings_controls::addPopupRow(layout, "popupOptionKey", translate("UserSettings_OptionKey", "Alt key"));
    // The handlers decide by tag and use the item text only in the error message, so the wording
    // can be translated freely. Both popups share the same two tags, which lets applyKeyMapping
    // serve either.
    settings_controls::addPopupItem(popupOptionKey, translate("UserSettings_OptionKeyAsAlt", "Send as Alt"),
                                    kSendAsPcKeyTag);
    settings_controls::addPopupItem(popupOptionKey, translate("UserSettings_OptionKeyAsOption", "Send as Option"),
                                    kSendAsItselfTag);
    popupCommandKey =
        settings_controls::addPopupRow(layout, "popupCommandKey", translate("UserSettings_CommandKey", "Super key"));
    settings_controls::addPopupItem(popupCommandKey, translate("UserSettings_CommandKeyAsControl", "Send as Control"),
                                    kSendAsPcKeyTag);
    settings_controls::addPopupItem(popupCommandKey, translate("UserSettings_CommandKeyAsCommand", "Send as Super"),
                                    kSendAsItselfTag);

    addHeading(layout, "UserSettings_MouseTitle", "Mouse");
    relativeMouseSwitch = settings_controls::addSwitchRow(
        layout, "relativeMouseSwitch", translate("UserSettings_RelativeMouseTitle", "Relative mouse mode"));
    addDescription(layout, "UserSettings_RelativeMouseDescription",
                   "Sends mouse movements instead of positions, for applications such as games and 3D tools that "
                   "capture the pointer.");
    // The toolbar only offers the way out of the mode; the session's shortcut switches it both ways.
    addDescription(layout, "UserSettings_RelativeMouseShortcutDescription",
                   "During a session, Ctrl + Shift + F8 also switches relative mouse mode on or off.");

    // QComboBox::activated and QCheckBox::clicked fire for user actions, not for selectTag or
    // setChecked. Signals such as currentIndexChanged or toggled would make the update methods
    // below trigger these handlers. Each control is also the context object, so its connection
    // ends with it.
    QObject::connect(popupOptionKey, &QComboBox::activated, popupOptionKey, [this] { onPopupOptionKeySelection(); });
    QObject::connect(popupCommandKey, &QComboBox::activated, popupCommandKey, [this] { onPopupCommandKeySelection(); });
    QObject::connect(relativeMouseSwitch, &QCheckBox::clicked, relativeMouseSwitch,
                     [this] { relativeMouseSwitchToggled(); });
}

void KeyboardSelectionViewController::viewWillAppear() {
    updateRelativeMouseSwitchState();
    updatePopupButtonState();
}

// A hidden page can be skipped because viewWillAppear reads the state again.
void KeyboardSelectionViewController::refreshIfVisible() {
    if (isVisibleInWindow()) {
        updateRelativeMouseSwitchState();
    }
}

void KeyboardSelectionViewController::updatePopupButtonState() {
    const auto viewer = viewerManager();
    if (!viewer) {
        LOG_ERROR(logger, "ViewerManager is nil");
        return;
    }
    // Called for its effect, not its result: the popup pointers are null until loadView has run.
    pageView();
    settings_controls::selectTag(popupOptionKey, viewer->isOptionToAltEnabled() ? kSendAsPcKeyTag : kSendAsItselfTag);
    settings_controls::selectTag(popupCommandKey,
                                 viewer->isCommandToControlEnabled() ? kSendAsPcKeyTag : kSendAsItselfTag);
}

void KeyboardSelectionViewController::updateRelativeMouseSwitchState() {
    const auto viewer = viewerManager();
    if (!viewer) {
        LOG_ERROR(logger, "ViewerManager is nil");
        return;
    }
    pageView();
    relativeMouseSwitch->setChecked(viewer->isRelativeMouseModeActive());
}

void KeyboardSelectionViewController::onPopupOptionKeySelection() {
    const auto viewer = viewerManager();
    if (!viewer) {
        LOG_ERROR(logger, "ViewerManager is nil");
        return;
    }
    // The lambda borrows the local viewer by reference, which works because applyKeyMapping calls
    // it before returning. The null check above also covers applyKeyMapping, which looks the
    // manager up again without one.
    applyKeyMapping(
        popupOptionKey, [&viewer](bool on) { return viewer->setOptionKeyMode(on); },
        &ViewerUserSetting::keyboardOptionKeyAsAltKey, "keyboardOptionKeyAsAltKey", "option");
}

void KeyboardSelectionViewController::onPopupCommandKeySelection() {
    const auto viewer = viewerManager();
    if (!viewer) {
        LOG_ERROR(logger, "ViewerManager is nil");
        return;
    }
    applyKeyMapping(
        popupCommandKey, [&viewer](bool on) { return viewer->setCommandKeyMode(on); },
        &ViewerUserSetting::keyboardCommandKeyAsControlKey, "keyboardCommandKeyAsControlKey", "command");
}

// Tag 1 calls setMode(true) and, if that succeeds, stores makeSetting(true); tag 0 does both with
// false. A refused mode is never stored, so the saved preference does not get ahead of the
// session.
void KeyboardSelectionViewController::applyKeyMapping(QComboBox* popup, const std::function<bool(bool)>& setMode,
                                                      ViewerUserSetting (*makeSetting)(bool),
                                                      const std::string& settingName, const std::string& keyName) {
    const auto viewer = viewerManager();
    // With no item selected the data is invalid and toInt gives 0, which is kSendAsItselfTag.
    const int tag = popup->currentData().toInt();
    const std::string title = popup->currentText().trimmed().toStdString();
    if (setMode(tag != kSendAsItselfTag)) {
        LOG_INFO(logger, "Updating user preference for {}", settingName);
        viewer->updateViewerUserSetting(makeSetting(tag == kSendAsPcKeyTag));
        return;
    }
    viewer->showInfoNotification("ERROR", "Failed to set keyboard " + keyName + " key selection to " + title);
    LOG_ERROR(logger, "Failed to set keyboard {} key selection", keyName);
    settings_controls::selectTag(popup, tag == kSendAsItselfTag ? kSendAsPcKeyTag : kSendAsItselfTag);
}

void KeyboardSelectionViewController::relativeMouseSwitchToggled() {
    const auto viewer = viewerManager();
    if (!viewer) {
        return;
    }
    LOG_INFO(logger, "{}",
             relativeMouseSwitch->isChecked() ? "Enabling relative mouse mode for streaming session"
                                              : "Disabling relative mouse mode for streaming session");
    // The call takes no target state: it flips whatever mode the viewer is in, and the checkbox
    // only chooses the log text above.
    const auto result = viewer->triggerRelativeMouseMode();
    if (!result.success) {
        LOG_WARNING(logger, "triggerRelativeMouseMode failed: {}", result.errorMessage.value_or(""));
    }
    // The click has already changed the checkbox, so it is set from the viewer after success and
    // failure alike. After a failed switch-on, for example, it goes back to unchecked if the mode
    // is still off.
    updateRelativeMouseSwitchState();
}

} // namespace skyloom
