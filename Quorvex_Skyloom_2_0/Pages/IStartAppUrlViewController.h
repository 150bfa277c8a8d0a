#pragma once

#include "Navigation/IViewController.h"

#include <string>

namespace skyloom {

// The home page, where the user enters the portal's address.
class IStartAppUrlViewController : public virtual IViewController {
public:
    // The start URL saved in the client options window changed: a field that
    // is empty or still holds the old URL takes the new one.
    virtual void updateStartUrl(const std::string& oldUrl, const std::string& newUrl) = 0;
};

} // namespace skyloom
