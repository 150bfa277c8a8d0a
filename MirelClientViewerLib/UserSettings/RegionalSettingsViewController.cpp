/*
 * Lets the user change three session values through popups and saves them on a worker thread.
 * viewWillAppear loads the lists and current values through the viewer's delegate when the session
 * configuration has changed. A popup action that differs from the value in effect leads to
 * onSavePressed, which copies the choices, locks the popups and starts the blocking call. The
 * result returns to the main thread in onSaveFinished, which reloads or reverts. fSaving spans
 * that whole trip and holds off both a second save and a reload by viewWillAppear.
 */
#include "UserSettings/RegionalSettingsViewController.h"

#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"
#include "UserSettings/SettingsControls.h"

#include <QComboBox>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace skyloom {

namespace {

// Ascending by code point after canonical composition, whatever the user's locale.
std::vector<std::string> sortedByCodePoint(const std::vector<std::string>& values) {
    // Each entry pairs the composed form, used only for comparing, with the original text. The
    // original is what goes into the popup and later back to the delegate, so it must stay
    // unchanged.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(values.size());
    for (const auto& value : values) {
        // Composing makes both spellings of a letter sort alike. An "é" stored as "e" plus a
        // combining accent starts with byte 65 hex and would land before "f"; composed it is C3 A9
        // and comes after "z" (7A), like the single-character form.
        keyed.emplace_back(QString::fromStdString(value).normalized(QString::NormalizationForm_C).toStdString(), value);
    }
    // UTF-8 byte order is code-point order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed) {
        sorted.push_back(std::move(entry.second));
    }
    return sorted;
}

void fill(QComboBox* popup, const std::vector<std::string>& values) {
    for (const auto& value : sortedByCodePoint(values)) {
        popup->addItem(QString::fromStdString(value));
    }
}

std::string choiceOf(const QComboBox* popup) {
    return popup->currentText().toStdString();
}

} // namespace

RegionalSettingsViewController::RegionalSettingsViewController(std::weak_ptr<IViewerManager> viewerManager)
    : SettingsPageController(std::move(viewerManager)) {}

void RegionalSettingsViewController::loadView(QVBoxLayout* layout) {
    addTitle(layout, "UserSettings_Language", "Language & Region");
    addHeading(layout, "UserSettings_SessionTitle", "Session");
    addDescription(layout, "UserSettings_SessionDescription",
                   "These settings apply to the remote session and are kept for your next sessions.");
    popupTimeZoneBtn =
        settings_controls::addPopupRow(layout, "popupTimeZoneBtn", translate("UserSettings_TimeZone", "Time zone"));
    popupLocaleBtn =
        settings_controls::addPopupRow(layout, "popupLocaleBtn", translate("UserSettings_Locale", "Locale"));
    addDescription(layout, "UserSettings_LocaleDescription",
                   "Formats of dates, times, numbers and currencies in the session.");
    popupInputMethodBtn = settings_controls::addPopupRow(layout, "popupInputMethodBtn",
                                                         translate("UserSettings_InputMethod", "Input method"));
    addDescription(layout, "UserSettings_InputMethodDescription",
                   "The keyboard layout or input method the session uses for your typing.");

    // QComboBox::activated fires only for the user's choice. Filling, clearing and selecting from
    // code do not raise it, so a reload cannot start another save.
    QObject::connect(popupTimeZoneBtn, &QComboBox::activated, popupTimeZoneBtn,
                     [this] { onPopupTimeZoneBtnSelection(); });
    QObject::connect(popupLocaleBtn, &QComboBox::activated, popupLocaleBtn, [this] { onPopupLocaleBtnSelection(); });
    QObject::connect(popupInputMethodBtn, &QComboBox::activated, popupInputMethodBtn,
                     [this] { onPopupInputMethodBtnPopupSelection(); });
}

void RegionalSettingsViewController::viewWillAppear() {
    const auto viewer = viewerManager();
    const auto configuration = viewer ? viewer->getViewerConfiguration() : nullptr;
    // The lists belong to the session: read them again when a new session has started.
    if (!fSaving && (!fLoaded || fLoadedFor.lock() != configuration)) {
        // fLoaded covers a first appearance without a configuration: the empty fLoadedFor locks to
        // null, equals the missing configuration, and the comparison alone would skip the load.
        fLoadedFor = configuration;
        reloadRegionalSettings();
    }
    // Worked out on every appearance, even when nothing was reloaded, because the permission comes
    // from the current configuration and a save may still be running.
    setPopupButtonsEnabled(!fSaving && isRegionalSettingsAllowed());
}

// A missing viewer, configuration or user session part counts as not allowed.
bool RegionalSettingsViewController::isRegionalSettingsAllowed() const {
    const auto viewer = viewerManager();
    const auto configuration = viewer ? viewer->getViewerConfiguration() : nullptr;
    return configuration && configuration->viewerUserSessionConfiguration &&
           configuration->viewerUserSessionConfiguration->isRegionalSettingsAllowed;
}

void RegionalSettingsViewController::reloadRegionalSettings() {
    pageView();
    fLoaded = true;
    // Clearing comes first, so without a delegate or a supported list the popups end up empty
    // instead of showing another session's values.
    popupInputMethodBtn->clear();
    popupLocaleBtn->clear();
    popupTimeZoneBtn->clear();
    const auto viewer = viewerManager();
    const auto delegate = viewer ? viewer->mirelViewerDelegate() : nullptr;
    if (delegate) {
        if (const auto supported = delegate->onGetSupportedRegionalSettings()) {
            fill(popupTimeZoneBtn, supported->timezones);
            fill(popupLocaleBtn, supported->locales);
            fill(popupInputMethodBtn, supported->inputMethods);
        }
    }
    // Must follow the filling: QComboBox makes the first item added to an empty list current,
    // which says nothing about the session.
    selectCurrentRegionalSettings();
}

void RegionalSettingsViewController::selectCurrentRegionalSettings() {
    const auto viewer = viewerManager();
    const auto delegate = viewer ? viewer->mirelViewerDelegate() : nullptr;
    const auto current = delegate ? delegate->onGetCurrentRegionalSettings() : nullptr;
    if (!current) {
        fCurrentTimezoneValue.clear();
        fCurrentLocaleValue.clear();
        fCurrentInputMethodsValue.clear();
        selectPopupItems("", "", "");
        return;
    }
    // These copies are what onPopupSelection compares with and what a failed save restores. A part
    // the delegate leaves out becomes an empty string.
    fCurrentTimezoneValue = current->timezone ? current->timezone->value : "";
    fCurrentLocaleValue = current->locale ? current->locale->value : "";
    fCurrentInputMethodsValue = current->inputMethod ? current->inputMethod->value : "";
    selectPopupItems(fCurrentLocaleValue, fCurrentTimezoneValue, fCurrentInputMethodsValue);
}

// All three parameters are strings, so a swapped argument still compiles; the order is locale,
// time zone, input method, as in the delegate's save call.
void RegionalSettingsViewController::selectPopupItems(const std::string& locale, const std::string& timezone,
                                                      const std::string& inputMethod) {
    settings_controls::selectTitle(popupInputMethodBtn, inputMethod);
    settings_controls::selectTitle(popupLocaleBtn, locale);
    settings_controls::selectTitle(popupTimeZoneBtn, timezone);
}

void RegionalSettingsViewController::setPopupButtonsEnabled(bool enabled) {
    popupLocaleBtn->setEnabled(enabled);
    popupTimeZoneBtn->setEnabled(enabled);
    popupInputMethodBtn->setEnabled(enabled);
}

void RegionalSettingsViewController::onPopupTimeZoneBtnSelection() {
    onPopupSelection(popupTimeZoneBtn, fCurrentTimezoneValue);
}

void RegionalSettingsViewController::onPopupLocaleBtnSelection() {
    onPopupSelection(popupLocaleBtn, fCurrentLocaleValue);
}

void RegionalSettingsViewController::onPopupInputMethodBtnPopupSelection() {
    onPopupSelection(popupInputMethodBtn, fCurrentInputMethodsValue);
}

// The signal also fires when the user picks the item already shown. Picking "UTC" while "UTC" is
// in effect sends nothing; picking another zone sends it together with the other two popups'
// choices.
void RegionalSettingsViewController::onPopupSelection(QComboBox* popup, const std::string& current) {
    if (popup->currentIndex() >= 0 && choiceOf(popup) == current) {
        return;
    }
    onSavePressed();
}

void RegionalSettingsViewController::onSavePressed() {
    if (fSaving) {
        return;
    }
    pageView();
    // The choices are copied here on the main thread, since the worker must not touch widgets.
    const std::string locale = choiceOf(popupLocaleBtn);
    const std::string timezone = choiceOf(popupTimeZoneBtn);
    const std::string inputMethod = choiceOf(popupInputMethodBtn);
    if (!isRegionalSettingsAllowed()) {
        // The sidebar hides the page then; the page itself refuses too.
        LOG_WARNING(logger, "Regional settings are not allowed for this session; nothing was sent");
        selectPopupItems(fCurrentLocaleValue, fCurrentTimezoneValue, fCurrentInputMethodsValue);
        setPopupButtonsEnabled(false);
        return;
    }
    const auto viewer = viewerManager();
    const auto delegate = viewer ? viewer->mirelViewerDelegate() : nullptr;
    if (!delegate) {
        selectPopupItems(locale, timezone, inputMethod);
        setPopupButtonsEnabled(true);
        return;
    }
    // Set before the worker starts, so a further call to onSavePressed returns early until
    // onSaveFinished clears it.
    fSaving = true;
    setPopupButtonsEnabled(false);
    QPointer<QWidget> guard(pageView());
    // The delegate blocks until the instance answered; the page waits on a worker.
    WaitingThreadPool::shared().start([this, guard, delegate, locale, timezone, inputMethod] {
        bool succeeded = true;
        std::string error;
        try {
            // An exception must not leave the worker's task: it is turned into a flag and a text,
            // so onSaveFinished still runs and releases the popups.
            delegate->onSaveRegionalSettingsAsync(locale, timezone, inputMethod);
        } catch (const std::exception& exception) {
            succeeded = false;
            error = exception.what();
        } catch (...) {
            succeeded = false;
            error = "unknown error";
        }
        // The worker only passes this along; it is used on the main thread, after guard has shown
        // that the view still exists.
        performOnMainThread([this, guard, succeeded, error] {
            // The page owns its view: a view still there means the page is too.
            if (guard) {
                onSaveFinished(succeeded, error);
            }
        });
    });
}

void RegionalSettingsViewController::onSaveFinished(bool succeeded, const std::string& error) {
    fSaving = false;
    if (succeeded) {
        // Reads the values back from the delegate, so the popups and the stored copies show what
        // the session reports, not what was requested.
        reloadRegionalSettings();
        setPopupButtonsEnabled(isRegionalSettingsAllowed());
        return;
    }
    setPopupButtonsEnabled(true);
    if (const auto viewer = viewerManager()) {
        viewer->showInfoNotification("Error", "Failed to update regional settings for the session.");
    }
    LOG_WARNING(logger, "Could not update the regional settings for the instance: {}", error);
    // The fCurrent values were not touched by the attempt, so they still hold the last values read
    // from the session.
    selectPopupItems(fCurrentLocaleValue, fCurrentTimezoneValue, fCurrentInputMethodsValue);
}

} // namespace skyloom
