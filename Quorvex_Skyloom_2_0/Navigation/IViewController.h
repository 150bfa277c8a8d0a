#pragma once

#include "Navigation/NavParam.h"

#include <QSize>

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace skyloom {

class ErrorViewModel;
class IApplicationMenuManager;
class INavigationWindowController;
class LoadingViewModel;

// A page of the main window, as the navigation controller and the main window
// drive it. Main thread only.
class IViewController {
public:
    virtual ~IViewController() = default;

    // The parameters of the most recent onNavigatedTo.
    virtual const std::vector<NavParam>& navParams() const = 0;
    // The window that shows the page; using it before the navigator set it is
    // a programming error.
    virtual std::shared_ptr<INavigationWindowController> windowController() const = 0;
    virtual std::shared_ptr<IApplicationMenuManager> menuManager() const = 0;
    virtual void onNavigatedFrom() = 0;
    virtual void onNavigatedTo(const std::vector<NavParam>& params) = 0;
    virtual void setWindowController(const std::shared_ptr<INavigationWindowController>& windowController) = 0;
    virtual void navigateToErrorPage(std::shared_ptr<ErrorViewModel> errorModel) = 0;
    virtual void updateLocalizedTexts(const std::string& language) = 0;
    virtual void showLoadingPage(const std::string& text, bool showProgressPercentage,
                                 const std::string& progressTimeoutWarningText) = 0;
    virtual void updateLoadingPage(const LoadingViewModel& model) = 0;
    virtual void hideLoadingPage() = 0;
    virtual QSize minimumContentSize() const = 0;
    virtual QSize maximumContentSize() const = 0;
    // The page's own view, which the main window shows.
    virtual QWidget* view() = 0;
};

} // namespace skyloom
