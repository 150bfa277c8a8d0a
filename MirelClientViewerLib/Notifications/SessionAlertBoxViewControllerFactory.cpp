/*
 * Builds session-alert boxes that share one timer factory, a CountdownTimerFactory unless the
 * caller passes its own. Each box comes without a parent, delegate or text; the caller sets the
 * delegate and text and places the box in a window.
 */
#include "Notifications/SessionAlertBoxViewControllerFactory.h"

#include "Notifications/CountdownTimerFactory.h"
#include "Notifications/SessionAlertBoxViewController.h"

namespace skyloom {

SessionAlertBoxViewControllerFactory::SessionAlertBoxViewControllerFactory()
    : SessionAlertBoxViewControllerFactory(std::make_shared<CountdownTimerFactory>()) {}

SessionAlertBoxViewControllerFactory::SessionAlertBoxViewControllerFactory(
    std::shared_ptr<ICountdownTimerFactory> timerFactory)
    : fTimerFactory(std::move(timerFactory)) {}

std::unique_ptr<SessionAlertBoxViewController> SessionAlertBoxViewControllerFactory::createViewController() {
    return std::make_unique<SessionAlertBoxViewController>(fTimerFactory);
}

} // namespace skyloom
