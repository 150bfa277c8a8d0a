#pragma once

#include "Navigation/INavigationWindowController.h"

#include "Logging/LogManager.h"
#include "Windows/FramedFit.h"

#include <QMainWindow>
#include <QScrollArea>
#include <QStackedWidget>

#include <functional>
#include <memory>
#include <string>

namespace skyloom {

// The main window: a fixed-size window whose central widget shows the current
// page, which scrolls where the screen is too small for it. Once the navigator
// shows a page, the user's close asks the application to quit and the window
// itself stays: the application may first ask about a running session, and a
// quit the user cancels leaves everything as it was.
// closeWindow() closes it without asking; the application keeps running.
// Asked for in a turn that delivers an input event, the close waits for the
// next turn.
// Main thread only.
class NavigationWindowController : public INavigationWindowController {
public:
    // `terminateApplication` asks the application to quit; by default it
    // queues QCoreApplication::quit().
    explicit NavigationWindowController(std::function<void()> terminateApplication = {});
    ~NavigationWindowController() override;

    void setNavigator(std::shared_ptr<INavigationController> navigator) override;
    void setMenuManager(std::shared_ptr<IApplicationMenuManager> menuManager);

    std::shared_ptr<INavigationController> navigator() const override;
    std::shared_ptr<IApplicationMenuManager> menuManager() const override;
    void setCurrentViewController(const std::shared_ptr<IViewController>& page) override;
    void centerWindow() override;
    void goBack() override;
    void showWindow() override;
    void closeWindow() override;
    void restoreWindow() override;
    void minimizeWindow() override;
    bool isWindowVisible() const override;
    void updateLocalizedTexts(const std::string& language) override;
    void setCloseButtonEnabled(bool enabled) override;

    // Window callbacks, also reached through the window's own events.
    bool windowShouldClose();
    void windowWillClose();

    QMainWindow* window() const { return fWindow.get(); }
    QStackedWidget* pageStack() const { return fPageStack; }
    bool isCloseButtonEnabled() const { return fCloseButtonEnabled; }

private:
    class EventRouter;
    friend class EventRouter;

    void closeWindowNow();
    void windowWillLoad();
    void windowDidLoad();
    Qt::WindowFlags windowFlags() const;
    void fitWindowToPage();
    QSize roomForThePage(const QSize& around) const;
    QSize shownOfThePage(const QSize& page, const QSize& room) const;

    LoggerPtr logger;
    std::shared_ptr<INavigationController> _navigator;
    std::shared_ptr<IApplicationMenuManager> _menuManger;
    bool fCloseButtonEnabled = true;
    bool fHasPage = false;
    bool fClosingWithoutAsking = false;
    // Whether the window has had the keyboard since it was last shown: one that has not is the newest window the
    // compositor mapped, in front already, however long the compositor takes to hand it the keyboard.
    bool fHadKeyboardSinceShown = false;
    std::function<void()> fTerminateApplication;
    std::unique_ptr<QMainWindow> fWindow;
    QScrollArea* fPageArea = nullptr;
    QStackedWidget* fPageStack = nullptr;
    FramedFit fFramedFit;
    std::unique_ptr<EventRouter> fEventRouter;
};

} // namespace skyloom
