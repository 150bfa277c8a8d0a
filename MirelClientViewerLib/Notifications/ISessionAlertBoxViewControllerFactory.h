#pragma once

#include <memory>

namespace skyloom {

class SessionAlertBoxViewController;

// Makes a fresh box for every session alert.
class ISessionAlertBoxViewControllerFactory {
public:
    virtual ~ISessionAlertBoxViewControllerFactory() = default;

    virtual std::unique_ptr<SessionAlertBoxViewController> createViewController() = 0;
};

} // namespace skyloom
