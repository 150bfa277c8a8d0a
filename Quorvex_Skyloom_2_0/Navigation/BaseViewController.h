#pragma once

#include "Navigation/IViewController.h"

#include "Logging/LogManager.h"

#include <QPointer>
#include <QPoint>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QProgressBar;

namespace skyloom {

class CurrentUserContext;
class ISkyloomClientManager;
class ISkyloomTimerFactory;
class IUIUtility;
class TransitionView;

// The base of every page of the main window: the page is its own view, laid
// out for 800 x 600. It keeps the navigation parameters and the window that
// shows it, re-applies its texts on every arrival, turns errors into a
// navigation to the error page, and lays the loading overlay over itself.
// Dragging an empty area of the page moves the window. Pages override
// onNavigatedFrom, onNavigatedTo (calling this one) and updateLocalizedTexts.
// Main thread only.
class BaseViewController : public QWidget, public virtual IViewController {
public:
    BaseViewController(std::shared_ptr<CurrentUserContext> currentUserContext, std::shared_ptr<IUIUtility> uiUtility,
                       std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                       std::shared_ptr<ISkyloomTimerFactory> timerFactory);
    ~BaseViewController() override;

    const std::shared_ptr<CurrentUserContext>& currentUserContext() const { return _currentUserContext; }
    const std::shared_ptr<IUIUtility>& uiUtility() const { return _uiUtility; }
    const std::shared_ptr<ISkyloomClientManager>& skyloomClientManager() const { return _skyloomClientManager; }

    const std::vector<NavParam>& navParams() const override { return _navParams; }
    QSize minimumContentSize() const override;
    QSize maximumContentSize() const override;
    std::shared_ptr<INavigationWindowController> windowController() const override;
    std::shared_ptr<IApplicationMenuManager> menuManager() const override;
    void setWindowController(const std::shared_ptr<INavigationWindowController>& windowController) override;
    void onNavigatedFrom() override;
    void onNavigatedTo(const std::vector<NavParam>& params) override;
    void navigateToErrorPage(std::shared_ptr<ErrorViewModel> errorModel) override;
    // A portal failure shows its own texts; any other error the generic ones.
    void navigateToErrorPage(const std::exception& error);
    void showBusyIndicator();
    void hideBusyIndicator();
    void showLoadingPage(const std::string& text, bool showProgressPercentage,
                         const std::string& progressTimeoutWarningText) override;
    void updateLoadingPage(const LoadingViewModel& model) override;
    void hideLoadingPage() override;
    // The loading overlay offers Cancel (and Escape) until it is hidden or
    // started again; onCancel runs while the page lives.
    void offerCancelOnLoadingPage(std::function<void()> onCancel);
    void updateLocalizedTexts(const std::string& language) override;
    QWidget* view() override { return this; }

    TransitionView* transitionView() const;
    QProgressBar* busyProgressIndicator() const;

protected:
    // Whether the page is reached to reconnect a session the instance dropped (the "reconnect" parameter is true).
    static bool reachedToReconnect(const std::vector<NavParam>& params);
    // After a reconnect that did not bring the dropped session back: once that session is stopped (unless it was
    // stopped already), the main window, put away while it streamed, comes back with no record of the session left,
    // so the next launch starts a new session; then `next`. Only `next` when the page was not reached to reconnect.
    void leaveDroppedSessionThen(bool reconnect, std::function<void()> next);
    // Whether the dropped session a reconnect is for was left meanwhile: the user closed its window and left it, or
    // ended it, and its stop cleared the reconnect mark. What a reconnect hands back for it is not started.
    bool reconnectedSessionLeft(bool reconnect) const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Runs each time the page is about to be shown.
    virtual void viewWillAppear() {}
    // The window, or none before the page was first shown.
    std::shared_ptr<INavigationWindowController> windowControllerIfSet() const { return _windowController.lock(); }

    LoggerPtr logger;

private:
    // Where a press on the page's background began, while the button is held and the window has not moved yet.
    std::optional<QPoint> fBackgroundPress;
    void placeBusyIndicator();

    std::shared_ptr<CurrentUserContext> _currentUserContext;
    std::shared_ptr<IUIUtility> _uiUtility;
    std::shared_ptr<ISkyloomClientManager> _skyloomClientManager;
    std::shared_ptr<ISkyloomTimerFactory> fTimerFactory;
    // Weak: the window's navigator owns this page.
    std::weak_ptr<INavigationWindowController> _windowController;
    QPointer<QProgressBar> fBusyProgressIndicator;
    QPointer<TransitionView> fTransitionView;
    std::vector<NavParam> _navParams;
};

} // namespace skyloom
