/*
 * Resolves a page for every showing, places its view in a fixed-size window and remembers the page
 * so that it can be told when the user closes that window. An event filter on the window sees the
 * close event, and a flag set by close() tells a call's close from the user's. Pages own their
 * views, so a view is taken out of the window before another replaces it or the window is
 * destroyed.
 */
#include "Windows/ModalWindowController.h"

#include "Controls/WindowPlacement.h"
#include "Core/IDependencyResolver.h"

#include "DependencyInjectionError.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace skyloom {

// Tells the page shown when the user, not a call, closed the window.
class ModalWindowController::CloseWatcher : public QObject {
public:
    explicit CloseWatcher(ModalWindowController& controller) : fController(controller) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // QWidget::close() sends its event to a hidden window too; the visibility test keeps such
        // a close from reaching the page.
        if (watched == fController.fWindow.get() && event->type() == QEvent::Close && !fController.fClosingByCall &&
            fController.fWindow->isVisible() && fController.fCurrentPage) {
            LOG_INFO(fController.logger, "The modal window was closed by the user");
            // The copy keeps the page alive during the call, even if its handler shows another
            // page and so replaces fCurrentPage.
            const auto page = fController.fCurrentPage;
            page->onClosedByUser();
        }
        return false;
    }

private:
    ModalWindowController& fController;
};

ModalWindowController::ModalWindowController(std::shared_ptr<IDependencyResolver> dependencyResolver, int width,
                                             int height)
    : logger(LogManager::defaultLogger()), dependencyResolver(std::move(dependencyResolver)),
      fWindow(std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowStaysOnTopHint)) {
    fWindow->setAttribute(Qt::WA_QuitOnClose, false);
    fWindow->setFixedSize(width, height);
    auto* layout = new QVBoxLayout(fWindow.get());
    layout->setContentsMargins(0, 0, 0, 0);
    fCloseWatcher = std::make_unique<CloseWatcher>(*this);
    fWindow->installEventFilter(fCloseWatcher.get());
}

ModalWindowController::~ModalWindowController() {
    fWindow->removeEventFilter(fCloseWatcher.get());
    detachContentView();
}

void ModalWindowController::detachContentView() {
    auto* layout = fWindow->layout();
    while (auto* item = layout->takeAt(0)) {
        if (auto* view = item->widget()) {
            view->hide();
            // A widget deletes its children, so the view must lose its parent here or the window
            // would destroy what the page owns.
            view->setParent(nullptr);
        }
        delete item;
    }
}

void ModalWindowController::setContentView(QWidget* view) {
    detachContentView();
    if (view) {
        fWindow->layout()->addWidget(view);
        view->show();
    }
}

void ModalWindowController::show(const ModalPageType& viewControllerType, const std::vector<NavParam>& params) {
    std::shared_ptr<IModalViewController> page;
    try {
        page = viewControllerType.page(dependencyResolver->resolve(viewControllerType.key));
    } catch (const di::DependencyInjectionError& error) {
        LOG_CRITICAL(logger, "Error: Cannot resolve FleetLoginWindow as a dependency {}", error.what());
        qFatal("Cannot resolve FleetLoginWindow as a dependency");
    }
    page->setNavParams(params);
    // The previous page is still held in fCurrentPage while its view is detached; it is released
    // only by the assignment that follows.
    setContentView(page->view());
    fCurrentPage = std::move(page);
    centerOnScreen(fWindow.get());
    fWindow->show();
    fWindow->raise();
    fWindow->activateWindow();
}

void ModalWindowController::close() {
    fClosingByCall = true;
    fWindow->close();
    fClosingByCall = false;
}

} // namespace skyloom
