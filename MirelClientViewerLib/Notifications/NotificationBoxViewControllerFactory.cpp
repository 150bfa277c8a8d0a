/*
 * Builds notification boxes that share one countdown timer factory and one viewer utility, either
 * the ones the default constructor creates or the ones passed in.
 */
#include "Notifications/NotificationBoxViewControllerFactory.h"

#include "Notifications/CountdownTimerFactory.h"
#include "Notifications/NotificationBoxViewController.h"
#include "Notifications/ViewerUtility.h"

namespace skyloom {

NotificationBoxViewControllerFactory::NotificationBoxViewControllerFactory()
    : NotificationBoxViewControllerFactory(std::make_shared<CountdownTimerFactory>(),
                                           std::make_shared<ViewerUtility>()) {}

NotificationBoxViewControllerFactory::NotificationBoxViewControllerFactory(
    std::shared_ptr<ICountdownTimerFactory> timerFactory, std::shared_ptr<IViewerUtility> viewerUtility)
    : fTimerFactory(std::move(timerFactory)), fViewerUtility(std::move(viewerUtility)) {}

std::unique_ptr<NotificationBoxViewController> NotificationBoxViewControllerFactory::createViewController() {
    // The box gets its own shared references to both helpers, so it can outlive this factory. It
    // has no parent widget, so the caller owns it.
    return std::make_unique<NotificationBoxViewController>(fTimerFactory, fViewerUtility);
}

} // namespace skyloom
