/*
 * Owns the settings window and passes session changes on to its pages. configure() has to run
 * before showWindow(): it stores the viewer, translates the title and loads the page list into the
 * sidebar. Most refresh calls find their page by tag through page() and do nothing when it is
 * absent, while the regional one goes to the sidebar itself because it changes the button list.
 */
#include "UserSettings/UserSettingsWindowController.h"

#include "Interfaces/IViewerManager.h"
#include "UserSettings/IAudioVideoViewController.h"
#include "UserSettings/IDisplaySettingsViewController.h"
#include "UserSettings/IGeneralSettingsViewController.h"
#include "UserSettings/IKeyboardSelectionViewController.h"
#include "UserSettings/SidebarViewController.h"
#include "Windows/EscapeCloses.h"
#include "Windows/TransientParent.h"

#include <QVBoxLayout>
#include <QWidget>

namespace skyloom {

UserSettingsWindowController::UserSettingsWindowController()
    : logger(LogManager::defaultLogger()), fWindow(new QWidget(nullptr, Qt::Dialog)),
      fSidebarViewController(new SidebarViewController()) {
    fWindow->setObjectName("userSettingsWindow");
    fWindow->setWindowTitle(QStringLiteral("Settings"));
    // A starting size only; showWindow() replaces it with the fixed size its caller gives.
    fWindow->resize(kDefaultWidth, kDefaultHeight);
    auto* layout = new QVBoxLayout(fWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fSidebarViewController);
    EscapeCloses::install(fWindow.data());
}

UserSettingsWindowController::~UserSettingsWindowController() {
    // Also destroys the sidebar, which the layout made a child of the window.
    delete fWindow.data();
}

void UserSettingsWindowController::configure(std::weak_ptr<IViewerManager> viewerManager,
                                             std::vector<std::shared_ptr<SidebarButtonConfiguration>> configurations) {
    // load() adds a new pair of panes each time, so a second call is dropped whole and the first
    // viewer and page list stay. The flag is set before the viewer is locked, so a call with an
    // expired viewer counts too.
    if (fConfigured) {
        LOG_WARNING(logger, "The settings window is configured already");
        return;
    }
    fConfigured = true;
    fViewerManager = std::move(viewerManager);
    const auto viewer = fViewerManager.lock();
    const auto delegate = viewer ? viewer->mirelViewerDelegate() : nullptr;
    // Without a delegate the title set in the constructor remains.
    if (delegate && fWindow) {
        fWindow->setWindowTitle(QString::fromStdString(
            delegate->onTranslationRequest(ViewerTranslateType::label, "UserSettings_WindowTitle", "Settings")));
    }
    if (fSidebarViewController) {
        fSidebarViewController->load(std::move(configurations));
    }
}

bool UserSettingsWindowController::showWindow(const ViewerSize& size) {
    const auto viewer = fViewerManager.lock();
    // Before configure() the weak pointer is empty, so the lock fails and nothing is shown; the
    // same happens once the viewer is gone.
    if (!fWindow || !viewer) {
        return false;
    }
    // Not resizable: the pages are laid out for this size.
    fWindow->setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
    if (QWidget* streaming = viewer->getStreamingWindow()) {
        TransientParent::set(*fWindow, streaming);
    }
    // Follows the fixed size, since centring depends on how large the window is.
    viewer->centerOnStreamingWindow(fWindow, false);
    fWindow->show();
    // When the window is already open, show() changes nothing; raising and activating bring it
    // forward.
    fWindow->raise();
    fWindow->activateWindow();
    return true;
}

void UserSettingsWindowController::close() {
    if (fWindow) {
        fWindow->close();
    }
}

template <typename Page> Page* UserSettingsWindowController::page(SidebarButtonTag tag) const {
    const auto entry = fSidebarViewController ? fSidebarViewController->configuration(tag) : nullptr;
    // Entries hold their pages by a common interface, so the cast finds the specific one and gives
    // null if the page does not implement it. The sidebar's entry still owns the page: use the
    // pointer at once and do not keep it.
    return entry ? dynamic_cast<Page*>(entry->viewController.get()) : nullptr;
}

void UserSettingsWindowController::refreshGeneralSettings() {
    if (auto* general = page<IGeneralSettingsViewController>(SidebarButtonTag::general)) {
        general->refreshIfVisible();
    }
}

void UserSettingsWindowController::refreshDisplaySettings() {
    if (auto* display = page<IDisplaySettingsViewController>(SidebarButtonTag::display)) {
        display->refreshCurrentDisplayResolution();
    }
}

void UserSettingsWindowController::refreshAudioVideoSettings() {
    if (auto* audioVideo = page<IAudioVideoViewController>(SidebarButtonTag::audioVideo)) {
        audioVideo->refreshIfVisible();
    }
}

void UserSettingsWindowController::refreshKeyboardSettings() {
    if (auto* keyboard = page<IKeyboardSelectionViewController>(SidebarButtonTag::keyboard)) {
        keyboard->refreshIfVisible();
    }
}

void UserSettingsWindowController::refreshRegionalSettings(bool isHidden) {
    LOG_DEBUG(logger, "refreshRegionalSettings to {}", isHidden ? "true" : "false");
    // If the language page is on screen when it becomes hidden, the sidebar moves to the first
    // visible entry, which is General in the list from makePages().
    if (fSidebarViewController) {
        fSidebarViewController->refreshRegionalSettings(isHidden);
    }
}

} // namespace skyloom
