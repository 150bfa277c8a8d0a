/*
 * Gives every page its shared behaviour: access to the window and its navigator, the way to the
 * error page, the busy indicator, the loading overlay, and dragging the window by its background.
 * The navigator must set the window controller first; onNavigatedTo then stores the parameters and
 * refreshes the texts. Pages that resume a dropped session read the reconnect flag from those
 * parameters and pass it to the helpers that end the session. The overlay is made on first use and
 * then reused.
 */
#include "Navigation/BaseViewController.h"

#include "Constants/K.h"
#include "Controls/LoadingViewModel.h"
#include "Controls/TransitionView.h"
#include "Core/CurrentUserContext.h"
#include "Core/ISkyloomClientManager.h"
#include "Errors/ErrorViewModel.h"
#include "Errors/QuaselPortalApiError.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Navigation/INavigationController.h"
#include "Navigation/INavigationWindowController.h"
#include "Pages/Catalog/BackgroundCall.h"
#include "Utilities/IUIUtility.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProgressBar>
#include <QWindow>

#include <algorithm>
#include <any>
#include <cassert>

namespace skyloom {

namespace {

constexpr int kBusyIndicatorSize = 32;

} // namespace

BaseViewController::BaseViewController(std::shared_ptr<CurrentUserContext> currentUserContext,
                                       std::shared_ptr<IUIUtility> uiUtility,
                                       std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                                       std::shared_ptr<ISkyloomTimerFactory> timerFactory)
    : logger(LogManager::defaultLogger()), _currentUserContext(std::move(currentUserContext)),
      _uiUtility(std::move(uiUtility)), _skyloomClientManager(std::move(skyloomClientManager)),
      fTimerFactory(std::move(timerFactory)) {
    setAutoFillBackground(true);
    resize(K::pageMaximumContentSize);
    fBusyProgressIndicator = new QProgressBar(this);
    // A range of 0 to 0 makes Qt show a bar without a known end.
    fBusyProgressIndicator->setRange(0, 0);
    fBusyProgressIndicator->setTextVisible(false);
    fBusyProgressIndicator->setFixedSize(kBusyIndicatorSize, kBusyIndicatorSize);
    fBusyProgressIndicator->hide();
    // Qt holds back the resize event of a widget that isn't visible yet, so the indicator is
    // centred by hand here.
    placeBusyIndicator();
}

BaseViewController::~BaseViewController() = default;

TransitionView* BaseViewController::transitionView() const {
    // Null until showLoadingPage has run once.
    return fTransitionView;
}

QProgressBar* BaseViewController::busyProgressIndicator() const {
    return fBusyProgressIndicator;
}

QSize BaseViewController::minimumContentSize() const {
    return K::pageMinimumContentSize;
}

QSize BaseViewController::maximumContentSize() const {
    return K::pageMaximumContentSize;
}

// For use after setWindowController and while that controller lives. Code that can run when it may
// be gone uses windowControllerIfSet and checks the result.
std::shared_ptr<INavigationWindowController> BaseViewController::windowController() const {
    auto controller = _windowController.lock();
    assert(controller && "the navigator sets the window controller before the page is shown");
    return controller;
}

std::shared_ptr<IApplicationMenuManager> BaseViewController::menuManager() const {
    return windowController()->menuManager();
}

void BaseViewController::setWindowController(const std::shared_ptr<INavigationWindowController>& windowController) {
    // Held weakly, so a page doesn't keep its window controller alive.
    _windowController = windowController;
}

void BaseViewController::onNavigatedFrom() {}

void BaseViewController::onNavigatedTo(const std::vector<NavParam>& params) {
    // Stored before the texts are refreshed, so an updateLocalizedTexts override can already read
    // them.
    _navParams = params;
    updateLocalizedTexts(_uiUtility->getLanguage());
}

// The model must not be null, as the log line reads it. A std::exception thrown by the navigation
// is logged and goes no further, so callers don't learn that the error page failed to open.
void BaseViewController::navigateToErrorPage(std::shared_ptr<ErrorViewModel> errorModel) {
    const auto navigator = windowController()->navigator();
    LOG_INFO(logger, "Navigating to ErrorPage (title: {}, msg: {}", errorModel->errorTitle(),
             errorModel->errorDescription());
    try {
        navigator->navigate(K::errorPageRoute, {NavParam(K::navParamErrorModel, errorModel)});
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Navigation to error page failed: {}", error.what());
    }
}

void BaseViewController::navigateToErrorPage(const std::exception& error) {
    // Relies on the exception's real type, so pass on the reference that was caught; a copy made
    // as std::exception would lose it and end in the general message below.
    if (const auto* portalError = dynamic_cast<const QuaselPortalApiError*>(&error)) {
        LOG_ERROR(logger, "QuaselPortalApi error happened, navigating to error page. error: {}.",
                  portalError->caseDescription());
        navigateToErrorPage(std::make_shared<ErrorViewModel>(
            ErrorViewModel::fromPortalApiError(portalError->httpStatusCode(), portalError->methodName())));
        return;
    }
    LOG_ERROR(logger, "Application error happened, navigating to error page. error: {}.", error.what());
    // Title and text are passed as functions, so the translation is looked up when they are called
    // and not here.
    navigateToErrorPage(std::make_shared<ErrorViewModel>(
        [] { return TranslationLabels(TranslationLabels::ApplicationError).localized(); },
        [] { return TranslationErrorMessages(TranslationErrorMessages::UnexpectedErrorOccured).localized(); },
        ReturnAction::navigateHome));
}

// False when the parameter is absent, holds something other than a bool, or is false. The pointer
// form of any_cast yields null on a wrong type instead of throwing.
bool BaseViewController::reachedToReconnect(const std::vector<NavParam>& params) {
    const auto found = std::find_if(params.begin(), params.end(),
                                    [](const NavParam& param) { return param.Name == K::navParamReconnect; });
    const auto* flag = found == params.end() ? nullptr : std::any_cast<bool>(&found->Value);
    return flag && *flag;
}

// The dropped session is stopped exactly once whichever way its reconnect fails: a session still standing is stopped
// here, one already stopped some other way (the user closed its window, or its failed start stopped it, which clears
// the reconnect mark) is not. A session stopped here takes its record with it, so that the next launch starts a new
// session instead of asking the stopped one. The main window was put away while the session streamed; the page the user
// is sent to must be seen, so it comes back, after the stop.
void BaseViewController::leaveDroppedSessionThen(bool reconnect, std::function<void()> next) {
    // Without reconnect, next runs at once and the window is left as it is. With reconnect and the
    // mark already cleared, the window returns and next runs, still within this call. With the
    // mark still set, the stop runs first and next follows later, so callers can't count on next
    // having run when this returns.
    if (!reconnect) {
        next();
        return;
    }
    auto showWindowThen = [this, next = std::move(next)] {
        if (const auto window = windowControllerIfSet()) {
            window->restoreWindow();
        }
        next();
    };
    if (!currentUserContext()->isReconnect()) {
        showWindowThen();
        return;
    }
    // The background part captures the client manager itself, so it keeps it alive and doesn't
    // touch the page.
    callInBackground(
        this, [clientManager = skyloomClientManager()] { return clientManager->stopStreaming(false, false); },
        [this, showWindowThen = std::move(showWindowThen)](BackgroundOutcome<ViewerCommandResult>) {
            // The outcome isn't looked at: a stop that reports failure also clears the record and
            // moves on. Clearing comes before next, so that whatever next starts doesn't find the
            // old session.
            currentUserContext()->clearUserSession();
            showWindowThen();
        });
}

// True when the page came to reconnect but the mark has since been cleared, meaning the session
// was ended some other way. Pass the value obtained from reachedToReconnect.
bool BaseViewController::reconnectedSessionLeft(bool reconnect) const {
    return reconnect && !currentUserContext()->isReconnect();
}

void BaseViewController::showBusyIndicator() {
    if (fBusyProgressIndicator) {
        fBusyProgressIndicator->show();
        fBusyProgressIndicator->raise();
    }
}

void BaseViewController::hideBusyIndicator() {
    if (fBusyProgressIndicator) {
        fBusyProgressIndicator->hide();
    }
}

void BaseViewController::showLoadingPage(const std::string& text, bool showProgressPercentage,
                                         const std::string& progressTimeoutWarningText) {
    // Created once as a child of the page; later calls reuse it, and resizeEvent keeps it covering
    // the page.
    if (!fTransitionView) {
        LOG_DEBUG(logger, "Loading transition view");
        fTransitionView = new TransitionView(fTimerFactory, this);
        fTransitionView->setGeometry(rect());
    }
    fTransitionView->startProgress(showProgressPercentage, progressTimeoutWarningText);
    fTransitionView->setTitle(text);
    fTransitionView->showLoadingImages(false);
    fTransitionView->show();
    // Puts the overlay above its sibling controls, the busy indicator included.
    fTransitionView->raise();
}

// Doesn't open the overlay by itself. A model without a progress value changes the title and
// leaves the progress where it was.
void BaseViewController::updateLoadingPage(const LoadingViewModel& model) {
    if (!fTransitionView) {
        return;
    }
    fTransitionView->setTitle(model.text);
    if (model.progressValue) {
        fTransitionView->setProgressValue(*model.progressValue);
    }
}

void BaseViewController::hideLoadingPage() {
    if (fTransitionView && fTransitionView->isViewVisible()) {
        fTransitionView->hideOverlay();
    }
}

void BaseViewController::offerCancelOnLoadingPage(std::function<void()> onCancel) {
    // Call after showLoadingPage: without an overlay no button appears and onCancel is dropped.
    if (!fTransitionView) {
        return;
    }
    // The callback may use the page, so it is skipped once the page is gone.
    QPointer<BaseViewController> guard = this;
    fTransitionView->showCancelButton(TranslationLabels(TranslationLabels::Cancel).localized(),
                                      [guard, onCancel = std::move(onCancel)] {
                                          if (guard) {
                                              onCancel();
                                          }
                                      });
}

void BaseViewController::updateLocalizedTexts(const std::string&) {}

// A press that no control took, then a drag: the window follows the mouse. The move starts only once the pointer
// moves with the button held: a window manager that gets the request after a quick click's release would start a
// move that follows the pointer until the next click.
void BaseViewController::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        fBackgroundPress = event->globalPosition().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void BaseViewController::mouseMoveEvent(QMouseEvent* event) {
    auto* handle = window()->windowHandle();
    // With a drag distance of 10, a press at (100, 100) and a pointer at (106, 104) gives 6 + 4 =
    // 10 and starts the move; (105, 104) gives 9 and doesn't.
    if (fBackgroundPress && (event->buttons() & Qt::LeftButton) && handle &&
        (event->globalPosition().toPoint() - *fBackgroundPress).manhattanLength() >=
            QApplication::startDragDistance()) {
        // Forgetting the press first means that one press starts at most one move, however many
        // move events follow.
        fBackgroundPress.reset();
        handle->startSystemMove();
    }
    QWidget::mouseMoveEvent(event);
}

void BaseViewController::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing any button drops the remembered press, so a plain click leaves nothing for a later
    // mouse move to act on.
    fBackgroundPress.reset();
    QWidget::mouseReleaseEvent(event);
}

void BaseViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBusyIndicator();
    if (fTransitionView) {
        fTransitionView->setGeometry(rect());
    }
}

void BaseViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window
    // returns; only shows made by the program count as the page appearing.
    if (!event->spontaneous()) {
        viewWillAppear();
    }
}

void BaseViewController::placeBusyIndicator() {
    // On a page of 800 by 600 the corner lands at (384, 284).
    fBusyProgressIndicator->move((width() - kBusyIndicatorSize) / 2, (height() - kBusyIndicatorSize) / 2);
}

} // namespace skyloom
