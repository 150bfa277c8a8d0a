#pragma once

#include "Jobs/JobItem.h"

#include <cstdint>
#include <optional>
#include <string>

namespace skyloom {

// An information card of the viewer's notification list, optionally with a
// countdown. Its job type is always InfoJob. Immutable: any thread.
class ViewerInfoJobItem : public JobItem {
public:
    ViewerInfoJobItem(std::string id, std::string title, std::string message, std::optional<bool> showTimer,
                      std::optional<std::int64_t> timerSeconds, Timestamp timestamp)
        : JobItem(std::move(id), timestamp, NotificationJobType::InfoJob), fTitle(std::move(title)),
          fMessage(std::move(message)), fShowTimer(showTimer), fTimerSeconds(timerSeconds) {}

    const std::string& title() const { return fTitle; }
    const std::string& message() const { return fMessage; }
    std::optional<bool> showTimer() const { return fShowTimer; }
    std::optional<std::int64_t> timerSeconds() const { return fTimerSeconds; }

private:
    std::string fTitle;
    std::string fMessage;
    std::optional<bool> fShowTimer;
    std::optional<std::int64_t> fTimerSeconds;
};

} // namespace skyloom
