#pragma once

#include <memory>

namespace skyloom {

class NotificationBoxViewController;

// Makes the notification box that the popup window shows.
class INotificationBoxViewControllerFactory {
public:
    virtual ~INotificationBoxViewControllerFactory() = default;

    virtual std::unique_ptr<NotificationBoxViewController> createViewController() = 0;
};

} // namespace skyloom
