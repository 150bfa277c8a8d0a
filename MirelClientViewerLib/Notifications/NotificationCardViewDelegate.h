#pragma once

#include "Notifications/NotificationActionType.h"

#include <string>

namespace skyloom {

class NotificationCardView;

// Told what the user chose on a card: its close button, an entry of its drop-down, or the end of its countdown.
class NotificationCardViewDelegate {
public:
    virtual ~NotificationCardViewDelegate() = default;

    virtual void onNotificationAction(NotificationCardView* cardView, const std::string& id,
                                      NotificationActionType action) = 0;
};

} // namespace skyloom
