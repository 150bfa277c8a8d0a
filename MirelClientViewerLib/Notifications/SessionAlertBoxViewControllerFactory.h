#pragma once

#include "Notifications/ICountdownTimerFactory.h"
#include "Notifications/ISessionAlertBoxViewControllerFactory.h"

namespace skyloom {

// Makes session-alert boxes that count down with the system's timers, or with those given.
class SessionAlertBoxViewControllerFactory : public ISessionAlertBoxViewControllerFactory {
public:
    SessionAlertBoxViewControllerFactory();
    explicit SessionAlertBoxViewControllerFactory(std::shared_ptr<ICountdownTimerFactory> timerFactory);

    std::unique_ptr<SessionAlertBoxViewController> createViewController() override;

private:
    std::shared_ptr<ICountdownTimerFactory> fTimerFactory;
};

} // namespace skyloom
