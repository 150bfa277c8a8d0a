#pragma once

#include "Windows/IModalWindowController.h"

#include "Logging/LogManager.h"

#include <QWidget>

#include <memory>

namespace skyloom {

class IDependencyResolver;

// The modal window: titled, without close, minimise or resize buttons, kept
// above the other windows of the desktop, centred at every showing. Each
// showing resolves a new page and replaces the one shown before. A window
// manager may still let the user close it; the page shown then hears of it.
// Main thread only.
class ModalWindowController : public IModalWindowController {
public:
    ModalWindowController(std::shared_ptr<IDependencyResolver> dependencyResolver, int width, int height);
    ~ModalWindowController() override;

    void setContentView(QWidget* view) override;
    void show(const ModalPageType& viewControllerType, const std::vector<NavParam>& params) override;
    void close() override;

    QWidget* window() const { return fWindow.get(); }
    const std::shared_ptr<IModalViewController>& currentPage() const { return fCurrentPage; }

private:
    class CloseWatcher;

    void detachContentView();

    LoggerPtr logger;
    std::shared_ptr<IDependencyResolver> dependencyResolver;
    std::unique_ptr<QWidget> fWindow;
    // The page shown now; it owns its view, which the window only shows.
    std::shared_ptr<IModalViewController> fCurrentPage;
    bool fClosingByCall = false;
    std::unique_ptr<CloseWatcher> fCloseWatcher;
};

} // namespace skyloom
