#pragma once

#include "Notifications/ICountdownTimerFactory.h"
#include "Notifications/INotificationBoxViewControllerFactory.h"
#include "Notifications/IViewerUtility.h"

namespace skyloom {

// Makes notification boxes with the system's countdown timers and file utility, or with those given.
class NotificationBoxViewControllerFactory : public INotificationBoxViewControllerFactory {
public:
    NotificationBoxViewControllerFactory();
    NotificationBoxViewControllerFactory(std::shared_ptr<ICountdownTimerFactory> timerFactory,
                                         std::shared_ptr<IViewerUtility> viewerUtility);

    std::unique_ptr<NotificationBoxViewController> createViewController() override;

private:
    std::shared_ptr<ICountdownTimerFactory> fTimerFactory;
    std::shared_ptr<IViewerUtility> fViewerUtility;
};

} // namespace skyloom
