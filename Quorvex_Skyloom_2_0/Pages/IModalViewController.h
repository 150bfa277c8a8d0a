#pragma once

#include "Navigation/NavParam.h"

#include <vector>

class QWidget;

namespace skyloom {

// A page shown in the modal window. Main thread only.
class IModalViewController {
public:
    virtual ~IModalViewController() = default;

    // Called before the page's view is installed in the window.
    virtual void setNavParams(const std::vector<NavParam>& params) = 0;
    // The page's own view.
    virtual QWidget* view() = 0;
    // The user closed the window while the page was shown (not the page or the application closing it).
    virtual void onClosedByUser() = 0;
};

} // namespace skyloom
