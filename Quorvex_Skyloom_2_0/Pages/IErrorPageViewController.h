#pragma once

#include "Navigation/IViewController.h"

namespace skyloom {

// The error page, the page of the route "/error-page".
class IErrorPageViewController : public virtual IViewController {};

} // namespace skyloom
